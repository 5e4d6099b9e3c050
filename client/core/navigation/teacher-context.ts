// The teacher dashboard read, as the teacher layout uses it (its school list). The teacher
// screens read the same query under the same key for the rest of its fields.
import { api } from '@/core/api';

export interface TeacherSchool {
  id: string;
  name: string;
}

/** One weekly slot of the teacher, as the dashboard lists it (host slots only for a joint course). */
export interface TeacherTimetableSlot {
  id: string;
  /** 1 Monday … 7 Sunday. */
  dayOfWeek: number;
  dayOfWeekLabel?: string;
  /** "HH:MM" (a longer "HH:MM:SS" is accepted and cut on display). */
  startTime: string;
  endTime: string;
  classroom?: { id: string; name?: string | null; fullName?: string | null } | null;
  course?: { id: string; name: string; code?: string | null } | null;
  group?: { id: string; name: string } | null;
  /** Duration of the slot in hours. */
  hoursNumber?: number | null;
  joint?: { with: { fullName: string }[]; isGuest?: boolean } | null;
}

/** An extra session asked by the teacher; shown on the week only once approved. */
export interface TeacherExtraSession {
  id: string;
  type?: string;
  typeLabel?: string;
  status?: string;
  statusLabel?: string;
  /** "YYYY-MM-DD". */
  proposedDate?: string;
  startTime?: string;
  endTime?: string;
  classroom?: { id: string; name?: string | null; fullName?: string | null } | null;
  course?: { id: string; name: string } | null;
}

export interface TeacherDashboardContext {
  hasAccess?: boolean;
  message?: string | null;
  availableSchools?: TeacherSchool[];
  user?: { firstname?: string | null; lastname?: string | null } | null;
  membership?: { id: string; roleLabels?: string[] } | null;
  school?: { id?: string; name?: string | null } | null;
  academicYear?: { label?: string | null } | null;
  statistics?: { classroomCount?: number; courseCount?: number; totalWeeklyHours?: number } | null;
  timetable?: TeacherTimetableSlot[];
  extraSessions?: TeacherExtraSession[];
  [field: string]: unknown;
}

export function teacherDashboardKey(schoolId: string | null) {
  return ['teacher-dashboard', schoolId] as const;
}

export function fetchTeacherDashboard(schoolId: string | null): Promise<TeacherDashboardContext> {
  const query = schoolId ? `?schoolId=${encodeURIComponent(schoolId)}` : '';
  return api.get<TeacherDashboardContext>(`/api/dashboard/teacher${query}`);
}
