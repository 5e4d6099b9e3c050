import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import * as idb from 'idb-keyval';
import { FAKE_TIMERS, closeAllChannels, freshStorage, removeAllListeners, settle } from '@/test/fakes';

type Store = typeof import('./store');
let s: Store;
let kv: typeof import('@/core/kv-store');
const get = (key: string) => idb.get(key, kv.kvStore());
const set = (key: string, value: unknown) => idb.set(key, value, kv.kvStore());

async function loadStore(): Promise<Store> {
  vi.resetModules();
  return import('./store');
}

beforeEach(async () => {
  vi.useFakeTimers(FAKE_TIMERS);
  vi.setSystemTime(new Date('2025-03-01T08:00:00Z'));
  freshStorage();
  s = await loadStore();
  kv = await import('@/core/kv-store');
});

afterEach(() => {
  removeAllListeners();
  closeAllChannels();
  vi.useRealTimers();
});

const change = (endpoint: string, extra: Record<string, unknown> = {}) => ({
  endpoint,
  method: 'POST' as const,
  body: { v: endpoint },
  meta: { description: `Creation - ${endpoint}` },
  ...extra,
});

describe('queue store', () => {
  it('enqueue fills id, time, status, count and key', async () => {
    const entry = await s.queueStore.enqueue(change('/api/a'));
    expect(entry).toMatchObject({ status: 'pending', retryCount: 0, timestamp: Date.now(), idempotencyKey: entry.id });
    expect(entry.id).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[0-9a-f]{4}-[0-9a-f]{12}$/);
    const keyed = await s.queueStore.enqueue(change('/api/b', { idempotencyKey: 'given-key' }));
    expect(keyed.idempotencyKey).toBe('given-key');
    expect(await s.queueStore.get(entry.id)).toEqual(entry);
  });

  it('getAll is oldest first, getPending filters by status, getCount counts everything', async () => {
    const a = await s.queueStore.enqueue(change('/api/a'));
    vi.advanceTimersByTime(10);
    const b = await s.queueStore.enqueue(change('/api/b'));
    vi.advanceTimersByTime(10);
    const c = await s.queueStore.enqueue(change('/api/c'));
    // An older entry written later (fixed id) still sorts by its time.
    await s.queueStore.update(c.id, { timestamp: a.timestamp - 1 });
    await s.queueStore.update(a.id, { status: 'failed' });
    await s.queueStore.update(b.id, { status: 'syncing' });
    expect((await s.queueStore.getAll()).map((e) => e.endpoint)).toEqual(['/api/c', '/api/a', '/api/b']);
    expect((await s.queueStore.getPending()).map((e) => e.endpoint)).toEqual(['/api/c', '/api/b']);
    expect((await s.queueStore.getPending(true)).map((e) => e.endpoint)).toEqual(['/api/c', '/api/a', '/api/b']);
    expect(await s.queueStore.getCount()).toBe(3);
  });

  it('upsert keeps the first time and resets the retry data with a fresh key', async () => {
    const first = await s.queueStore.upsert('grades-a1', change('/api/assessments/a1/grades'));
    await s.queueStore.update('grades-a1', { status: 'failed', retryCount: 3, nextAttemptAt: 99, errorMessage: 'x' });
    vi.advanceTimersByTime(5000);
    const second = await s.queueStore.upsert('grades-a1', change('/api/assessments/a1/grades', { body: { v: 2 } }));
    expect(second).toMatchObject({ id: 'grades-a1', timestamp: first.timestamp, status: 'pending', retryCount: 0, body: { v: 2 } });
    expect(second.nextAttemptAt).toBeUndefined();
    expect(second.errorMessage).toBeUndefined();
    expect(second.idempotencyKey).not.toBe(first.idempotencyKey);
    expect(await s.queueStore.getCount()).toBe(1);
  });

  it('update of an absent entry does nothing; remove and clear delete', async () => {
    await expect(s.queueStore.update('nope', { status: 'failed' })).resolves.toBeUndefined();
    expect(await s.queueStore.getCount()).toBe(0);
    const a = await s.queueStore.enqueue(change('/api/a'));
    await s.queueStore.enqueue(change('/api/b'));
    await s.queueStore.remove(a.id);
    expect((await s.queueStore.getAll()).map((e) => e.endpoint)).toEqual(['/api/b']);
    await s.queueStore.clear();
    expect(await s.queueStore.getAll()).toEqual([]);
    expect(await s.queueStore.getCount()).toBe(0);
  });

  it.each([
    { name: 'updateIfKey with the stored key', op: 'update', sameKey: true, stored: 'failed' },
    { name: 'updateIfKey with another key', op: 'update', sameKey: false, stored: 'pending' },
    { name: 'removeIfKey with the stored key', op: 'remove', sameKey: true, stored: null },
    { name: 'removeIfKey with another key', op: 'remove', sameKey: false, stored: 'pending' },
  ])('$name', async ({ op, sameKey, stored }) => {
    const entry = await s.queueStore.enqueue(change('/api/a'));
    const key = sameKey ? entry.idempotencyKey : 'another-key';
    const done =
      op === 'update'
        ? await s.queueStore.updateIfKey(entry.id, key, { status: 'failed' })
        : await s.queueStore.removeIfKey(entry.id, key);
    expect(done).toBe(sameKey);
    expect((await s.queueStore.get(entry.id))?.status ?? null).toBe(stored);
    expect(await s.queueStore.getCount()).toBe(stored === null ? 0 : 1);
  });

  it('findByClientEntityId returns the oldest creation of that temporary id', async () => {
    await s.queueStore.enqueue(change('/api/a', { clientEntityId: 'offline-x' }));
    vi.advanceTimersByTime(1);
    await s.queueStore.enqueue(change('/api/b', { clientEntityId: 'offline-x' }));
    expect((await s.queueStore.findByClientEntityId('offline-x'))?.endpoint).toBe('/api/a');
    expect(await s.queueStore.findByClientEntityId('offline-y')).toBeUndefined();
  });

  it('reads the owner, migrating it from its former key once', async () => {
    await set('norvane-mutation-queue-owner', 'awa@demo.test');
    expect(await s.queueStore.getCount()).toBe(0); // the former key is not an entry
    expect(await s.queueStore.getOwner()).toBe('awa@demo.test');
    expect(await get('norvane-mutation-queue-owner')).toBeUndefined();
    expect(await get('norvane-queue-owner')).toBe('awa@demo.test');
    await s.queueStore.setOwner('ali@demo.test');
    expect(await s.queueStore.getOwner()).toBe('ali@demo.test');
  });

  it('keeps entries beside other keys of the shared store', async () => {
    await set('norvane-query-cache', { buster: 'x' });
    await s.queueStore.enqueue(change('/api/a'));
    expect(await s.queueStore.getCount()).toBe(1);
    await s.queueStore.clear();
    expect(await get('norvane-query-cache')).toEqual({ buster: 'x' });
  });

  it('announces each change once with the window event', async () => {
    const events = vi.fn();
    window.addEventListener(s.QUEUE_CHANGE_EVENT, events);
    const a = await s.queueStore.enqueue(change('/api/a'));
    await s.queueStore.upsert('k', change('/api/k'));
    await s.queueStore.update(a.id, { status: 'failed' });
    await s.queueStore.remove(a.id);
    await s.queueStore.clear();
    expect(events).toHaveBeenCalledTimes(5);
  });
});

describe('several windows', () => {
  it('a change made in another window reaches this one and refreshes its index', async () => {
    const here = s;
    await here.queueStore.enqueue(change('/api/a'));
    expect(await here.queueStore.getCount()).toBe(1);
    const events = vi.fn();
    window.addEventListener(here.QUEUE_CHANGE_EVENT, events);

    const there = await loadStore(); // a second window: its own module state, the same database
    await there.queueStore.enqueue(change('/api/b'));
    await there.queueStore.enqueue(change('/api/c'));
    await vi.waitFor(() => expect(events).toHaveBeenCalled(), { interval: 5, timeout: 2000 });
    await settle();
    expect(await here.queueStore.getCount()).toBe(3);
    expect((await here.queueStore.getAll()).map((e) => e.endpoint)).toEqual(['/api/a', '/api/b', '/api/c']);

    await there.queueStore.clear();
    await vi.waitFor(async () => expect(await here.queueStore.getCount()).toBe(0), { interval: 5, timeout: 2000 });
  });

  it('clear deletes entries that only another window knew of', async () => {
    const there = await loadStore();
    await there.queueStore.enqueue(change('/api/b'));
    await s.queueStore.clear();
    expect(await there.queueStore.getAll()).toEqual([]);
  });
});
