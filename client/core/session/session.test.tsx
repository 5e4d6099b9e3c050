import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { QueryClientProvider } from '@tanstack/react-query';
import { act, renderHook } from '@testing-library/react';
import type { ReactNode } from 'react';
import { FAKE_TIMERS, closeAllChannels, freshStorage, installFetch, json, makeJwt, removeAllListeners, setNetwork, settle } from '@/test/fakes';
import { recordedToasts } from '@/test/toasts';

vi.mock('sonner', () => import('@/test/toasts'));

let session: typeof import('./index');
let queueStore: typeof import('@/core/offline-queue/store').queueStore;
let queryClient: typeof import('@/core/query-cache/client').queryClient;

async function load() {
  vi.resetModules();
  session = await import('./index');
  queueStore = (await import('@/core/offline-queue/store')).queueStore;
  queryClient = (await import('@/core/query-cache/client')).queryClient;
}

beforeEach(async () => {
  freshStorage();
  setNetwork(true);
  recordedToasts.length = 0;
  await load();
});

afterEach(() => {
  removeAllListeners();
  closeAllChannels();
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

const stored = (storage: Storage) =>
  Object.fromEntries(['auth', 'jwt_token', 'refresh_token', 'auth_storage'].map((k) => [k, storage.getItem(k)]));

describe('token claims', () => {
  it.each([
    {
      name: 'names with accents and roles',
      token: makeJwt({ roles: ['ROLE_TEACHER'], firstname: 'Adélaïde', lastname: 'Hounkpè', email: 'a@demo.test' }),
      claims: { roles: ['ROLE_TEACHER'], firstname: 'Adélaïde', lastname: 'Hounkpè', email: 'a@demo.test' },
    },
    { name: 'no roles claim', token: makeJwt({ email: 'x@y.z' }), claims: { roles: [], email: 'x@y.z' } },
    // This payload needs "-" in URL-safe base64 ("+" in the standard form) and has its padding cut.
    { name: 'URL-safe characters', token: makeJwt({ roles: [], lastname: '?>~~~' }), claims: { roles: [], lastname: '?>~~~' } },
    { name: 'a payload that is not JSON', token: 'a.bm90IGpzb24.c', claims: { roles: [] } },
    { name: 'no payload part', token: 'abc', claims: { roles: [] } },
    { name: 'no token', token: null, claims: { roles: [] } },
  ])('$name', ({ token, claims }) => {
    expect(session.decodeTokenClaims(token)).toEqual(expect.objectContaining(claims));
  });
});

describe('storing the user', () => {
  const user = { token: 't1', refresh_token: 'r1', roles: ['ROLE_DIRECTOR'] };

  it.each([
    { name: 'remember true', before: null, remember: true, where: 'local', mode: 'local' },
    { name: 'remember false', before: null, remember: false, where: 'session', mode: 'session' },
    { name: 'remember not given, mode "session"', before: 'session', remember: undefined, where: 'session', mode: 'session' },
    { name: 'remember not given, no mode', before: null, remember: undefined, where: 'local', mode: null },
  ])('$name', ({ before, remember, where, mode }) => {
    if (before) localStorage.setItem('auth_storage', before);
    session.useSessionStore.getState().setUser(user, remember);
    const target = where === 'local' ? localStorage : sessionStorage;
    const other = where === 'local' ? sessionStorage : localStorage;
    expect(JSON.parse(target.getItem('auth')!)).toEqual(user);
    expect(target.getItem('jwt_token')).toBe('t1');
    expect(target.getItem('refresh_token')).toBe('r1');
    expect(other.getItem('auth')).toBeNull();
    expect(localStorage.getItem('auth_storage')).toBe(mode);
    expect(session.useSessionStore.getState().user).toEqual(user);
  });

  it('a remembered log-in after a session-only one moves the keys to local storage', () => {
    session.useSessionStore.getState().setUser(user, false);
    session.useSessionStore.getState().setUser({ ...user, token: 't2' }, true);
    expect(stored(sessionStorage)).toEqual({ auth: null, jwt_token: null, refresh_token: null, auth_storage: null });
    expect(stored(localStorage)).toMatchObject({ jwt_token: 't2', auth_storage: 'local' });
  });

  it('no user removes the keys from both storages', () => {
    session.useSessionStore.getState().setUser(user, true);
    sessionStorage.setItem('jwt_token', 'stale');
    session.useSessionStore.getState().setUser(null);
    expect(stored(localStorage)).toEqual({ auth: null, jwt_token: null, refresh_token: null, auth_storage: null });
    expect(stored(sessionStorage)).toMatchObject({ jwt_token: null });
    expect(session.useSessionStore.getState().user).toBeNull();
  });

  it.each([
    { name: 'local first', local: { token: 'L', roles: [] }, sess: { token: 'S', roles: [] }, token: 'L' },
    { name: 'session when local is unreadable', local: '{oops', sess: { token: 'S', roles: [] }, token: 'S' },
    { name: 'a record without token is ignored', local: { roles: [] }, sess: null, token: null },
  ])('restores at start: $name', async ({ local, sess, token }) => {
    if (local) localStorage.setItem('auth', typeof local === 'string' ? local : JSON.stringify(local));
    if (sess) sessionStorage.setItem('auth', JSON.stringify(sess));
    await load();
    expect(session.useSessionStore.getState().user?.token ?? null).toBe(token);
  });
});

describe('log-in', () => {
  const token = makeJwt({ roles: ['ROLE_TEACHER'], firstname: 'Koffi', lastname: 'Agbo', email: 'koffi@demo.test' });

  function loginRoute(answer: Record<string, unknown>) {
    return installFetch({ 'POST /api/login': () => json(200, answer) });
  }

  async function queueTwo() {
    for (const n of [1, 2]) {
      await queueStore.enqueue({ endpoint: `/api/x/${n}`, method: 'PATCH', meta: { description: 'x' } });
    }
  }

  it('posts JSON credentials, completes roles and names from the token, and stores the session', async () => {
    const f = loginRoute({ token, refresh_token: 'r1' });
    const answer = await session.login('koffi@demo.test', 'secret1', true);
    expect(answer.roles).toEqual(['ROLE_TEACHER']);
    expect(f.calls[0].body).toEqual({ username: 'koffi@demo.test', password: 'secret1' });
    expect(f.calls[0].headers).toMatchObject({ 'content-type': 'application/json', accept: 'application/json' });
    expect(session.useSessionStore.getState().user).toEqual({
      token,
      refresh_token: 'r1',
      roles: ['ROLE_TEACHER'],
      firstname: 'Koffi',
      lastname: 'Agbo',
      email: 'koffi@demo.test',
    });
    expect(localStorage.getItem('auth_storage')).toBe('local');
    expect(await queueStore.getOwner()).toBe('koffi@demo.test');
  });

  it('prefers the answer over the claims, and keeps the session only for the window by default', async () => {
    loginRoute({ token, roles: ['ROLE_DIRECTOR'], user: { firstname: 'K', lastname: 'A', email: 'k@demo.test' } });
    await session.login('1234567890', 'secret1');
    expect(session.useSessionStore.getState().user).toMatchObject({ roles: ['ROLE_DIRECTOR'], firstname: 'K', email: 'k@demo.test' });
    expect(sessionStorage.getItem('jwt_token')).toBe(token);
    expect(localStorage.getItem('jwt_token')).toBeNull();
  });

  it('empties the query cache of the previous user', async () => {
    loginRoute({ token });
    queryClient.setQueryData(['notifications'], { items: [{ id: 'n1' }] });
    await session.login('koffi@demo.test', 'secret1');
    expect(queryClient.getQueryData(['notifications'])).toBeUndefined();
  });

  it.each([
    { name: 'another user with two entries', owner: 'ami@demo.test', entries: 2, kept: 0, toast: "2 modifications hors-ligne d'un autre compte ont ete supprimees." },
    { name: 'another user with one entry', owner: 'ami@demo.test', entries: 1, kept: 0, toast: "1 modification hors-ligne d'un autre compte a ete supprimee." },
    { name: 'another user with an empty queue', owner: 'ami@demo.test', entries: 0, kept: 0, toast: null },
    { name: 'the same user', owner: 'koffi@demo.test', entries: 2, kept: 2, toast: null },
    { name: 'the same user, other case', owner: 'Koffi@Demo.test', entries: 2, kept: 2, toast: null },
    { name: 'no owner yet', owner: null, entries: 2, kept: 2, toast: null },
  ])('queue owner check: $name', async ({ owner, entries, kept, toast }) => {
    loginRoute({ token });
    if (owner) await queueStore.setOwner(owner);
    if (entries >= 1) await queueStore.enqueue({ endpoint: '/api/x/1', method: 'PATCH', meta: { description: 'x' } });
    if (entries >= 2) await queueStore.enqueue({ endpoint: '/api/x/2', method: 'PATCH', meta: { description: 'x' } });
    await session.login('koffi@demo.test', 'secret1');
    expect(await queueStore.getCount()).toBe(kept);
    expect(recordedToasts).toEqual(toast ? [{ kind: 'error', text: toast, options: { duration: 6000 } }] : []);
    expect(await queueStore.getOwner()).toBe('koffi@demo.test');
  });

  it('the owner falls back to the typed identifier when no e-mail is known', async () => {
    loginRoute({ token: makeJwt({ roles: ['ROLE_CASHIER'] }) });
    await session.login('1234567890', 'secret1');
    expect(await queueStore.getOwner()).toBe('1234567890');
  });

  it.each([
    { name: 'wrong password', handler: () => json(401, { message: 'Identifiants invalides' }) },
    { name: 'no token in the answer', handler: () => json(200, { message: 'ok' }) },
  ])('a failed log-in ($name) rejects and stores nothing', async ({ handler }) => {
    installFetch({ 'POST /api/login': handler });
    await queueTwo();
    await queueStore.setOwner('ami@demo.test');
    await expect(session.login('koffi@demo.test', 'secret1')).rejects.toHaveProperty('message');
    expect(session.useSessionStore.getState().user).toBeNull();
    expect(await queueStore.getCount()).toBe(2);
  });

  it('offline, the log-in is never queued', async () => {
    installFetch({ 'POST /api/login': () => json(200, { token }) });
    setNetwork(false);
    await expect(session.login('koffi@demo.test', 'secret1')).rejects.toMatchObject({ status: 0, offline: true });
    expect(await queueStore.getCount()).toBe(0);
  });

  it('resetSession always remembers, and leaves the owner alone without an e-mail', async () => {
    installFetch();
    await queueStore.setOwner('ami@demo.test');
    await queueTwo();
    await session.resetSession({ token: makeJwt({ roles: ['ROLE_DEAN'] }), refresh_token: 'r9' });
    expect(localStorage.getItem('auth_storage')).toBe('local');
    expect(localStorage.getItem('refresh_token')).toBe('r9');
    expect(session.useSessionStore.getState().user?.roles).toEqual(['ROLE_DEAN']);
    expect(await queueStore.getOwner()).toBe('ami@demo.test');
    expect(await queueStore.getCount()).toBe(2);
  });

  it('log-out clears the session and the cache but keeps the queue and its owner', async () => {
    loginRoute({ token, refresh_token: 'r1' });
    await session.login('koffi@demo.test', 'secret1', true);
    await queueTwo();
    queryClient.setQueryData(['notifications'], { items: [] });
    await session.logout();
    expect(stored(localStorage)).toEqual({ auth: null, jwt_token: null, refresh_token: null, auth_storage: null });
    expect(queryClient.getQueryData(['notifications'])).toBeUndefined();
    expect(await queueStore.getCount()).toBe(2);
    expect(await queueStore.getOwner()).toBe('koffi@demo.test');
  });
});

describe('password calls', () => {
  it.each([
    { call: () => session.requestPasswordReset('a@b.cd'), path: '/api/password/forgot', body: { identifier: 'a@b.cd' } },
    { call: () => session.resetPassword('tok123', 'nouveau-mdp'), path: '/api/password/reset', body: { token: 'tok123', password: 'nouveau-mdp' } },
    { call: () => session.changePassword('ancien', 'nouveau-mdp'), path: '/api/user/change-password', body: { currentPassword: 'ancien', newPassword: 'nouveau-mdp' } },
  ])('$path sends JSON and is never queued', async ({ call, path, body }) => {
    const f = installFetch({ [`POST ${path}`]: () => json(200, { message: 'ok' }) });
    await call();
    expect(f.calls[0].body).toEqual(body);
    expect(f.calls[0].headers).toMatchObject({ 'content-type': 'application/json', accept: 'application/json' });
    setNetwork(false);
    await expect(call()).rejects.toMatchObject({ offline: true });
    expect(await queueStore.getCount()).toBe(0);
  });
});

describe('roles kept in step', () => {
  const director = { token: 't', roles: ['ROLE_DIRECTOR'] };

  it.each([
    { roles: ['ROLE_DIRECTOR'], changed: false },
    { roles: ['ROLE_TEACHER', 'ROLE_DIRECTOR'], changed: true },
    { roles: [], changed: true },
  ])('syncRoles($roles) changed $changed, keeping the storage mode', ({ roles, changed }) => {
    session.useSessionStore.getState().setUser(director, false);
    expect(session.syncRoles(roles)).toBe(changed);
    expect(session.useSessionStore.getState().user?.roles).toEqual(changed ? roles : ['ROLE_DIRECTOR']);
    expect(JSON.parse(sessionStorage.getItem('auth')!).roles).toEqual(changed ? roles : ['ROLE_DIRECTOR']);
    expect(localStorage.getItem('auth')).toBeNull();
  });

  it('the same roles in another order change nothing', () => {
    session.useSessionStore.getState().setUser({ token: 't', roles: ['ROLE_A', 'ROLE_B'] }, true);
    expect(session.syncRoles(['ROLE_B', 'ROLE_A'])).toBe(false);
  });

  it('checks every 60 s while online, toasting once per new role set', async () => {
    vi.useFakeTimers(FAKE_TIMERS);
    session.useSessionStore.getState().setUser(director, true);
    let serviceRoles = ['ROLE_DIRECTOR'];
    const f = installFetch({ 'GET /api/me/roles': () => json(200, { roles: serviceRoles }) });
    const wrapper = ({ children }: { children: ReactNode }) => <QueryClientProvider client={queryClient}>{children}</QueryClientProvider>;
    const { unmount } = renderHook(() => session.useRoleCheck(), { wrapper });
    const tick = async (ms: number) => {
      await act(async () => {
        await vi.advanceTimersByTimeAsync(ms);
        await settle(3);
      });
    };
    await tick(0);
    expect(f.callsTo('GET /api/me/roles')).toHaveLength(1);
    expect(recordedToasts).toHaveLength(0);

    serviceRoles = ['ROLE_DIRECTOR', 'ROLE_TEACHER'];
    await tick(60000);
    expect(f.callsTo('GET /api/me/roles')).toHaveLength(2);
    await vi.waitFor(() => expect(session.useSessionStore.getState().user?.roles).toEqual(['ROLE_DIRECTOR', 'ROLE_TEACHER']));
    expect(recordedToasts).toEqual([
      { kind: 'default', text: 'Vos rôles ont été modifiés : votre espace a été mis à jour.', options: { icon: '🔑', duration: 6000 } },
    ]);

    // Back and forth: the second time the same set is not announced again.
    serviceRoles = ['ROLE_DIRECTOR'];
    await tick(60000);
    await vi.waitFor(() => expect(session.useSessionStore.getState().user?.roles).toEqual(['ROLE_DIRECTOR']));
    serviceRoles = ['ROLE_DIRECTOR', 'ROLE_TEACHER'];
    await tick(60000);
    await vi.waitFor(() => expect(session.useSessionStore.getState().user?.roles).toEqual(['ROLE_DIRECTOR', 'ROLE_TEACHER']));
    expect(recordedToasts).toHaveLength(2);

    // Offline: no check.
    const before = f.callsTo('GET /api/me/roles').length;
    setNetwork(false, true);
    await tick(180000);
    expect(f.callsTo('GET /api/me/roles')).toHaveLength(before);
    unmount();
  });
});
