import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { QueryClient } from '@tanstack/react-query';
import { FAKE_TIMERS, installFetch, json, setNetwork, type FakeRequest, type Handler } from '@/test/fakes';
import { setUpScreenTests } from '@/test/screen-setup';
import { isOffline } from '@/core/connectivity';
import type { TeacherTimetableSlot } from '@/core/navigation/teacher-context';
import { teacherAreaKeys } from '@/services/teacher-area-keys';
import {
  FRESH_FOR_MS,
  prepareOffline,
  resetPreparations,
  runPool,
  whenBrowserIdle,
  type PreparationState,
} from './offline-preparation';

setUpScreenTests();

const M = 'm-1';
const slot = (id: string, classroomId: string, courseId: string | null): TeacherTimetableSlot => ({
  id,
  dayOfWeek: 1,
  startTime: '08:00',
  endTime: '09:00',
  classroom: { id: classroomId, name: classroomId, fullName: classroomId },
  course: courseId ? { id: courseId, name: courseId } : null,
});
// Two classes; maths in both, French in c1 only; one slot without course.
const timetable = [slot('t1', 'c1', 'maths'), slot('t2', 'c1', 'maths'), slot('t3', 'c1', 'fr'), slot('t4', 'c2', 'maths'), slot('t5', 'c2', null)];

/** Every read of the teacher area; c2's policy has no current period, c1's comes from `policies`. */
let inFlight = 0;
let mostInFlight = 0;
function serve(policies: Record<string, Handler> = {}) {
  inFlight = 0;
  mostInFlight = 0;
  // Answers a little later, counting the reads in flight.
  const items = async (req: FakeRequest) => {
    mostInFlight = Math.max(mostInFlight, ++inFlight);
    await new Promise((resolve) => setTimeout(resolve, 2));
    inFlight--;
    return json(200, { items: [{ path: req.path }] });
  };
  return installFetch({
    'GET /api/classrooms/c1/students': items,
    'GET /api/classrooms/c2/students': items,
    'GET /api/classrooms/c1/punishments': items,
    'GET /api/classrooms/c2/punishments': items,
    'GET /api/extra-sessions': items,
    'GET /api/session-cancellations': items,
    'GET /api/classrooms/c1/grading-policy': () => json(200, { periods: [{ id: 'p1' }, { id: 'p2' }], currentPeriodId: 'p2' }),
    'GET /api/classrooms/c2/grading-policy': () => json(200, { periods: [{ id: 'q1' }, { id: 'q2' }], currentPeriodId: null }),
    ...policies,
    'GET /api/courses/maths/classrooms/c1/assessments': items,
    'GET /api/courses/maths/classrooms/c1/exercises': items,
    'GET /api/courses/fr/classrooms/c1/assessments': items,
    'GET /api/courses/fr/classrooms/c1/exercises': items,
    'GET /api/courses/maths/classrooms/c2/assessments': items,
    'GET /api/courses/maths/classrooms/c2/exercises': items,
  });
}

const sent = (fetch: ReturnType<typeof installFetch>) =>
  fetch.calls.map((c) => {
    const url = new URL(c.url, 'http://x');
    return url.pathname + url.search;
  });

let client: QueryClient;
beforeEach(() => {
  resetPreparations();
  client = new QueryClient();
});
afterEach(() => client.clear());

const run = (schoolId: string | null = 's-1', onState?: (s: PreparationState) => void) =>
  prepareOffline({ schoolId, membershipId: M, timetable }, { client, isOffline }, onState);

describe('offline preparation', () => {
  it('preloads the three waves in order and reports running then ready', async () => {
    const fetch = serve();
    const states: PreparationState[] = [];
    await expect(run('s-1', (s) => states.push(s))).resolves.toBe('ready');
    expect(states).toEqual(['running', 'ready']);
    const calls = sent(fetch);
    expect(calls.slice(0, 6).sort()).toEqual(
      [
        '/api/classrooms/c1/students',
        '/api/classrooms/c2/students',
        `/api/classrooms/c1/punishments?membershipId=${M}`,
        `/api/classrooms/c2/punishments?membershipId=${M}`,
        `/api/extra-sessions?membershipId=${M}`,
        `/api/session-cancellations?membershipId=${M}`,
      ].sort(),
    );
    expect(calls.slice(6, 8).sort()).toEqual(['/api/classrooms/c1/grading-policy', '/api/classrooms/c2/grading-policy']);
    // c1 works on its current period, c2 (none current) on its first; each (course, class) pair once.
    expect(calls.slice(8).sort()).toEqual(
      [
        '/api/courses/maths/classrooms/c1/assessments?periodId=p2',
        '/api/courses/maths/classrooms/c1/exercises?periodId=p2',
        '/api/courses/fr/classrooms/c1/assessments?periodId=p2',
        '/api/courses/fr/classrooms/c1/exercises?periodId=p2',
        '/api/courses/maths/classrooms/c2/assessments?periodId=q1',
        '/api/courses/maths/classrooms/c2/exercises?periodId=q1',
      ].sort(),
    );
    // What the teacher pages will read, under the shared keys.
    expect(client.getQueryData(teacherAreaKeys.classroomStudents('c2'))).toEqual({ items: [{ path: '/api/classrooms/c2/students' }] });
    expect(client.getQueryData(teacherAreaKeys.exercises('fr', 'c1', 'p2'))).toBeDefined();
    expect(client.getQueryData(teacherAreaKeys.gradingPolicy('c2'))).toMatchObject({ currentPeriodId: null });
    expect(mostInFlight).toBe(3);
  });

  it('starts a wave only when every read of the previous one has ended', async () => {
    let release = () => undefined as void;
    const fetch = serve({
      'GET /api/session-cancellations': () =>
        new Promise<Response>((resolve) => {
          release = () => resolve(json(200, { items: [] }));
        }),
    });
    const done = run();
    await vi.waitFor(() => expect(fetch.calls).toHaveLength(6));
    await new Promise((resolve) => setTimeout(resolve, 20));
    expect(sent(fetch).some((c) => c.includes('grading-policy'))).toBe(false);
    release();
    await expect(done).resolves.toBe('ready');
    expect(sent(fetch).some((c) => c.includes('grading-policy'))).toBe(true);
  });

  it('offline at the start: state offline and nothing sent', async () => {
    const fetch = serve();
    setNetwork(false);
    const states: PreparationState[] = [];
    await expect(run('s-1', (s) => states.push(s))).resolves.toBe('offline');
    expect(states).toEqual(['offline']);
    expect(fetch.calls).toEqual([]);
  });

  it('leaves out the assessments and exercises of a class whose policy read fails, or which has no period', async () => {
    let fetch = serve({ 'GET /api/classrooms/c1/grading-policy': () => json(500, { message: 'Erreur' }) });
    await expect(run()).resolves.toBe('ready');
    expect(sent(fetch).filter((c) => c.startsWith('/api/courses/'))).toEqual([
      '/api/courses/maths/classrooms/c2/assessments?periodId=q1',
      '/api/courses/maths/classrooms/c2/exercises?periodId=q1',
    ]);

    resetPreparations();
    client.clear();
    fetch = serve({ 'GET /api/classrooms/c2/grading-policy': () => json(200, { periods: [], currentPeriodId: null }) });
    await run();
    expect(sent(fetch).filter((c) => c.includes('/classrooms/c2/') && c.startsWith('/api/courses/'))).toEqual([]);
  });

  it('ignores failing reads of wave 1 and goes on', async () => {
    const fetch = serve({
      'GET /api/extra-sessions': () => json(404, { message: 'Introuvable' }),
      'GET /api/classrooms/c1/students': () => json(500, { message: 'Erreur' }),
    });
    await expect(run()).resolves.toBe('ready');
    expect(sent(fetch).filter((c) => c.endsWith('/assessments?periodId=p2'))).toHaveLength(2);
    // A refused read is not retried, and the others of the wave are made.
    expect(fetch.callsTo('GET /api/extra-sessions')).toHaveLength(1);
    expect(fetch.callsTo('GET /api/classrooms/c1/students')).toHaveLength(1);
    expect(fetch.callsTo('GET /api/session-cancellations')).toHaveLength(1);
  });

  it('stops between waves when the connection drops, and prepares again later', async () => {
    const fetch = serve({
      'GET /api/session-cancellations': (req) => {
        setNetwork(false);
        return json(200, { items: [], path: req.path });
      },
    });
    await expect(run()).resolves.toBe('offline');
    expect(sent(fetch).some((c) => c.includes('grading-policy'))).toBe(false);

    setNetwork(true);
    fetch.routes['GET /api/session-cancellations'] = () => json(200, { items: [] });
    await expect(run()).resolves.toBe('ready');
    expect(sent(fetch).some((c) => c.includes('grading-policy'))).toBe(true);
  });

  it('runs once per (school, membership) pair, answering offline when the device is', async () => {
    const fetch = serve();
    await run('s-1');
    const count = fetch.calls.length;
    await expect(run('s-1')).resolves.toBe('ready');
    setNetwork(false);
    await expect(run('s-1')).resolves.toBe('offline');
    expect(fetch.calls).toHaveLength(count);
    // Another school is another pair.
    setNetwork(true);
    client.clear();
    await run('s-2');
    expect(fetch.calls.length).toBe(2 * count);
  });

  it('skips entries fresher than 30 minutes and reuses a recent policy', async () => {
    const fetch = serve();
    const now = Date.now();
    client.setQueryData(teacherAreaKeys.classroomStudents('c1'), { items: [] }, { updatedAt: now - FRESH_FOR_MS + 60_000 });
    client.setQueryData(teacherAreaKeys.classroomStudents('c2'), { items: [] }, { updatedAt: now - FRESH_FOR_MS - 60_000 });
    client.setQueryData(teacherAreaKeys.gradingPolicy('c1'), { periods: [{ id: 'cached' }] }, { updatedAt: now - 60_000 });
    await run();
    const calls = sent(fetch);
    expect(calls).not.toContain('/api/classrooms/c1/students');
    expect(calls).toContain('/api/classrooms/c2/students');
    expect(calls).not.toContain('/api/classrooms/c1/grading-policy');
    expect(calls).toContain('/api/courses/fr/classrooms/c1/exercises?periodId=cached');
  });
});

describe('runPool', () => {
  it('keeps at most three tasks in flight, starting the next as soon as one ends', async () => {
    const releases: (() => void)[] = [];
    let inFlight = 0;
    let most = 0;
    const started: number[] = [];
    const tasks = Array.from({ length: 7 }, (_, i) => () => {
      started.push(i);
      inFlight++;
      most = Math.max(most, inFlight);
      return new Promise<void>((resolve) =>
        releases.push(() => {
          inFlight--;
          resolve();
        }),
      ).then(() => {
        if (i === 1) throw new Error('ignored');
      });
    });
    const done = runPool(tasks, 3);
    await Promise.resolve();
    expect(started).toEqual([0, 1, 2]);
    releases[1]();
    await vi.waitFor(() => expect(started).toEqual([0, 1, 2, 3]));
    for (const i of [0, 2, 3, 4, 5, 6]) {
      await vi.waitFor(() => expect(releases.length).toBeGreaterThan(i));
      releases[i]();
    }
    await done;
    expect(started).toEqual([0, 1, 2, 3, 4, 5, 6]);
    expect(most).toBe(3);
  });

  it('has nothing to do for no task', async () => {
    await expect(runPool([], 3)).resolves.toBeUndefined();
  });
});

describe('whenBrowserIdle', () => {
  afterEach(() => vi.useRealTimers());

  it('waits for the idle callback, at the latest 4 seconds', () => {
    const requestIdleCallback = vi.fn((_cb: IdleRequestCallback, _options?: IdleRequestOptions) => 7);
    const cancelIdleCallback = vi.fn();
    vi.stubGlobal('requestIdleCallback', requestIdleCallback);
    vi.stubGlobal('cancelIdleCallback', cancelIdleCallback);
    const task = vi.fn();
    const cancel = whenBrowserIdle(task);
    expect(requestIdleCallback.mock.calls[0][1]).toEqual({ timeout: 4000 });
    expect(task).not.toHaveBeenCalled();
    requestIdleCallback.mock.calls[0][0]({} as IdleDeadline);
    expect(task).toHaveBeenCalledTimes(1);
    cancel();
    expect(cancelIdleCallback).toHaveBeenCalledWith(7);
  });

  it('without idle notification, starts after 1.5 seconds unless cancelled', () => {
    vi.useFakeTimers(FAKE_TIMERS);
    vi.stubGlobal('requestIdleCallback', undefined);
    const task = vi.fn();
    whenBrowserIdle(task);
    vi.advanceTimersByTime(1499);
    expect(task).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(task).toHaveBeenCalledTimes(1);

    const other = vi.fn();
    whenBrowserIdle(other)();
    vi.advanceTimersByTime(5000);
    expect(other).not.toHaveBeenCalled();
  });
});
