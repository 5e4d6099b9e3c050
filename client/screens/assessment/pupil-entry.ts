// The per-pupil entry shared by the grade entry and the exercise follow-up: rows come from
// the service, or are built on the device from the cached class list; the values still
// waiting in the offline queue are laid over them; rows the teacher changed survive refreshes.
import type { ClassroomStudent } from '@/services/teacher-area.service';

export interface PupilKeyed {
  studentId: string;
}

export type QueuedItem = Record<string, unknown>;

/** The items of a list field of a queued body, by pupil. */
export function queuedByStudent(body: unknown, listField: string): Map<string, QueuedItem> {
  const byStudent = new Map<string, QueuedItem>();
  const list = body && typeof body === 'object' ? (body as Record<string, unknown>)[listField] : undefined;
  if (!Array.isArray(list)) return byStudent;
  for (const item of list) {
    if (item && typeof item === 'object' && typeof (item as QueuedItem).studentId === 'string') {
      byStudent.set((item as QueuedItem).studentId as string, item as QueuedItem);
    }
  }
  return byStudent;
}

/** One row per pupil of the class list. */
export function rowsOfStudents<R>(students: readonly ClassroomStudent[], fromStudent: (student: ClassroomStudent) => R): R[] {
  return students.map(fromStudent);
}

/** The rows with each pupil's queued values laid over; pupils without queued values are kept as they are. */
export function layQueuedOver<R extends PupilKeyed>(
  rows: readonly R[],
  queued: ReadonlyMap<string, QueuedItem>,
  apply: (row: R, item: QueuedItem) => R,
): R[] {
  return rows.map((row) => {
    const item = queued.get(row.studentId);
    return item ? apply(row, item) : row;
  });
}

export interface EntryRow<E> {
  entry: E;
  changed: boolean;
}

/** New data: rows changed on the device stay as they are, the others take the new data. */
export function refreshRows<E extends PupilKeyed>(current: readonly EntryRow<E>[] | null, incoming: readonly E[]): EntryRow<E>[] {
  const kept = new Map<string, EntryRow<E>>();
  for (const row of current ?? []) if (row.changed) kept.set(row.entry.studentId, row);
  return incoming.map((entry) => kept.get(entry.studentId) ?? { entry, changed: false });
}

/** The rows with the given pupil's entry changed and marked. */
export function changeRow<E extends PupilKeyed>(
  rows: readonly EntryRow<E>[],
  studentId: string,
  change: (entry: E) => E,
): EntryRow<E>[] {
  return rows.map((row) => (row.entry.studentId === studentId ? { entry: change(row.entry), changed: true } : row));
}

export const changedEntries = <E>(rows: readonly EntryRow<E>[]): E[] => rows.filter((row) => row.changed).map((row) => row.entry);
