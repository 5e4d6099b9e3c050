import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { FAKE_TIMERS, closeAllChannels, freshStorage, installFetch, json, removeAllListeners, setNetwork, signIn } from '@/test/fakes';
import { recordedToasts } from '@/test/toasts';

vi.mock('sonner', () => import('@/test/toasts'));

let rows: typeof import('./offline-rows');
let api: typeof import('@/core/api').api;
let queueStore: typeof import('@/core/offline-queue/store').queueStore;
let queryClient: typeof import('./client').queryClient;

beforeEach(async () => {
  vi.useFakeTimers(FAKE_TIMERS);
  freshStorage();
  setNetwork(true);
  signIn();
  recordedToasts.length = 0;
  vi.resetModules();
  rows = await import('./offline-rows');
  api = (await import('@/core/api')).api;
  queueStore = (await import('@/core/offline-queue/store')).queueStore;
  queryClient = (await import('./client')).queryClient;
});

afterEach(() => {
  removeAllListeners();
  closeAllChannels();
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

type Punishment = { id: string; reason: string; hours?: number };
const KEY = ['punishments', 's1'];
const page = (items: Punishment[]) => ({ items, view: { totalItems: items.length, totalPages: 1 } });

function seedLists() {
  queryClient.setQueryData([...KEY, { page: 1 }], page([{ id: 'p1', reason: 'Retard' }]));
  queryClient.setQueryData([...KEY, { page: 2 }], page([{ id: 'p2', reason: 'Bavardage' }]));
  queryClient.setQueryData([...KEY, 'summary'], { total: 2 });
  queryClient.setQueryData(['punishments', 's2'], page([{ id: 'q1', reason: 'Autre école' }]));
}

const itemsOf = (key: unknown[]) => (queryClient.getQueryData(key) as { items: Punishment[] }).items;

const create = (position?: 'start' | 'end') =>
  rows.createOrQueue(
    (tempId) => ({ id: tempId, reason: 'Absence' }),
    (tempId, row) => api.post('/api/schools/s1/punishments', { reason: row.reason }, { clientEntityId: tempId, offlineResult: row }),
    KEY,
    position,
  );

describe('markers', () => {
  it.each([
    { value: { __offlinePending: true }, pending: true },
    { value: { __offlinePending: 'yes' }, pending: false },
    { value: null, pending: false },
    { value: {}, pending: false },
  ])('isOfflinePending($value) is $pending', ({ value, pending }) => {
    expect(rows.isOfflinePending(value)).toBe(pending);
  });

  it.each([
    { value: { __queuedOffline: true }, queued: true },
    { value: { __queuedOffline: 1 }, queued: false },
    { value: undefined, queued: false },
  ])('isQueuedOffline($value) is $queued', ({ value, queued }) => {
    expect(rows.isQueuedOffline(value)).toBe(queued);
  });
});

describe('createOrQueue', () => {
  it.each([
    { position: undefined, first: true },
    { position: 'end' as const, first: false },
  ])('offline puts the pending row into every list under the key (position $position)', async ({ position, first }) => {
    installFetch();
    seedLists();
    setNetwork(false);
    const { queued, item } = await create(position);
    expect(queued).toBe(true);
    expect(item.id).toMatch(/^offline-[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/);
    const list = itemsOf([...KEY, { page: 1 }]);
    expect(list).toHaveLength(2);
    expect(list[first ? 0 : 1]).toEqual({ ...item, __offlinePending: true });
    expect(itemsOf([...KEY, { page: 2 }])).toHaveLength(2);
    expect(queryClient.getQueryData([...KEY, 'summary'])).toEqual({ total: 2 });
    expect(itemsOf(['punishments', 's2'])).toHaveLength(1);
    expect((queryClient.getQueryData([...KEY, { page: 1 }]) as { view: unknown }).view).toEqual({ totalItems: 1, totalPages: 1 });
    const [entry] = await queueStore.getAll();
    expect(entry).toMatchObject({ clientEntityId: item.id, body: { reason: 'Absence' } });
  });

  it('online invalidates the lists and inserts nothing', async () => {
    installFetch({ 'POST /api/schools/s1/punishments': () => json(201, { id: 'srv-1', reason: 'Absence' }) });
    seedLists();
    const { queued, result } = await create();
    expect(queued).toBe(false);
    expect(result).toEqual({ id: 'srv-1', reason: 'Absence' });
    expect(itemsOf([...KEY, { page: 1 }])).toHaveLength(1);
    expect(queryClient.getQueryState([...KEY, { page: 1 }])?.isInvalidated).toBe(true);
    expect(queryClient.getQueryState(['punishments', 's2'])?.isInvalidated).toBe(false);
  });
});

describe('updateOrQueue', () => {
  it('offline patches the cached row and queues the change', async () => {
    installFetch();
    seedLists();
    setNetwork(false);
    const result = await rows.updateOrQueue('p1', { hours: 2 }, { hours: 2 }, KEY, () => api.patch('/api/punishments/p1', { hours: 2 }));
    expect(result).toEqual({ queued: true, mergedIntoCreate: false });
    expect(itemsOf([...KEY, { page: 1 }])).toEqual([{ id: 'p1', reason: 'Retard', hours: 2, __offlinePending: true }]);
    expect(itemsOf([...KEY, { page: 2 }])).toEqual([{ id: 'p2', reason: 'Bavardage' }]);
  });

  it('online sends, shows the accepted change at once (not as pending) and invalidates', async () => {
    const f = installFetch({ 'PATCH /api/punishments/p1': () => json(200, { id: 'p1' }) });
    seedLists();
    const result = await rows.updateOrQueue('p1', { hours: 2 }, { hours: 2 }, KEY, () => api.patch('/api/punishments/p1', { hours: 2 }));
    expect(result).toEqual({ queued: false, mergedIntoCreate: false });
    expect(f.calls).toHaveLength(1);
    expect(itemsOf([...KEY, { page: 1 }])).toEqual([{ id: 'p1', reason: 'Retard', hours: 2 }]);
    expect(queryClient.getQueryState([...KEY, { page: 1 }])?.isInvalidated).toBe(true);
  });

  it('a row still waiting for its creation is merged into the queued creation, even online', async () => {
    installFetch();
    seedLists();
    setNetwork(false);
    const { item } = await create();
    const [creation] = await queueStore.getAll();
    setNetwork(true);
    const send = vi.fn();
    const result = await rows.updateOrQueue(item.id, { hours: 3 }, { hours: 3 }, KEY, send);
    expect(result).toEqual({ queued: true, mergedIntoCreate: true });
    expect(send).not.toHaveBeenCalled();
    const all = await queueStore.getAll();
    expect(all).toHaveLength(1);
    expect(all[0]).toMatchObject({
      id: creation.id,
      endpoint: creation.endpoint,
      method: 'POST',
      clientEntityId: item.id,
      body: { reason: 'Absence', hours: 3 },
      meta: creation.meta,
      timestamp: creation.timestamp,
    });
    expect(itemsOf([...KEY, { page: 1 }])[0]).toMatchObject({ id: item.id, hours: 3, __offlinePending: true });
  });

  it('a temporary id whose creation is gone drops the row and fails', async () => {
    seedLists();
    const tempId = 'offline-00000000-0000-4000-8000-000000000000';
    rows.updateCachedLists(KEY, (items) => [{ id: tempId, reason: 'x' }, ...items]);
    await expect(rows.updateOrQueue(tempId, {}, {}, KEY, vi.fn())).rejects.toEqual({
      message: "Cet élément n'a jamais été créé : sa mise en file a été supprimée.",
      status: 0,
      offline: true,
    });
    expect(itemsOf([...KEY, { page: 1 }]).map((r) => r.id)).toEqual(['p1']);
  });
});

describe('removeOrQueue', () => {
  it.each([
    { online: false, queued: true, invalidated: false, remaining: [] as string[] },
    { online: true, queued: false, invalidated: true, remaining: ['p1'] },
  ])('online $online: queued $queued', async ({ online, queued, invalidated, remaining }) => {
    installFetch({ 'DELETE /api/punishments/p1': () => json(200, { message: 'Supprimée' }) });
    seedLists();
    setNetwork(online);
    const result = await rows.removeOrQueue('p1', KEY, () => api.delete('/api/punishments/p1'));
    expect(result).toEqual({ queued, cancelledLocally: false });
    expect(itemsOf([...KEY, { page: 1 }]).map((r) => r.id)).toEqual(remaining);
    expect(queryClient.getQueryState([...KEY, { page: 1 }])?.isInvalidated).toBe(invalidated);
  });

  it('offline create, edit twice, delete: one entry made, merged twice, deleted; nothing ever sent', async () => {
    const f = installFetch();
    seedLists();
    setNetwork(false);
    const { item } = await create();
    expect(await queueStore.getCount()).toBe(1);
    await rows.updateOrQueue(item.id, { hours: 1 }, { hours: 1 }, KEY, () => api.patch(`/api/punishments/${item.id}`, {}));
    await rows.updateOrQueue(item.id, { reason: 'Absence injustifiée' }, { reason: 'Absence injustifiée' }, KEY, () =>
      api.patch(`/api/punishments/${item.id}`, {}),
    );
    const [merged] = await queueStore.getAll();
    expect(merged.body).toEqual({ reason: 'Absence injustifiée', hours: 1 });
    expect(itemsOf([...KEY, { page: 1 }])[0]).toMatchObject({ reason: 'Absence injustifiée', hours: 1 });
    setNetwork(true);
    const result = await rows.removeOrQueue(item.id, KEY, () => api.delete(`/api/punishments/${item.id}`));
    expect(result).toEqual({ queued: true, cancelledLocally: true });
    expect(await queueStore.getCount()).toBe(0);
    expect(itemsOf([...KEY, { page: 1 }]).map((r) => r.id)).toEqual(['p1']);
    expect(f.calls).toHaveLength(0);
  });
});
