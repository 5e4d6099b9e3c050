// Monitoring of a school's class sessions, the start of a session on a teacher's behalf,
// and the teacher's own history of completed sessions.
import { api } from '@/core/api';
import { teacherAreaKeys } from './teacher-area-keys';

export interface MonitoringContext {
  schools: { id: string; name: string }[];
  canStartOnBehalf: boolean;
}

export interface MonitoredSession {
  id: string;
  timetableId: string | null;
  sessionDate: string;
  scheduledStartTime: string | null;
  scheduledEndTime: string | null;
  teacher: string | null;
  course: string | null;
  classroom: string | null;
  teacherArrivalTime: string | null;
  teacherDepartureTime: string | null;
  status: string;
  startCheckStatus: string | null;
  startCheckLabel: string | null;
  startedBy: string | null;
}

export interface SessionFilters {
  from: string;
  to: string;
  classroomId: string;
  membershipId: string;
}

export interface CompletedSession {
  id: string;
  sessionDate: string;
  scheduledStartTime: string | null;
  scheduledEndTime: string | null;
  course: { name: string } | null;
  classroom: { fullName: string } | null;
  attendance: { present: number; late: number; absent: number; total: number };
  lessonContent: string | null;
}

export interface CompletedSessionStatistics {
  sessionCount: number;
  totalHours: number;
  totalPresent: number;
  totalLate: number;
  totalAbsent: number;
}

export interface CompletedSessions {
  items: CompletedSession[];
  statistics?: CompletedSessionStatistics | null;
}

export interface StartOnBehalfBody {
  timetableId: string;
  sessionDate: string;
  /** "{sessionDate}T{HH:MM}:00". */
  teacherArrivalTime: string;
}

export const sessionMonitoringKeys = {
  context: () => ['session-monitoring-context'] as const,
  classrooms: (schoolId: string) => ['monitoring-classrooms', schoolId] as const,
  /** Every list of the school sessions, whatever the period and filters. */
  allSchoolSessions: () => ['school-sessions'] as const,
  schoolSessions: (schoolId: string, f: SessionFilters) =>
    ['school-sessions', schoolId, f.from, f.to, f.classroomId, f.membershipId] as const,
};

const school = (schoolId: string) => `/api/schools/${encodeURIComponent(schoolId)}`;

export function fetchMonitoringContext(): Promise<MonitoringContext> {
  return api.get<MonitoringContext>('/api/session-monitoring/context');
}

export function listMonitoringClassrooms(schoolId: string): Promise<{ items: { id: string; fullName: string }[] }> {
  return api.get(`${school(schoolId)}/classrooms?limit=200`);
}

export function listSchoolSessions(schoolId: string, f: SessionFilters): Promise<{ items: MonitoredSession[] }> {
  const query = new URLSearchParams({ from: f.from, to: f.to });
  if (f.classroomId) query.set('classroomId', f.classroomId);
  if (f.membershipId) query.set('membershipId', f.membershipId);
  return api.get(`${school(schoolId)}/sessions?${query}`);
}

/**
 * Starts the session of a slot for its teacher. Not queued offline: the service only accepts
 * the school's today and locks the arrival time, so the staff member must see the answer.
 */
export function startSessionOnBehalf(body: StartOnBehalfBody): Promise<unknown> {
  return api.post('/api/sessions/start-on-behalf', body, { skipOfflineQueue: true });
}

export const completedSessionsKey = teacherAreaKeys.completedSessions;

export function listCompletedSessions(membershipId: string, from: string, to: string): Promise<CompletedSessions> {
  const query = new URLSearchParams({ membershipId, from, to });
  return api.get<CompletedSessions>(`/api/sessions/completed?${query}`);
}
