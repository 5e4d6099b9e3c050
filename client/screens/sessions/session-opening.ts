// Opening the session of a slot and date: a queued offline session of that slot and date is
// resumed first; otherwise the server session is read or started, and an offline session is
// made when the service cannot be reached. The last copy of a server session is cached so
// that an offline opening keeps its roster (a group's, or the classes of a joint course).
import { isApiError } from '@/core/api';
import { isOffline } from '@/core/connectivity';
import { queryClient } from '@/core/query-cache';
import {
  getSession,
  queuedEntries,
  startSession,
  writeSyncEntry,
  type Attendance,
  type ClassSession,
  type SessionSyncPayload,
} from '@/services/sessions.service';
import { teacherAreaKeys } from '@/services/teacher-area-keys';
import { listClassroomStudents, type ClassroomStudent, type ListOf } from '@/services/teacher-area.service';
import { blankRoster, buildSyncPayload, completeRoster, findQueuedSession, rosterFromPayload, timePart } from './session-rules';

export const OFFLINE_ID_PREFIX = 'offline-';
export const NO_CACHED_PUPILS =
  "Impossible de demarrer hors-ligne : la liste des eleves n'est pas disponible sur cet appareil. Ouvrez le tableau de bord une fois en ligne pour la pre-charger.";

export interface SessionQuery {
  timetableId: string;
  classroomId: string;
  courseId: string;
  courseName: string;
  classroomName: string;
  date: string;
  sessionId: string;
  startTime: string;
  endTime: string;
}

export interface OpenedSession {
  session: ClassSession;
  rows: Attendance[];
  /** Set for a session that lives as a queue entry. */
  clientId: string | null;
  /** True when this opening made a new offline session. */
  created: boolean;
}

/** A failure because the service could not be reached, not a refusal. */
export function isNetworkLoss(error: unknown): boolean {
  if (isOffline()) return true;
  if (isApiError(error) && error.offline) return true;
  return error instanceof Error ? error.message === 'Failed to fetch' : isApiError(error) && error.message === 'Failed to fetch';
}

const cachedStudents = (classroomId: string): ClassroomStudent[] =>
  queryClient.getQueryData<ListOf<ClassroomStudent>>(teacherAreaKeys.classroomStudents(classroomId))?.items ?? [];

const cachedSession = (query: SessionQuery): ClassSession | undefined =>
  queryClient.getQueryData<ClassSession>(teacherAreaKeys.classSession(query.timetableId, query.date));

/** Keeps the server's copy of the session for an offline opening later. */
export function rememberSession(session: ClassSession): void {
  queryClient.setQueryData(teacherAreaKeys.classSession(session.timetableId, session.sessionDate), session);
}

/** The session as the query describes it, before any mark: an offline session's shell. */
function offlineShell(query: SessionQuery, clientId: string, copy: ClassSession | undefined): ClassSession {
  return {
    id: OFFLINE_ID_PREFIX + clientId,
    timetableId: query.timetableId,
    classroomId: copy?.classroomId || query.classroomId,
    sessionDate: query.date,
    status: 'in_progress',
    lessonContent: copy?.lessonContent ?? '',
    teacherArrivalTime: copy?.teacherArrivalTime ?? null,
    teacherDepartureTime: copy?.teacherDepartureTime ?? null,
    scheduledStartTime: copy?.scheduledStartTime ?? (query.startTime || null),
    scheduledEndTime: copy?.scheduledEndTime ?? (query.endTime || null),
    startTimeLocked: copy?.startTimeLocked ?? false,
    course: copy?.course ?? (query.courseId || query.courseName ? { id: query.courseId, name: query.courseName } : null),
    classroom:
      copy?.classroom ?? (query.classroomId || query.classroomName ? { id: query.classroomId, name: query.classroomName, fullName: query.classroomName } : null),
    group: copy?.group ?? null,
    joint: copy?.joint ?? null,
    attendances: [],
  };
}

/** A queued session rebuilt from its payload, over the cached session copy or class list. */
function resume(query: SessionQuery, payload: SessionSyncPayload): OpenedSession {
  const copy = cachedSession(query);
  const students = cachedStudents(query.classroomId);
  const roster = copy ? completeRoster(copy, students) : blankRoster(students);
  const shell = offlineShell(query, payload.clientId, copy);
  const session: ClassSession = {
    ...shell,
    status: payload.status,
    lessonContent: payload.lessonContent ?? shell.lessonContent,
    teacherArrivalTime: payload.teacherArrivalTime ?? shell.teacherArrivalTime,
    teacherDepartureTime: payload.teacherDepartureTime ?? shell.teacherDepartureTime,
  };
  return { session, rows: rosterFromPayload(payload, roster), clientId: payload.clientId, created: false };
}

async function createOffline(query: SessionQuery): Promise<OpenedSession> {
  const copy = cachedSession(query);
  // A session already closed on the server is shown as it is; nothing is queued for it.
  if (copy?.status === 'completed') {
    return { session: copy, rows: completeRoster(copy, cachedStudents(query.classroomId)), clientId: null, created: false };
  }
  let students = cachedStudents(query.classroomId);
  if (students.length === 0 && !copy && query.classroomId) {
    try {
      students = (await listClassroomStudents(query.classroomId)).items ?? [];
    } catch {
      students = [];
    }
  }
  const rows = copy ? completeRoster(copy, students) : blankRoster(students);
  if (rows.length === 0) throw new Error(NO_CACHED_PUPILS);
  const clientId = crypto.randomUUID();
  const session = offlineShell(query, clientId, copy);
  await writeSyncEntry(
    buildSyncPayload({
      clientId,
      timetableId: query.timetableId,
      sessionDate: query.date,
      completed: false,
      lessonContent: session.lessonContent,
      arrival: timePart(session.teacherArrivalTime),
      departure: timePart(session.teacherDepartureTime),
      attendances: rows,
    }),
    session.classroom,
  );
  return { session, rows, clientId, created: true };
}

async function serverRows(session: ClassSession, classroomId: string): Promise<Attendance[]> {
  let students: ClassroomStudent[];
  try {
    const list = await listClassroomStudents(classroomId);
    students = list.items ?? [];
    queryClient.setQueryData(teacherAreaKeys.classroomStudents(classroomId), list);
  } catch {
    students = cachedStudents(classroomId);
  }
  return completeRoster(session, students);
}

async function open(query: SessionQuery): Promise<OpenedSession> {
  const queued = findQueuedSession(await queuedEntries(), query.timetableId, query.date);
  if (queued) return resume(query, queued);

  const serverId = query.sessionId.startsWith(OFFLINE_ID_PREFIX) ? '' : query.sessionId;
  if (!serverId && isOffline()) return createOffline(query);
  let session: ClassSession;
  try {
    session = serverId ? await getSession(serverId) : await startSession(query.timetableId, query.date);
  } catch (error) {
    if (isNetworkLoss(error)) return createOffline(query);
    throw error;
  }
  rememberSession(session);
  return { session, rows: await serverRows(session, session.classroomId || query.classroomId), clientId: null, created: false };
}

// Openings in flight, by slot and date: two openings at once (a double render, two tabs of
// the same window) share one, so a slot never gets two offline sessions.
const inFlight = new Map<string, Promise<OpenedSession>>();

export function openSession(query: SessionQuery): Promise<OpenedSession> {
  const key = `${query.timetableId}|${query.date}`;
  const running = inFlight.get(key);
  // Only the opening that made the offline session announces it.
  if (running) return running.then((opened) => ({ ...opened, created: false }));
  const opening = open(query).finally(() => inFlight.delete(key));
  inFlight.set(key, opening);
  return opening;
}
