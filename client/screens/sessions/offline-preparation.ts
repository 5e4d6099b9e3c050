// The teacher dashboard's offline preparation: once the dashboard is read, the data of every
// teacher page is put in the persisted query cache, so that those pages open without a
// connection. Three waves (pupils, punishments and requests; grading policies; assessments and
// exercises), each through a pool of three workers; a failing read is left out. It runs once
// per (school, membership) pair for the life of the page, when the browser is idle.
import type { QueryClient, QueryKey } from '@tanstack/react-query';
import type { TeacherTimetableSlot } from '@/core/navigation/teacher-context';
import { teacherAreaKeys } from '@/services/teacher-area-keys';
import {
  getClassroomGradingPolicy,
  listAssessments,
  listClassroomStudents,
  listExercises,
  listTeacherCancellations,
  listTeacherExtraSessions,
  listTeacherPunishments,
  workingPeriodId,
} from '@/services/teacher-area.service';

export type PreparationState = 'idle' | 'running' | 'offline' | 'ready';

/** Cached entries younger than this are neither fetched again nor refreshed. */
export const FRESH_FOR_MS = 30 * 60 * 1000;
export const WORKERS = 3;
/** The latest start when the browser never idles, and the delay where it cannot tell. */
export const IDLE_TIMEOUT_MS = 4000;
export const NO_IDLE_DELAY_MS = 1500;

export type Task = () => Promise<unknown>;

/** Runs the tasks with at most `workers` at once, each worker taking the next task as soon as it is free. */
export async function runPool(tasks: readonly Task[], workers = WORKERS): Promise<void> {
  let next = 0;
  const worker = async () => {
    while (next < tasks.length) {
      const task = tasks[next++];
      try {
        await task();
      } catch {
        // A read that fails leaves its page without cached data; the others go on.
      }
    }
  };
  await Promise.all(Array.from({ length: Math.min(workers, tasks.length) }, worker));
}

export interface PreparationInput {
  schoolId: string | null;
  membershipId: string;
  timetable: readonly TeacherTimetableSlot[];
}

export interface PreparationDeps {
  client: QueryClient;
  isOffline: () => boolean;
}

/** The classes of the week and its (course, class) pairs, each once. */
export function teachingOf(timetable: readonly TeacherTimetableSlot[]) {
  const classIds = new Set<string>();
  const pairs = new Map<string, { courseId: string; classroomId: string }>();
  for (const slot of timetable) {
    const classroomId = slot.classroom?.id;
    if (!classroomId) continue;
    classIds.add(classroomId);
    const courseId = slot.course?.id;
    if (courseId) pairs.set(`${courseId}\n${classroomId}`, { courseId, classroomId });
  }
  return { classIds: [...classIds], pairs: [...pairs.values()] };
}

const prepared = new Set<string>();
const running = new Map<string, Promise<PreparationState>>();

/** Forgets the prepared pairs (a new page life, in the tests). */
export function resetPreparations(): void {
  prepared.clear();
  running.clear();
}

const pairKey = (input: PreparationInput) => `${input.schoolId ?? ''}\n${input.membershipId}`;

/**
 * Prepares the pair if it was not yet, reporting each state; answers the final state.
 * Offline, nothing is sent.
 */
export function prepareOffline(
  input: PreparationInput,
  deps: PreparationDeps,
  onState: (state: PreparationState) => void = () => undefined,
): Promise<PreparationState> {
  const key = pairKey(input);
  const report = (state: PreparationState) => {
    onState(state);
    return state;
  };
  if (prepared.has(key)) return Promise.resolve(report(deps.isOffline() ? 'offline' : 'ready'));
  if (deps.isOffline()) return Promise.resolve(report('offline'));
  report('running');
  let run = running.get(key);
  if (!run) {
    run = runWaves(input, deps).finally(() => running.delete(key));
    running.set(key, run);
  }
  return run.then(report);
}

async function runWaves(input: PreparationInput, { client, isOffline }: PreparationDeps): Promise<PreparationState> {
  const { membershipId } = input;
  const { classIds, pairs } = teachingOf(input.timetable);
  const preload =
    (queryKey: QueryKey, queryFn: () => Promise<unknown>): Task =>
    () =>
      client.prefetchQuery({ queryKey, queryFn, staleTime: FRESH_FOR_MS, retry: false });

  await runPool([
    ...classIds.flatMap((classroomId) => [
      preload(teacherAreaKeys.classroomStudents(classroomId), () => listClassroomStudents(classroomId)),
      preload(teacherAreaKeys.punishments(classroomId, membershipId), () => listTeacherPunishments(classroomId, membershipId)),
    ]),
    preload(teacherAreaKeys.extraSessions(membershipId), () => listTeacherExtraSessions(membershipId)),
    preload(teacherAreaKeys.sessionCancellations(membershipId), () => listTeacherCancellations(membershipId)),
  ]);
  if (isOffline()) return 'offline';

  const periods = new Map<string, string>();
  await runPool(
    classIds.map((classroomId) => async () => {
      const policy = await client.fetchQuery({
        queryKey: teacherAreaKeys.gradingPolicy(classroomId),
        queryFn: () => getClassroomGradingPolicy(classroomId),
        staleTime: FRESH_FOR_MS,
        retry: false,
      });
      const periodId = workingPeriodId(policy);
      if (periodId) periods.set(classroomId, periodId);
    }),
  );
  if (isOffline()) return 'offline';

  await runPool(
    pairs.flatMap(({ courseId, classroomId }) => {
      const periodId = periods.get(classroomId);
      if (!periodId) return [];
      return [
        preload(teacherAreaKeys.assessments(courseId, classroomId, periodId), () => listAssessments(courseId, classroomId, periodId)),
        preload(teacherAreaKeys.exercises(courseId, classroomId, periodId), () => listExercises(courseId, classroomId, periodId)),
      ];
    }),
  );
  prepared.add(pairKey(input));
  return isOffline() ? 'offline' : 'ready';
}

/** Runs the task when the browser is idle (at the latest after 4 s), or after 1.5 s where idleness is unknown. */
export function whenBrowserIdle(task: () => void): () => void {
  if (typeof window.requestIdleCallback === 'function') {
    const cancelIdle = window.cancelIdleCallback;
    const handle = window.requestIdleCallback(() => task(), { timeout: IDLE_TIMEOUT_MS });
    return () => cancelIdle?.call(window, handle);
  }
  const timer = window.setTimeout(task, NO_IDLE_DELAY_MS);
  return () => window.clearTimeout(timer);
}
