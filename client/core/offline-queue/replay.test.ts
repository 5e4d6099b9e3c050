import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  FAKE_TIMERS,
  closeAllChannels,
  freshStorage,
  hang,
  installFetch,
  json,
  networkError,
  removeAllListeners,
  setNetwork,
  signIn,
  type FakeRequest,
  type Handler,
} from '@/test/fakes';
import { recordedToasts } from '@/test/toasts';

vi.mock('sonner', () => import('@/test/toasts'));

type Queue = typeof import('./index');
let q: Queue;
let queryClient: typeof import('@/core/query-cache/client').queryClient;

beforeEach(async () => {
  vi.useFakeTimers(FAKE_TIMERS);
  vi.setSystemTime(new Date('2025-03-01T08:00:00Z'));
  freshStorage();
  setNetwork(true);
  signIn('tok');
  recordedToasts.length = 0;
  vi.resetModules();
  q = await import('./index');
  queryClient = (await import('@/core/query-cache/client')).queryClient;
});

afterEach(() => {
  removeAllListeners();
  closeAllChannels();
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

const T1 = 'offline-11111111-1111-4111-8111-111111111111';
const T2 = 'offline-22222222-2222-4222-8222-222222222222';

async function add(endpoint: string, extra: Partial<import('./types').NewQueueEntry> = {}, method: 'POST' | 'PATCH' | 'DELETE' = 'POST') {
  const entry = await q.queueStore.enqueue({ endpoint, method, body: {}, meta: { description: `D ${endpoint}` }, ...extra });
  vi.advanceTimersByTime(1);
  return entry;
}

const sent = (calls: FakeRequest[]) => calls.filter((c) => c.path !== '/api/health').map((c) => `${c.method} ${c.path}`);
const ok: Handler = () => json(200, { message: 'ok' });

describe('replay', () => {
  it('sends oldest first with the stored key, the token, and swaps temporary ids for the server ids', async () => {
    const f = installFetch({
      'POST /api/assessments': () => json(201, { id: 'srv-a1' }),
      'POST /api/assessments/srv-a1/grades': ok,
      'PATCH /api/notes/n1': ok,
    });
    const creation = await add('/api/assessments', { clientEntityId: T1, body: { title: 'Devoir 1' } });
    await add(`/api/assessments/${T1}/grades`, { body: { assessmentId: T1, grades: [{ studentId: 's1', ref: [T1] }] } });
    await add('/api/notes/n1', {}, 'PATCH');
    const result = await q.syncQueue();
    expect(result).toEqual({ synced: 3, failed: 0, deferred: 0, errors: [] });
    expect(sent(f.calls)).toEqual(['POST /api/assessments', 'POST /api/assessments/srv-a1/grades', 'PATCH /api/notes/n1']);
    expect(f.calls[0].headers).toMatchObject({
      'x-idempotency-key': creation.idempotencyKey,
      authorization: 'Bearer tok',
      accept: 'application/ld+json',
      'content-type': 'application/ld+json',
    });
    expect(f.calls[1].body).toEqual({ assessmentId: 'srv-a1', grades: [{ studentId: 's1', ref: ['srv-a1'] }] });
    expect(await q.queueStore.getCount()).toBe(0);
  });

  it.each([
    { answer: { '@id': '/api/assessments/srv-9' }, expected: 'srv-9' },
    { answer: { id: '', uuid: 'u-7' }, expected: 'u-7' },
    { answer: { id: 42, '@id': 'srv-5' }, expected: 'srv-5' },
  ])('takes the server id from $answer', async ({ answer, expected }) => {
    const f = installFetch({ 'POST /api/assessments': () => json(201, answer), [`/api/assessments/${expected}/grades`]: ok });
    await add('/api/assessments', { clientEntityId: T1 });
    await add(`/api/assessments/${T1}/grades`);
    await q.syncQueue();
    expect(sent(f.calls)[1]).toBe(`POST /api/assessments/${expected}/grades`);
  });

  it('rewrites stored dependants as soon as the creation is sent, even if the run then stops', async () => {
    installFetch({ 'POST /api/assessments': () => json(201, { id: 'srv-a1' }), 'POST /api/other': networkError, '/api/health': hang });
    await add('/api/assessments', { clientEntityId: T1 });
    await add('/api/other');
    await add(`/api/assessments/${T1}/grades`, { body: { a: T1 } });
    const result = await q.syncQueue();
    expect(result).toMatchObject({ synced: 1, deferred: 1 });
    const [other, grades] = await q.queueStore.getAll();
    expect(other).toMatchObject({ endpoint: '/api/other', status: 'pending', retryCount: 1 });
    expect(grades).toMatchObject({ endpoint: '/api/assessments/srv-a1/grades', body: { a: 'srv-a1' }, status: 'pending', retryCount: 0 });
  });

  it('a refused creation fails with the service message, and its dependants fail as parent missing', async () => {
    const f = installFetch({ 'POST /api/assessments': () => json(422, { message: 'Titre requis' }), 'PATCH /api/x': ok });
    await add('/api/assessments', { clientEntityId: T1 });
    await add(`/api/assessments/${T1}/grades`);
    await add('/api/x', {}, 'PATCH');
    const result = await q.syncQueue();
    expect(result).toEqual({
      synced: 1,
      failed: 2,
      deferred: 0,
      errors: ['D /api/assessments: Titre requis', `D /api/assessments/${T1}/grades: élément parent manquant`],
    });
    expect(sent(f.calls)).toEqual(['POST /api/assessments', 'PATCH /api/x']);
    const [creation, grades] = await q.queueStore.getAll();
    expect(creation).toMatchObject({ status: 'failed', retryCount: 1, errorMessage: 'Titre requis' });
    expect(grades).toMatchObject({ status: 'failed', errorMessage: "L'élément auquel cette modification se rattache n'a jamais été créé." });
  });

  it.each([
    { body: { detail: 'Classe close' }, message: 'Classe close' },
    { body: { error: 'ignored' }, message: 'Erreur de validation' },
    { body: undefined, message: 'Erreur de validation' },
  ])('a refusal with $body reads "$message"', async ({ body, message }) => {
    installFetch({ 'POST /api/a': () => json(409, body) });
    await add('/api/a');
    await q.syncQueue();
    expect((await q.queueStore.getAll())[0]).toMatchObject({ status: 'failed', errorMessage: message });
  });

  it('a change referring to a temporary id that nothing will create fails at once', async () => {
    const f = installFetch();
    await add(`/api/assessments/${T2}/grades`);
    const result = await q.syncQueue();
    expect(result).toMatchObject({ failed: 1, errors: [`D /api/assessments/${T2}/grades: élément parent manquant`] });
    expect(f.calls).toHaveLength(0);
  });

  it('server errors back off 5, 15, 45 s, block the endpoint and the dependants, not the others', async () => {
    const f = installFetch({ 'POST /api/assessments': () => json(503, {}), 'PATCH /api/x': ok });
    await add('/api/assessments', { clientEntityId: T1 });
    await add('/api/assessments', { clientEntityId: T2 }); // same endpoint: blocked in the run
    await add(`/api/assessments/${T1}/grades`); // parent pending: waits
    await add('/api/x', {}, 'PATCH');

    const delays = [5000, 15000, 45000];
    for (const [run, delay] of delays.entries()) {
      f.calls.length = 0;
      const result = await q.syncQueue();
      expect(sent(f.calls)).toEqual(run === 0 ? ['POST /api/assessments', 'PATCH /api/x'] : ['POST /api/assessments']);
      expect(result).toMatchObject({ synced: run === 0 ? 1 : 0, deferred: 3 });
      const [first] = await q.queueStore.getAll();
      expect(first).toMatchObject({ status: 'pending', retryCount: run + 1, nextAttemptAt: Date.now() + delay });
      // Before the delay has passed, nothing is sent.
      vi.advanceTimersByTime(delay - 1);
      f.calls.length = 0;
      expect(await q.syncQueue()).toMatchObject({ synced: 0, deferred: 3 });
      expect(sent(f.calls)).toEqual([]);
      vi.advanceTimersByTime(1);
    }
  });

  it.each([
    { status: 503, earlier: 4 },
    { status: 429, earlier: 4 },
    { status: 401, earlier: 4 },
  ])('a $status on the fifth attempt fails the entry', async ({ status, earlier }) => {
    installFetch({ 'POST /api/a': () => json(status, {}), 'POST /api/token/refresh': () => json(401, {}) });
    const entry = await add('/api/a', { clientEntityId: T1 });
    await add(`/api/b/${T1}`);
    await q.queueStore.update(entry.id, { retryCount: earlier });
    const result = await q.syncQueue();
    expect(result).toEqual({ synced: 0, failed: 2, deferred: 0, errors: [`D /api/b/${T1}: élément parent manquant`] });
    expect((await q.queueStore.get(entry.id))).toMatchObject({
      status: 'failed',
      retryCount: 5,
      errorMessage: `Erreur serveur répétée (${status})`,
    });
  });

  it('a connection failure stops the run and keeps the order', async () => {
    const f = installFetch({ 'POST /api/a': ok, 'POST /api/b': networkError, 'POST /api/c': ok, '/api/health': hang });
    await add('/api/a');
    await add('/api/b');
    await add('/api/c');
    const result = await q.syncQueue();
    expect(result).toEqual({ synced: 1, failed: 0, deferred: 1, errors: [] });
    expect(sent(f.calls)).toEqual(['POST /api/a', 'POST /api/b']);
    expect((await q.queueStore.getAll()).map((e) => [e.endpoint, e.status, e.retryCount])).toEqual([
      ['/api/b', 'pending', 1],
      ['/api/c', 'pending', 0],
    ]);
  });

  it('a timeout after 20 s counts as a connection failure', async () => {
    const f = installFetch({ 'POST /api/a': hang, '/api/health': hang });
    await add('/api/a');
    const run = q.syncQueue();
    await vi.waitFor(() => expect(f.calls).toHaveLength(1), { interval: 1 });
    await vi.advanceTimersByTimeAsync(20000);
    expect(await run).toMatchObject({ deferred: 1 });
  });

  it('an entry rewritten under its fixed id while being sent stays pending with the new version', async () => {
    let release!: () => void;
    const f = installFetch({
      'POST /api/assessments/a1/grades': () => new Promise<Response>((resolve) => (release = () => resolve(json(200, {})))),
    });
    const grades = (ids: string[]) => ({ grades: ids.map((studentId) => ({ studentId, value: 10 })) });
    await q.queueStore.upsert('grades-a1', { endpoint: '/api/assessments/a1/grades', method: 'POST', body: grades(['s1']), meta: { description: 'Notes' } });
    const run = q.syncQueue();
    await vi.waitFor(() => expect(f.calls).toHaveLength(1), { interval: 1 });
    const sentKey = f.calls[0].headers['x-idempotency-key'];
    const rewritten = await q.queueStore.upsert('grades-a1', {
      endpoint: '/api/assessments/a1/grades',
      method: 'POST',
      body: grades(['s1', 's2']),
      meta: { description: 'Notes' },
    });
    release();
    expect(await run).toMatchObject({ synced: 1 });
    const kept = await q.queueStore.get('grades-a1');
    expect(kept).toMatchObject({ status: 'pending', body: grades(['s1', 's2']), idempotencyKey: rewritten.idempotencyKey });
    expect(kept!.idempotencyKey).not.toBe(sentKey);
    // The next run sends the new version, then the entry goes.
    f.routes['POST /api/assessments/a1/grades'] = ok;
    expect(await q.syncQueue()).toMatchObject({ synced: 1 });
    expect(f.calls[1].body).toEqual(grades(['s1', 's2']));
    expect(await q.queueStore.getCount()).toBe(0);
  });

  it('an entry deleted from the queue while a run is under way is not sent', async () => {
    let release!: () => void;
    const f = installFetch({
      'POST /api/a': () => new Promise<Response>((resolve) => (release = () => resolve(json(200, {})))),
      'POST /api/b': ok,
    });
    await add('/api/a');
    const b = await add('/api/b');
    const run = q.syncQueue();
    await vi.waitFor(() => expect(f.calls).toHaveLength(1), { interval: 1 });
    await q.queueStore.remove(b.id);
    release();
    expect(await run).toMatchObject({ synced: 1, deferred: 1 });
    expect(sent(f.calls)).toEqual(['POST /api/a']);
  });

  it('an entry left syncing by a closed window is sent again with its key', async () => {
    const f = installFetch({ 'POST /api/a': ok });
    const entry = await add('/api/a');
    await q.queueStore.update(entry.id, { status: 'syncing' });
    expect(await q.syncQueue()).toMatchObject({ synced: 1 });
    expect(f.calls[0].headers['x-idempotency-key']).toBe(entry.idempotencyKey);
  });

  it('a 401 during replay refreshes the token once and sends again', async () => {
    localStorage.setItem('refresh_token', 'r1');
    const f = installFetch({
      'POST /api/token/refresh': () => json(200, { token: 'tok2' }),
      'POST /api/a': (req) => (req.headers.authorization === 'Bearer tok2' ? ok(req) : json(401, {})),
    });
    const entry = await add('/api/a');
    expect(await q.syncQueue()).toMatchObject({ synced: 1 });
    const attempts = f.callsTo('POST /api/a');
    expect(attempts.map((c) => c.headers['x-idempotency-key'])).toEqual([entry.idempotencyKey, entry.idempotencyKey]);
  });

  it('a 401 whose token renewal gets no answer is a lost connection: the run stops, nothing is backed off', async () => {
    localStorage.setItem('refresh_token', 'r1');
    const f = installFetch({
      'POST /api/token/refresh': networkError,
      'POST /api/a': () => json(401, {}),
      'POST /api/b': ok,
      '/api/health': hang,
    });
    await add('/api/a');
    await add('/api/b');
    expect(await q.syncQueue()).toEqual({ synced: 0, failed: 0, deferred: 1, errors: [] });
    expect(sent(f.calls)).toEqual(['POST /api/a', 'POST /api/token/refresh']);
    const [first, second] = await q.queueStore.getAll();
    expect(first).toMatchObject({ endpoint: '/api/a', status: 'pending', retryCount: 1 });
    expect(first.nextAttemptAt).toBeUndefined();
    expect(second).toMatchObject({ endpoint: '/api/b', status: 'pending', retryCount: 0 });
  });

  it('a change queued without data is replayed with the JSON text null', async () => {
    const f = installFetch({ 'PATCH /api/notifications/n1': ok });
    await add('/api/notifications/n1', { body: null }, 'PATCH');
    await q.syncQueue();
    expect(f.calls[0].rawBody).toBe('null');
    expect(f.calls[0].headers['content-type']).toBe('application/ld+json');
  });

  it('DELETE is replayed without a body or content type', async () => {
    const f = installFetch({ 'DELETE /api/a/1': ok });
    await add('/api/a/1', { body: { x: 1 } }, 'DELETE');
    await q.syncQueue();
    expect(f.calls[0].rawBody).toBeUndefined();
    expect(f.calls[0].headers['content-type']).toBeUndefined();
  });

  it('failed entries and waiting ones are sent only when asked', async () => {
    const f = installFetch({ 'POST /api/a': ok, 'POST /api/b': ok });
    const a = await add('/api/a');
    const b = await add('/api/b');
    await q.queueStore.update(a.id, { status: 'failed', errorMessage: 'x' });
    await q.queueStore.update(b.id, { nextAttemptAt: Date.now() + 60000, retryCount: 2 });
    expect(await q.syncQueue()).toEqual({ synced: 0, failed: 0, deferred: 1, errors: [] });
    expect(f.calls).toHaveLength(0);
    expect(await q.syncQueue(true)).toMatchObject({ synced: 2 });
  });

  it.each([
    { name: 'offline', prepare: () => setNetwork(false) },
    { name: 'signed out', prepare: () => localStorage.clear() },
  ])('does nothing when $name', async ({ prepare }) => {
    const f = installFetch({ 'POST /api/a': ok });
    await add('/api/a');
    prepare();
    expect(await q.syncQueue()).toEqual({ synced: 0, failed: 0, deferred: 0, errors: [] });
    expect(f.calls).toHaveLength(0);
  });

  it('runs once at a time in a window, and not while another window holds the lock', async () => {
    let release!: () => void;
    const f = installFetch({ 'POST /api/a': () => new Promise<Response>((r) => (release = () => r(json(200, {})))) });
    await add('/api/a');
    const first = q.syncQueue();
    await vi.waitFor(() => expect(f.calls).toHaveLength(1), { interval: 1 });
    expect(await q.syncQueue()).toEqual({ synced: 0, failed: 0, deferred: 0, errors: [] });
    release();
    expect(await first).toMatchObject({ synced: 1 });

    await add('/api/a');
    const requested: unknown[] = [];
    vi.stubGlobal('navigator', {
      ...navigator,
      onLine: true,
      locks: {
        request: (name: string, options: unknown, work: (lock: unknown) => unknown) => {
          requested.push([name, options]);
          return Promise.resolve(work(null)); // held by another window
        },
      },
    });
    expect(await q.syncQueue()).toEqual({ synced: 0, failed: 0, deferred: 0, errors: [] });
    expect(requested).toEqual([['norvane-offline-sync', { ifAvailable: true }]]);
    expect(f.calls).toHaveLength(1);
  });

  it('marks every cached query stale after something synced', async () => {
    installFetch({ 'POST /api/a': ok });
    queryClient.setQueryData(['classrooms', 's1', 'all'], { items: [] });
    await add('/api/a');
    await q.syncQueue();
    expect(queryClient.getQueryState(['classrooms', 's1', 'all'])?.isInvalidated).toBe(true);
  });
});

describe('notification after a replay', () => {
  it.each([
    { result: { synced: 1, failed: 0 }, toasts: [['success', '1 modification synchronisée']] },
    { result: { synced: 3, failed: 0 }, toasts: [['success', '3 modifications synchronisées']] },
    { result: { synced: 0, failed: 1 }, toasts: [['error', "1 modification en échec. Vérifiez la file d'attente."]] },
    {
      result: { synced: 2, failed: 2 },
      toasts: [
        ['success', '2 modifications synchronisées'],
        ['error', "2 modifications en échec. Vérifiez la file d'attente."],
      ],
    },
    { result: { synced: 0, failed: 0 }, toasts: [] },
  ])('$result', ({ result, toasts }) => {
    q.notifyReplayResult({ ...result, deferred: 0, errors: [] });
    expect(recordedToasts.map((t) => [t.kind, t.text])).toEqual(toasts);
  });
});

describe('replay scheduler', () => {
  it('replays at start, on reconnection and every 30 s while something is queued', async () => {
    const f = installFetch({ 'POST /api/a': ok, '/api/health': () => json(200, {}) });
    await add('/api/a');
    const stop = q.startReplayScheduler();
    await vi.waitFor(() => expect(f.callsTo('POST /api/a')).toHaveLength(1), { interval: 1 });
    await vi.waitFor(() => expect(recordedToasts.map((t) => t.text)).toEqual(['1 modification synchronisée']), { interval: 1 });

    // Offline: queued, not sent; the return of the network replays.
    setNetwork(false, true);
    await add('/api/a');
    await vi.advanceTimersByTimeAsync(30000);
    expect(f.callsTo('POST /api/a')).toHaveLength(1);
    setNetwork(true, true);
    await vi.waitFor(() => expect(f.callsTo('POST /api/a')).toHaveLength(2), { interval: 1 });
    await vi.waitFor(() => expect(recordedToasts).toHaveLength(2), { interval: 1 });
    expect(await q.queueStore.getCount()).toBe(0);

    // The periodic run only when the queue is not empty.
    f.routes['POST /api/a'] = () => json(503, {});
    await add('/api/a');
    await vi.advanceTimersByTimeAsync(30000);
    await vi.waitFor(() => expect(f.callsTo('POST /api/a')).toHaveLength(3), { interval: 1 });
    await q.queueStore.clear();
    await vi.advanceTimersByTimeAsync(60000);
    expect(f.callsTo('POST /api/a')).toHaveLength(3);

    stop();
    await add('/api/a');
    await vi.advanceTimersByTimeAsync(60000);
    expect(f.callsTo('POST /api/a')).toHaveLength(3);
  });
});
