import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  FAKE_TIMERS,
  freshStorage,
  hang,
  installFetch,
  json,
  networkError,
  removeAllListeners,
  setNetwork,
  signIn,
  type Handler,
} from '@/test/fakes';
import { recordedToasts } from '@/test/toasts';

vi.mock('sonner', () => import('@/test/toasts'));

type Modules = {
  api: typeof import('./index');
  monitor: typeof import('@/core/connectivity/monitor');
  queue: typeof import('@/core/offline-queue/store');
  page: typeof import('./page');
  session: typeof import('@/core/session/store');
};
let m: Modules;

beforeEach(async () => {
  vi.useFakeTimers(FAKE_TIMERS);
  freshStorage();
  setNetwork(true);
  recordedToasts.length = 0;
  vi.resetModules();
  m = {
    api: await import('./index'),
    monitor: await import('@/core/connectivity/monitor'),
    queue: await import('@/core/offline-queue/store'),
    page: await import('./page'),
    session: await import('@/core/session/store'),
  };
  vi.spyOn(m.page.pageActions, 'reload').mockImplementation(() => {});
});

afterEach(() => {
  removeAllListeners();
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

const goOffline = () => setNetwork(false);

async function rejection(promise: Promise<unknown>): Promise<unknown> {
  try {
    await promise;
  } catch (error) {
    return error;
  }
  throw new Error('expected a rejection');
}

describe('building the request', () => {
  it('sends the bearer token, the content types and an idempotency key for mutations', async () => {
    signIn('tok-A');
    const f = installFetch({ 'POST /api/things': () => json(201, { id: 't1' }) });
    await expect(m.api.api.post('/api/things', { name: 'x' })).resolves.toEqual({ id: 't1' });
    const req = f.calls[0];
    expect(req.headers).toMatchObject({
      authorization: 'Bearer tok-A',
      accept: 'application/ld+json',
      'content-type': 'application/ld+json',
    });
    expect(req.headers['x-idempotency-key']).toMatch(/^[0-9a-f-]{36}$/);
    expect(req.body).toEqual({ name: 'x' });
  });

  it.each([
    { name: 'reads carry no idempotency key', method: 'GET', key: false, body: undefined },
    { name: 'DELETE never carries a body', method: 'DELETE', key: true, body: undefined },
    { name: 'PUT carries its JSON body', method: 'PUT', key: true, body: { a: 1 } },
    { name: 'PATCH carries its JSON body', method: 'PATCH', key: true, body: { a: 1 } },
  ] as const)('$name', async ({ method, key, body }) => {
    const f = installFetch({ '/api/x': () => json(200, {}) });
    await m.api.request('/api/x', method, { data: { a: 1 } });
    expect(f.calls[0].body).toEqual(body);
    expect('x-idempotency-key' in f.calls[0].headers).toBe(key);
  });

  it.each(['POST', 'PUT', 'PATCH'] as const)('%s without data sends the JSON text null', async (method) => {
    const f = installFetch({ '/api/x': () => json(200, {}) });
    await m.api.request('/api/x', method);
    expect(f.calls[0].rawBody).toBe('null');
    setNetwork(false);
    await m.api.request('/api/x', method);
    const [entry] = await m.queue.queueStore.getAll();
    expect(entry.body).toBeNull();
  });

  it.each([
    { options: {}, accept: 'application/ld+json' },
    { options: { accept: 'text/csv' }, accept: 'text/csv' },
    { options: { accept: '', contentType: 'application/json' }, accept: 'application/json' },
    { options: { accept: '' }, accept: 'application/ld+json' },
  ])('Accept for $options is $accept', async ({ options, accept }) => {
    const f = installFetch({ '/api/x': () => json(200, {}) });
    await m.api.api.get('/api/x', options);
    expect(f.calls[0].headers.accept).toBe(accept);
  });

  it('applies the option headers last, and sends form data without a content type', async () => {
    signIn('tok-A');
    const f = installFetch({ '/api/x': () => json(200, {}), '/api/upload': () => json(200, {}) });
    await m.api.api.get('/api/x', { headers: { apiKey: 'k', Authorization: 'Basic zz', Accept: 'text/plain' } });
    expect(f.calls[0].headers).toMatchObject({ apikey: 'k', authorization: 'Basic zz', accept: 'text/plain' });
    const form = new FormData();
    form.append('file', new Blob(['x']), 'a.pdf');
    await m.api.api.post('/api/upload', form);
    expect(f.calls[1].rawBody).toBe(form);
    expect(f.calls[1].headers['content-type']).toBeUndefined();
    expect(f.calls[1].headers['x-idempotency-key']).toBeUndefined();
  });

  it('appends paths to the configured base URL and keeps absolute ones', async () => {
    window.__NORVANE_CONFIG__ = { serviceBaseUrl: 'http://service.test/' };
    try {
      const f = installFetch({ '/api/x': () => json(200, {}) });
      await m.api.api.get('/api/x');
      await m.api.api.get('http://other.test/api/x');
      expect(f.calls.map((c) => c.url)).toEqual(['http://service.test/api/x', 'http://other.test/api/x']);
    } finally {
      delete window.__NORVANE_CONFIG__;
    }
  });

  it.each([
    { kind: 'read', method: 'GET', data: undefined, timeout: 25000 },
    { kind: 'mutation', method: 'POST', data: { a: 1 }, timeout: 20000 },
    { kind: 'upload', method: 'POST', data: 'form', timeout: 120000 },
  ] as const)('times out a $kind after $timeout ms', async ({ method, data, timeout }) => {
    installFetch({ '/api/slow': hang });
    const body = data === 'form' ? new FormData() : data;
    let settled = false;
    const call = m.api.request('/api/slow', method, { data: body, skipOfflineQueue: true }).catch((e) => e);
    void call.then(() => (settled = true));
    await vi.advanceTimersByTimeAsync(timeout - 1);
    expect(settled).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(settled).toBe(true);
    expect(await call).toMatchObject({ status: 0, offline: true });
  });
});

describe('answers and the error shape', () => {
  const pdf: Handler = () => new Response('%PDF-1.4', { status: 200, headers: { 'Content-Type': 'application/pdf' } });
  const csv: Handler = () => new Response('a;b\n', { status: 200, headers: { 'Content-Type': 'text/csv; charset=utf-8' } });

  it.each([
    { name: 'PDF', handler: pdf, text: '%PDF-1.4' },
    { name: 'CSV', handler: csv, text: 'a;b\n' },
  ])('returns a $name answer as bytes, not parsed', async ({ handler, text }) => {
    installFetch({ '/api/doc': handler });
    const result = await m.api.api.get('/api/doc');
    // Node's fetch hands back its own Blob class, not jsdom's.
    expect(Object.prototype.toString.call(result)).toBe('[object Blob]');
    await expect((result as Blob).text()).resolves.toBe(text);
  });

  it.each<{ name: string; handler: Handler; message: string | RegExp; status: number; offline?: boolean }>([
    { name: '403 with detail', handler: () => json(403, { detail: 'Accès refusé' }), message: 'Accès refusé', status: 403 },
    { name: '422 with message', handler: () => json(422, { message: 'Nom requis', detail: 'x' }), message: 'Nom requis', status: 422 },
    { name: '409 with error', handler: () => json(409, { error: 'Doublon' }), message: 'Doublon', status: 409 },
    { name: '500 unreadable body', handler: () => new Response('<html>', { status: 500 }), message: 'Une erreur est survenue', status: 500 },
    { name: '404 empty body', handler: () => new Response('', { status: 404 }), message: 'Une erreur est survenue', status: 404 },
    { name: '2xx empty body', handler: () => new Response('', { status: 200 }), message: /JSON/, status: 500 },
    { name: '2xx not JSON', handler: () => new Response('ok', { status: 200 }), message: /JSON/, status: 500 },
    { name: 'network error on a read', handler: networkError, message: 'Connexion indisponible.', status: 0, offline: true },
  ])('$name', async ({ handler, message, status, offline }) => {
    installFetch({ '/api/x': handler });
    const error = (await rejection(m.api.api.get('/api/x'))) as Record<string, unknown>;
    expect(m.api.isApiError(error)).toBe(true);
    expect(error.status).toBe(status);
    if (typeof message === 'string') expect(error.message).toBe(message);
    else expect(error.message).toMatch(message);
    expect(error.offline).toBe(offline);
  });

  it('an answer marks the service reachable; a network error marks it unreachable', async () => {
    installFetch({ '/api/ok': () => json(500, {}), '/api/down': networkError, '/api/health': hang });
    await rejection(m.api.api.get('/api/down'));
    expect(m.monitor.isOffline()).toBe(true);
    m.monitor.markReachable();
    await rejection(m.api.api.get('/api/ok'));
    expect(m.monitor.isOffline()).toBe(false);
  });
});

describe('offline and lost connection', () => {
  it('a read while offline never reaches the network', async () => {
    const f = installFetch({ '/api/x': () => json(200, {}) });
    goOffline();
    expect(await rejection(m.api.api.get('/api/x'))).toEqual({ message: 'Hors-ligne : données indisponibles.', status: 0, offline: true });
    expect(f.calls).toHaveLength(0);
  });

  it.each([
    { name: 'offline', prepare: goOffline, handler: (() => json(200, {})) as Handler, toast: 'Modification enregistrée hors-ligne', sent: 0 },
    { name: 'connection lost', prepare: () => {}, handler: networkError, toast: 'Connexion perdue. Modification enregistrée hors-ligne.', sent: 1 },
    { name: 'timeout', prepare: () => {}, handler: hang, toast: 'Connexion perdue. Modification enregistrée hors-ligne.', sent: 1 },
  ])('queues a change when $name', async ({ prepare, handler, toast, sent }) => {
    const f = installFetch({ 'POST /api/schools/s1/students': handler, '/api/health': hang });
    prepare();
    const call = m.api.api.post('/api/schools/s1/students', { name: 'Awa' }, { offlineResult: { id: 'offline-1', name: 'Awa' }, clientEntityId: 'offline-1' });
    await vi.advanceTimersByTimeAsync(20000);
    await expect(call).resolves.toEqual({ id: 'offline-1', name: 'Awa', __queuedOffline: true });
    expect(f.callsTo('POST /api/schools/s1/students')).toHaveLength(sent);
    const [entry] = await m.queue.queueStore.getAll();
    expect(entry).toMatchObject({
      endpoint: '/api/schools/s1/students',
      method: 'POST',
      body: { name: 'Awa' },
      clientEntityId: 'offline-1',
      status: 'pending',
      retryCount: 0,
      meta: { description: 'Creation - schools/s1/students' },
    });
    if (sent) expect(entry.idempotencyKey).toBe(f.calls[0].headers['x-idempotency-key']);
    expect(recordedToasts).toEqual([{ kind: 'success', text: toast, options: { icon: '📥', duration: 2500 } }]);
  });

  it.each([
    { method: 'POST', label: 'Creation - things/7' },
    { method: 'PUT', label: 'Modification - things/7' },
    { method: 'PATCH', label: 'Modification - things/7' },
    { method: 'DELETE', label: 'Suppression - things/7' },
  ] as const)('labels a queued $method as "$label"', async ({ method, label }) => {
    installFetch();
    goOffline();
    await m.api.request('/api/things/7', method, { data: { a: 1 } });
    const [entry] = await m.queue.queueStore.getAll();
    expect(entry.meta.description).toBe(label);
    expect(entry.body).toEqual(method === 'DELETE' ? undefined : { a: 1 });
  });

  it('uses the given description, and resolves with an empty marked object without offlineResult', async () => {
    installFetch();
    goOffline();
    await expect(m.api.api.patch('/api/x/1', { a: 1 }, { offlineDescription: 'Note de Awa' })).resolves.toEqual({ __queuedOffline: true });
    expect((await m.queue.queueStore.getAll())[0].meta.description).toBe('Note de Awa');
  });

  it.each([
    { name: 'offline', prepare: goOffline, handler: (() => json(200, {})) as Handler, message: 'Envoi de fichier impossible hors-ligne. Réessayez une fois la connexion rétablie.' },
    { name: 'connection lost', prepare: () => {}, handler: networkError, message: "Connexion perdue pendant l'envoi du fichier. Réessayez une fois la connexion rétablie." },
  ])('never queues a file upload ($name)', async ({ prepare, handler, message }) => {
    installFetch({ '/api/upload': handler, '/api/health': hang });
    prepare();
    const error = await rejection(m.api.api.post('/api/upload', new FormData()));
    expect(error).toEqual({ message, status: 0, offline: true });
    expect(recordedToasts).toEqual([{ kind: 'error', text: message, options: undefined }]);
    expect(await m.queue.queueStore.getCount()).toBe(0);
  });

  it('a change with skipOfflineQueue is tried even offline and fails as a lost connection', async () => {
    const f = installFetch({ '/api/login': networkError, '/api/health': hang });
    goOffline();
    const error = await rejection(m.api.api.post('/api/login', { username: 'a' }, { skipOfflineQueue: true }));
    expect(error).toEqual({ message: 'Connexion indisponible.', status: 0, offline: true });
    expect(f.calls).toHaveLength(1);
    expect(await m.queue.queueStore.getCount()).toBe(0);
  });

  it('two changes queued offline are two entries in their order', async () => {
    installFetch();
    goOffline();
    await m.api.api.post('/api/a', { n: 1 });
    vi.advanceTimersByTime(1);
    await m.api.api.post('/api/b', { n: 2 });
    expect((await m.queue.queueStore.getAll()).map((e) => e.endpoint)).toEqual(['/api/a', '/api/b']);
  });

  it('with queueId, a second save merges into the one pending entry', async () => {
    installFetch();
    goOffline();
    const merge = (queued: unknown, next: unknown) => ({
      grades: [...(queued as { grades: unknown[] }).grades, ...(next as { grades: unknown[] }).grades],
    });
    const options = { queueId: 'grades-a1', mergeQueuedBody: merge };
    await m.api.api.post('/api/assessments/a1/grades', { grades: [1] }, options);
    const first = await m.queue.queueStore.get('grades-a1');
    vi.advanceTimersByTime(1000);
    await m.api.api.post('/api/assessments/a1/grades', { grades: [2] }, options);
    const all = await m.queue.queueStore.getAll();
    expect(all).toHaveLength(1);
    expect(all[0]).toMatchObject({ id: 'grades-a1', body: { grades: [1, 2] }, timestamp: first!.timestamp });
    expect(all[0].idempotencyKey).not.toBe(first!.idempotencyKey);
  });
});

describe('401 and token refresh', () => {
  function refreshRoute(newToken: string | null, counter: { n: number }): Handler {
    return (req) => {
      counter.n++;
      expect(req.body).toEqual({ refresh_token: 'refresh-1' });
      expect(req.headers.authorization).toBeUndefined();
      return newToken ? json(200, { token: newToken, refresh_token: 'refresh-2' }) : json(401, { message: 'expiré' });
    };
  }

  it('three requests meeting 401 share one refresh, then each is sent once more with the same key', async () => {
    signIn('old');
    const refreshes = { n: 0 };
    const f = installFetch({
      'POST /api/token/refresh': refreshRoute('new', refreshes),
      '/api/x': (req) => (req.headers.authorization === 'Bearer new' ? json(200, { ok: req.method }) : json(401, {})),
    });
    const results = await Promise.all([m.api.api.get('/api/x'), m.api.api.post('/api/x', {}), m.api.api.patch('/api/x', {})]);
    expect(results).toEqual([{ ok: 'GET' }, { ok: 'POST' }, { ok: 'PATCH' }]);
    expect(refreshes.n).toBe(1);
    const sent = f.calls.filter((c) => c.path === '/api/x');
    expect(sent).toHaveLength(6);
    for (const method of ['POST', 'PATCH']) {
      const keys = sent.filter((c) => c.method === method).map((c) => c.headers['x-idempotency-key']);
      expect(keys).toHaveLength(2);
      expect(keys[0]).toBe(keys[1]);
    }
    // The new tokens land where the old ones were, and in the session store.
    expect(localStorage.getItem('jwt_token')).toBe('new');
    expect(localStorage.getItem('refresh_token')).toBe('refresh-2');
    expect(JSON.parse(localStorage.getItem('auth')!)).toMatchObject({ token: 'new', refresh_token: 'refresh-2' });
    expect(m.session.useSessionStore.getState().user?.token).toBe('new');
    expect(m.page.pageActions.reload).not.toHaveBeenCalled();
  });

  it('refreshed tokens stay in session storage for a session-only user', async () => {
    sessionStorage.setItem('auth', JSON.stringify({ token: 'old', refresh_token: 'refresh-1', roles: [] }));
    sessionStorage.setItem('jwt_token', 'old');
    sessionStorage.setItem('refresh_token', 'refresh-1');
    installFetch({
      'POST /api/token/refresh': refreshRoute('new', { n: 0 }),
      '/api/x': (req) => (req.headers.authorization === 'Bearer new' ? json(200, {}) : json(401, {})),
    });
    await m.api.api.get('/api/x');
    expect(sessionStorage.getItem('jwt_token')).toBe('new');
    expect(localStorage.getItem('jwt_token')).toBeNull();
  });

  it.each([
    { name: 'the refresh is refused', refresh: refreshRoute(null, { n: 0 }), retryAnswer: 200 },
    { name: 'the retried request meets 401 again', refresh: refreshRoute('new', { n: 0 }), retryAnswer: 401 },
  ])('ends the session when $name', async ({ refresh, retryAnswer }) => {
    signIn('old');
    localStorage.setItem('theme', 'kept');
    installFetch({
      'POST /api/token/refresh': refresh,
      '/api/x': (req) => (req.headers.authorization === 'Bearer new' ? json(retryAnswer, {}) : json(401, {})),
    });
    await expect(m.api.api.get('/api/x')).resolves.toBeUndefined();
    expect(m.page.pageActions.reload).toHaveBeenCalledTimes(1);
    for (const key of ['auth', 'jwt_token', 'refresh_token', 'auth_storage']) expect(localStorage.getItem(key)).toBeNull();
    expect(localStorage.getItem('theme')).toBe('kept');
  });

  it('ends the session without any request when no refresh token is stored', async () => {
    localStorage.setItem('jwt_token', 'old');
    const f = installFetch({ '/api/x': () => json(401, {}) });
    await expect(m.api.api.get('/api/x')).resolves.toBeUndefined();
    expect(f.callsTo('POST /api/token/refresh')).toHaveLength(0);
    expect(m.page.pageActions.reload).toHaveBeenCalled();
  });

  it('a 401 on the log-in call is an ordinary error', async () => {
    signIn('old');
    const f = installFetch({ '/api/login': () => json(401, { message: 'Identifiants invalides' }) });
    const error = await rejection(m.api.api.post('/api/login', {}, { skipOfflineQueue: true }));
    expect(error).toEqual({ message: 'Identifiants invalides', status: 401 });
    expect(f.calls).toHaveLength(1);
    expect(m.page.pageActions.reload).not.toHaveBeenCalled();
    expect(localStorage.getItem('jwt_token')).toBe('old');
  });

  it('a change whose token renewal gets no answer is queued, not lost with a logout', async () => {
    signIn('old');
    installFetch({ 'POST /api/token/refresh': networkError, '/api/x': () => json(401, {}), '/api/health': hang });
    await expect(m.api.api.post('/api/x', { a: 1 })).resolves.toEqual({ __queuedOffline: true });
    expect(m.page.pageActions.reload).not.toHaveBeenCalled();
    expect(localStorage.getItem('jwt_token')).toBe('old');
    expect(await m.queue.queueStore.getCount()).toBe(1);
  });

  it('refreshToken answers false without a token in the answer', async () => {
    signIn('old');
    installFetch({ 'POST /api/token/refresh': () => json(200, { nothing: true }) });
    await expect(m.api.refreshToken()).resolves.toBe(false);
    expect(localStorage.getItem('jwt_token')).toBe('old');
  });
});
