// The per-pupil entry of one record (an assessment's grades, an exercise's follow-up), online
// and offline. See pupil-entry.ts for the rules.
import { useCallback, useMemo, useState } from 'react';
import { useQuery, type QueryKey } from '@tanstack/react-query';
import { isApiError } from '@/core/api';
import { apiError } from '@/core/transport/errors';
import { queueStore } from '@/core/offline-queue';
import { queryClient } from '@/core/query-cache';
import { isTempId } from '@/core/temp-ids';
import { teacherAreaKeys } from '@/services/teacher-area-keys';
import type { ClassroomStudent, ListOf } from '@/services/teacher-area.service';
import {
  changedEntries,
  changeRow,
  layQueuedOver,
  queuedByStudent,
  refreshRows,
  rowsOfStudents,
  type EntryRow,
  type PupilKeyed,
  type QueuedItem,
} from './pupil-entry';

export interface PupilEntryConfig<R extends PupilKeyed, E extends PupilKeyed> {
  /** The assessment or exercise; a temporary id while its creation waits in the queue. */
  recordId: string;
  classroomId: string | null;
  queryKey: QueryKey;
  fetchRows: () => Promise<ListOf<R>>;
  /** The queue entry holding the values saved offline, and the list field of its body. */
  queueId: string;
  listField: string;
  fromStudent: (student: ClassroomStudent) => R;
  applyQueued: (row: R, item: QueuedItem) => R;
  toEntry: (row: R) => E;
  missingStudentsMessage: string;
}

/** Rows built on the device: the last server rows if cached, else the class list; queued values laid over. */
async function localRows<R extends PupilKeyed, E extends PupilKeyed>(config: PupilEntryConfig<R, E>): Promise<ListOf<R>> {
  const cached = queryClient.getQueryData<ListOf<R>>(config.queryKey)?.items;
  let base: R[] | undefined = cached && cached.length > 0 ? cached : undefined;
  if (!base && config.classroomId) {
    const students = queryClient.getQueryData<ListOf<ClassroomStudent>>(
      teacherAreaKeys.classroomStudents(config.classroomId),
    )?.items;
    if (students && students.length > 0) base = rowsOfStudents(students, config.fromStudent);
  }
  // Told as an offline failure of the read, in the page's own words.
  if (!base) throw apiError(config.missingStudentsMessage, 0, true);
  const queued = await queueStore.get(config.queueId);
  return { items: layQueuedOver(base, queuedByStudent(queued?.body, config.listField), config.applyQueued) };
}

export function usePupilEntry<R extends PupilKeyed, E extends PupilKeyed>(config: PupilEntryConfig<R, E>) {
  const { recordId, classroomId, queryKey, fetchRows, toEntry } = config;
  const query = useQuery({
    queryKey,
    queryFn: async () => {
      if (isTempId(recordId)) return localRows(config);
      try {
        return await fetchRows();
      } catch (error) {
        if (isApiError(error) && error.offline && classroomId) return localRows(config);
        throw error;
      }
    },
    // Read at each opening: online the service's rows, offline the cached ones with the queue laid over.
    staleTime: 0,
    // A read that cannot reach the service is answered on the device at once.
    retry: false,
  });

  const [rows, setRows] = useState<EntryRow<E>[] | null>(null);
  const [seen, setSeen] = useState<ListOf<R> | undefined>(undefined);
  const data = query.data;
  if (data !== seen) {
    // New data: the rows the teacher did not change take it.
    setSeen(data);
    if (data) setRows((current) => refreshRows(current, data.items.map(toEntry)));
  }

  const change = useCallback((studentId: string, fn: (entry: E) => E) => {
    setRows((current) => (current ? changeRow(current, studentId, fn) : current));
  }, []);
  const changeAll = useCallback((fn: (entry: E) => E) => {
    setRows((current) => (current ? current.map((row) => ({ entry: fn(row.entry), changed: true })) : current));
  }, []);
  const clearChanges = useCallback(() => {
    setRows((current) => (current ? current.map((row) => (row.changed ? { ...row, changed: false } : row)) : current));
  }, []);
  const changed = useMemo(() => (rows ? changedEntries(rows) : []), [rows]);

  /** After a save that was queued: the cached rows take the sent values, so a later offline read finds them. */
  const keepSentInCache = useCallback(
    (apply: (row: R, item: QueuedItem) => R, sent: readonly QueuedItem[]) => {
      const byStudent = new Map(sent.map((item) => [item.studentId as string, item]));
      const cached = queryClient.getQueryData<ListOf<R>>(queryKey);
      if (cached) queryClient.setQueryData(queryKey, { ...cached, items: layQueuedOver(cached.items, byStudent, apply) });
    },
    [queryKey],
  );

  return { query, rows, changed, change, changeAll, clearChanges, keepSentInCache };
}
