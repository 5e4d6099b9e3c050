// The rules of the class session page, kept apart from React: the time fields, the
// synchronisation payload of an offline session, finding a queued session to resume,
// completing the roll call from the class list, the counts, when closing is allowed, and
// what the programme tree shows.
import type { QueueEntry } from '@/core/offline-queue';
import type { ClassroomStudent } from '@/services/teacher-area.service';
import {
  SYNC_ENDPOINT,
  type Attendance,
  type AttendanceStatus,
  type ClassSession,
  type ProgramItem,
  type SessionSyncPayload,
  type SyncAttendance,
} from '@/services/sessions.service';

// ---- times -------------------------------------------------------------------

/** Digits only, at most four, with ":" after the first two once there are three or more. */
export function maskTime(raw: string): string {
  const digits = raw.replace(/\D/g, '').slice(0, 4);
  return digits.length >= 3 ? `${digits.slice(0, 2)}:${digits.slice(2)}` : digits;
}

/** The form an autosave needs: two digits, a colon, two digits. */
export function isTimeShape(value: string | null | undefined): value is string {
  return typeof value === 'string' && /^\d{2}:\d{2}$/.test(value);
}

/** The check before closing: the form, hours 00-23 and minutes 00-59. */
export function isTimeInRange(value: string | null | undefined): value is string {
  if (!isTimeShape(value)) return false;
  return Number(value.slice(0, 2)) <= 23 && Number(value.slice(3)) <= 59;
}

/** "08:15" out of "2026-12-16T08:15:00" or of a bare "08:15[:00]"; empty when absent. */
export function timePart(value: string | null | undefined): string {
  if (!value) return '';
  const t = value.indexOf('T');
  return t >= 0 ? value.slice(t + 1, t + 6) : value.slice(0, 5);
}

export const sessionDateTime = (sessionDate: string, hm: string) => `${sessionDate}T${hm}:00`;

// ---- the offline payload -----------------------------------------------------------

export interface SessionDraft {
  clientId: string;
  timetableId: string;
  sessionDate: string;
  completed: boolean;
  lessonContent: string;
  arrival: string;
  departure: string;
  attendances: readonly Pick<Attendance, 'studentId' | 'status' | 'lateArrivalTime'>[];
}

/** What an offline session sends: marked pupils only, times only when valid, content only when not blank. */
export function buildSyncPayload(draft: SessionDraft): SessionSyncPayload {
  const payload: SessionSyncPayload = {
    clientId: draft.clientId,
    timetableId: draft.timetableId,
    sessionDate: draft.sessionDate,
    status: draft.completed ? 'completed' : 'in_progress',
    attendances: [],
  };
  if (draft.lessonContent.trim() !== '') payload.lessonContent = draft.lessonContent;
  if (isTimeShape(draft.arrival)) payload.teacherArrivalTime = sessionDateTime(draft.sessionDate, draft.arrival);
  if (isTimeShape(draft.departure)) payload.teacherDepartureTime = sessionDateTime(draft.sessionDate, draft.departure);
  for (const row of draft.attendances) {
    if (row.status === 'unmarked') continue;
    const mark: SyncAttendance = { studentId: row.studentId, status: row.status };
    if (row.status === 'late' && isTimeShape(row.lateArrivalTime)) mark.lateArrivalTime = row.lateArrivalTime;
    payload.attendances.push(mark);
  }
  return payload;
}

/** The first session of a queued synchronisation entry, when the entry is one. */
export function syncPayloadOf(entry: QueueEntry): SessionSyncPayload | null {
  if (entry.endpoint !== SYNC_ENDPOINT || entry.method !== 'POST') return null;
  const sessions = (entry.body as { sessions?: unknown } | undefined)?.sessions;
  if (!Array.isArray(sessions) || sessions.length === 0) return null;
  const first = sessions[0] as Partial<SessionSyncPayload> | null;
  if (!first || typeof first.clientId !== 'string' || typeof first.timetableId !== 'string') return null;
  return first as SessionSyncPayload;
}

/** The queued session of a slot and date, whatever the page's session id. */
export function findQueuedSession(
  entries: readonly QueueEntry[],
  timetableId: string,
  sessionDate: string,
): SessionSyncPayload | null {
  for (const entry of entries) {
    const payload = syncPayloadOf(entry);
    if (payload && payload.timetableId === timetableId && payload.sessionDate === sessionDate) return payload;
  }
  return null;
}

// ---- the roll call -----------------------------------------------------------

const unmarkedRow = (student: Pick<ClassroomStudent, 'id' | 'firstname' | 'lastname' | 'registrationId'>): Attendance => ({
  id: '',
  studentId: student.id,
  student: { id: student.id, firstname: student.firstname, lastname: student.lastname },
  registrationId: student.registrationId ?? null,
  status: 'unmarked',
  lateArrivalTime: null,
  comment: null,
});

/** A slot of the whole of one class: neither a group's nor shared with other classes. */
export function isWholeClassSession(session: Pick<ClassSession, 'group' | 'joint'>): boolean {
  return !session.group && !session.joint;
}

/**
 * The roll call of a server session. The session's own rows are its true roster; only for a
 * whole-class slot are pupils of the class missing from it added, unmarked.
 */
export function completeRoster(session: ClassSession, classStudents: readonly ClassroomStudent[]): Attendance[] {
  const rows = [...(session.attendances ?? [])];
  if (!isWholeClassSession(session)) return rows;
  const known = new Set(rows.map((row) => row.studentId));
  for (const student of classStudents) {
    if (!known.has(student.id)) {
      rows.push(unmarkedRow(student));
      known.add(student.id);
    }
  }
  return rows;
}

/** Every pupil unmarked: the roll call of a session just made offline. */
export function blankRoster(students: readonly ClassroomStudent[]): Attendance[] {
  return students.map(unmarkedRow);
}

/**
 * The roll call of a resumed queued session: the queued marks laid over the roster (a cached
 * session's rows, else the class list); with no roster, one row per queued mark.
 */
export function rosterFromPayload(payload: SessionSyncPayload, roster: readonly Attendance[]): Attendance[] {
  const marks = new Map(payload.attendances.map((mark) => [mark.studentId, mark]));
  if (roster.length === 0) {
    return payload.attendances.map((mark) => ({
      ...unmarkedRow({ id: mark.studentId, firstname: '', lastname: 'Eleve', registrationId: '' }),
      status: mark.status,
      lateArrivalTime: mark.lateArrivalTime ?? null,
    }));
  }
  const rows = roster.map((row) => {
    const mark = marks.get(row.studentId);
    return mark ? { ...row, status: mark.status, lateArrivalTime: mark.lateArrivalTime ?? null } : row;
  });
  const present = new Set(rows.map((row) => row.studentId));
  for (const mark of payload.attendances) {
    if (!present.has(mark.studentId)) {
      rows.push({
        ...unmarkedRow({ id: mark.studentId, firstname: '', lastname: 'Eleve', registrationId: '' }),
        status: mark.status,
        lateArrivalTime: mark.lateArrivalTime ?? null,
      });
    }
  }
  return rows;
}

/** A new status for a line: "late" keeps the line's time or takes `now`; any other clears it. */
export function markRow(row: Attendance, status: Exclude<AttendanceStatus, 'unmarked'>, now: string): Attendance {
  if (status === 'late') return { ...row, status, lateArrivalTime: row.lateArrivalTime || now };
  return { ...row, status, lateArrivalTime: null };
}

export interface RollCallCounts {
  unmarked: number;
  present: number;
  absent: number;
  late: number;
  total: number;
}

export function countRollCall(rows: readonly Pick<Attendance, 'status'>[]): RollCallCounts {
  const counts: RollCallCounts = { unmarked: 0, present: 0, absent: 0, late: 0, total: rows.length };
  for (const row of rows) counts[row.status] += 1;
  return counts;
}

const plural = (n: number, word: string) => `${n} ${word}${n > 1 ? 's' : ''}`;

/** The summary badges: "{n} non marqué(s)" only when some are, then P, A, R and the total. */
export function summaryBadges(counts: RollCallCounts): string[] {
  const badges = counts.unmarked > 0 ? [plural(counts.unmarked, 'non marqué')] : [];
  return [...badges, `${counts.present} P`, `${counts.absent} A`, `${counts.late} R`, plural(counts.total, 'élève')];
}

/** Lines whose first or last name contains the text, ignoring case. */
export function filterRollCall(rows: readonly Attendance[], search: string): Attendance[] {
  const needle = search.trim().toLocaleLowerCase('fr');
  if (!needle) return [...rows];
  return rows.filter(
    (row) =>
      (row.student?.firstname ?? '').toLocaleLowerCase('fr').includes(needle) ||
      (row.student?.lastname ?? '').toLocaleLowerCase('fr').includes(needle),
  );
}

export interface CloseState {
  attendances: readonly Pick<Attendance, 'status'>[];
  arrival: string;
  departure: string;
  lessonContent: string;
}

/** Closing needs everyone marked, two real times with arrival ≤ departure, and some content. */
export function canClose({ attendances, arrival, departure, lessonContent }: CloseState): boolean {
  if (attendances.some((row) => row.status === 'unmarked')) return false;
  if (!isTimeInRange(arrival) || !isTimeInRange(departure)) return false;
  if (arrival > departure) return false;
  return lessonContent.trim() !== '';
}

// ---- the programme tree --------------------------------------------------------

export const isCoveredHere = (leaf: ProgramItem, sessionId: string) => (leaf.coveringSessionIds ?? []).includes(sessionId);
export const isClosedElsewhere = (leaf: ProgramItem, sessionId: string) =>
  leaf.status === 'done' && !isCoveredHere(leaf, sessionId);

export interface ProgramNode {
  item: ProgramItem;
  children: ProgramNode[];
  /** For a branch: visible leaves below it that are not done. */
  toTreat: number;
}

/** The visible tree: leaves closed elsewhere hidden, branches without a visible leaf hidden. */
export function visibleProgram(items: readonly ProgramItem[], sessionId: string): ProgramNode[] {
  const nodes: ProgramNode[] = [];
  for (const item of items) {
    if (item.isLeaf) {
      if (!isClosedElsewhere(item, sessionId)) nodes.push({ item, children: [], toTreat: item.status === 'done' ? 0 : 1 });
      continue;
    }
    const children = visibleProgram(item.children ?? [], sessionId);
    if (children.length === 0) continue;
    nodes.push({ item, children, toTreat: children.reduce((sum, child) => sum + child.toTreat, 0) });
  }
  return nodes;
}

/** "{n} à traiter", or "✓" when nothing is left. */
export const branchLabel = (toTreat: number) => (toTreat === 0 ? '✓' : `${toTreat} à traiter`);

/** The ids of every leaf this session covered. */
export function coveredLeafIds(items: readonly ProgramItem[], sessionId: string): string[] {
  const ids: string[] = [];
  const walk = (list: readonly ProgramItem[]) => {
    for (const item of list) {
      if (item.isLeaf) {
        if (isCoveredHere(item, sessionId)) ids.push(item.id);
      } else walk(item.children ?? []);
    }
  };
  walk(items);
  return ids;
}

/** The covered ids after a click on a leaf: added when it was not covered here, else removed. */
export function toggledLeafIds(items: readonly ProgramItem[], sessionId: string, leafId: string): string[] {
  const ids = coveredLeafIds(items, sessionId);
  return ids.includes(leafId) ? ids.filter((id) => id !== leafId) : [...ids, leafId];
}

export const PACING_LABELS: Record<string, string> = { behind: 'En retard', ahead: 'En avance', on_track: 'À jour' };
