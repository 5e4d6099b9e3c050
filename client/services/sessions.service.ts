// The class session of a slot and date: start, read, the teacher's saves, the roll call,
// the programme items covered, and the one queued synchronisation entry of a session made
// offline. That entry is only ever sent by the offline queue; each change rewrites it whole.
import { api } from '@/core/api';
import { queueStore } from '@/core/offline-queue';
import type { QueueEntry } from '@/core/offline-queue';

const id = encodeURIComponent;

export type AttendanceStatus = 'present' | 'absent' | 'late' | 'unmarked';

export interface SessionStudent {
  id: string;
  firstname: string;
  lastname: string;
}

export interface Attendance {
  id: string;
  studentId: string;
  student: SessionStudent;
  registrationId?: string | null;
  status: AttendanceStatus;
  lateArrivalTime?: string | null;
  comment?: string | null;
}

export interface ClassSession {
  id: string;
  timetableId: string;
  classroomId: string;
  sessionDate: string;
  status: 'in_progress' | 'completed';
  lessonContent: string;
  teacherArrivalTime: string | null;
  teacherDepartureTime: string | null;
  scheduledStartTime: string | null;
  scheduledEndTime: string | null;
  startTimeLocked: boolean;
  course: { id: string; name: string } | null;
  classroom: { id: string; name: string; fullName?: string | null } | null;
  /** Set when the slot is for a group of the class: the roster is the group's. */
  group?: { id: string; name?: string } | null;
  /** Set for a course shared by several classes: the roster spans them. */
  joint?: unknown;
  attendances: Attendance[];
}

export interface SyncAttendance {
  studentId: string;
  status: Exclude<AttendanceStatus, 'unmarked'>;
  lateArrivalTime?: string;
}

export interface SessionSyncPayload {
  clientId: string;
  timetableId: string;
  sessionDate: string;
  status: 'in_progress' | 'completed';
  lessonContent?: string;
  teacherArrivalTime?: string;
  teacherDepartureTime?: string;
  attendances: SyncAttendance[];
}

export interface AttendanceChange {
  studentId: string;
  status: Exclude<AttendanceStatus, 'unmarked'>;
  lateArrivalTime?: string;
  comment?: string;
}

export interface SessionChange {
  teacherArrivalTime?: string;
  teacherDepartureTime?: string;
  lessonContent?: string;
  status?: 'completed';
}

export interface ProgramItem {
  id: string;
  title: string;
  isLeaf: boolean;
  children?: ProgramItem[];
  status?: string;
  coveringSessionIds?: string[];
  sessionCount?: number;
}

export interface Program {
  items: ProgramItem[];
  progressPercent?: number;
  pacing?: { status?: 'behind' | 'ahead' | 'on_track' | string; realHours?: number; plannedHours?: number } | null;
}

export const SYNC_ENDPOINT = '/api/sessions/sync';
const JSON_OPTIONS = { contentType: 'application/json', accept: '' };

export function startSession(timetableId: string, sessionDate: string): Promise<ClassSession> {
  return api.post<ClassSession>('/api/sessions/start', { timetableId, sessionDate }, { ...JSON_OPTIONS, skipOfflineQueue: true });
}

export function getSession(sessionId: string): Promise<ClassSession> {
  return api.get<ClassSession>(`/api/sessions/${id(sessionId)}`, JSON_OPTIONS);
}

/** Queued by the offline queue when the service cannot be reached. */
export function patchSession(sessionId: string, change: SessionChange): Promise<unknown> {
  return api.patch(`/api/sessions/${id(sessionId)}`, change, JSON_OPTIONS);
}

export function patchAttendances(sessionId: string, attendances: AttendanceChange[]): Promise<unknown> {
  return api.patch(`/api/sessions/${id(sessionId)}/attendances`, { attendances }, JSON_OPTIONS);
}

export async function getProgram(classroomId: string, courseId: string): Promise<Program> {
  const answer = await api.get<{ program?: Program } & Partial<Program>>(
    `/api/classrooms/${id(classroomId)}/courses/${id(courseId)}/program`,
    JSON_OPTIONS,
  );
  return answer.program ?? { items: answer.items ?? [], progressPercent: answer.progressPercent, pacing: answer.pacing };
}

/** Records the leaves this session covered; answers the updated programme. Never queued. */
export async function putProgramItems(sessionId: string, itemIds: string[]): Promise<Program> {
  const answer = await api.put<{ program?: Program } & Partial<Program>>(
    `/api/sessions/${id(sessionId)}/program-items`,
    { itemIds },
    { ...JSON_OPTIONS, skipOfflineQueue: true },
  );
  return answer.program ?? { items: answer.items ?? [], progressPercent: answer.progressPercent, pacing: answer.pacing };
}

/** "Seance hors-ligne - Sixième A (2026-12-16)". */
export function syncDescription(classroom: ClassSession['classroom'], sessionDate: string): string {
  const name = classroom?.fullName || classroom?.name || 'classe';
  return `Seance hors-ligne - ${name} (${sessionDate})`;
}

/** Writes the session's one queue entry (its id is the client id), replacing what it held. */
export function writeSyncEntry(
  payload: SessionSyncPayload,
  classroom: ClassSession['classroom'],
): Promise<QueueEntry> {
  return queueStore.upsert(payload.clientId, {
    endpoint: SYNC_ENDPOINT,
    method: 'POST',
    body: { sessions: [payload] },
    meta: { description: syncDescription(classroom, payload.sessionDate) },
  });
}

export function queuedEntries(): Promise<QueueEntry[]> {
  return queueStore.getAll();
}
