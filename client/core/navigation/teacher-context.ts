// The teacher dashboard read, as the teacher layout uses it (its school list). The teacher
// screens read the same query under the same key for the rest of its fields.
import { api } from '@/core/api';

export interface TeacherSchool {
  id: string;
  name: string;
}

export interface TeacherDashboardContext {
  hasAccess?: boolean;
  message?: string | null;
  availableSchools?: TeacherSchool[];
  [field: string]: unknown;
}

export function teacherDashboardKey(schoolId: string | null) {
  return ['teacher-dashboard', schoolId] as const;
}

export function fetchTeacherDashboard(schoolId: string | null): Promise<TeacherDashboardContext> {
  const query = schoolId ? `?schoolId=${encodeURIComponent(schoolId)}` : '';
  return api.get<TeacherDashboardContext>(`/api/dashboard/teacher${query}`);
}
