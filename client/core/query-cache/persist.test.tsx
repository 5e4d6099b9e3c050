import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import * as idb from 'idb-keyval';
import { act, render, screen } from '@testing-library/react';
import { useQuery } from '@tanstack/react-query';
import { FAKE_TIMERS, freshStorage, installFetch, json, removeAllListeners, setNetwork, settle } from '@/test/fakes';

let persist: typeof import('./persist');
let cache: typeof import('./index');
let kv: typeof import('@/core/kv-store');
// The page's own store connection (tests replace IndexedDB between cases).
const get = (key: string) => idb.get(key, kv.kvStore());
const set = (key: string, value: unknown) => idb.set(key, value, kv.kvStore());

beforeEach(async () => {
  freshStorage();
  setNetwork(true);
  vi.resetModules();
  persist = await import('./persist');
  cache = await import('./index');
  kv = await import('@/core/kv-store');
});

afterEach(() => {
  removeAllListeners();
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

const HOUR = 60 * 60 * 1000;
const NOW = Date.UTC(2025, 2, 1, 8);

describe('restore rules', () => {
  it.each([
    { name: 'a recent record of this version', record: { buster: '0.2.2', timestamp: NOW - HOUR }, restorable: true },
    { name: 'a record of 23 h 59', record: { buster: '0.2.2', timestamp: NOW - 24 * HOUR + 60000 }, restorable: true },
    { name: 'a record older than 24 h', record: { buster: '0.2.2', timestamp: NOW - 24 * HOUR - 1 }, restorable: false },
    { name: 'another version', record: { buster: '0.2.1', timestamp: NOW - HOUR }, restorable: false },
    { name: 'no timestamp', record: { buster: '0.2.2' }, restorable: false },
    { name: 'no cache state', record: { buster: '0.2.2', timestamp: NOW, clientState: null }, restorable: false },
  ])('$name: restorable $restorable', ({ record, restorable }) => {
    const full = { clientState: { queries: [], mutations: [] }, ...record };
    expect(persist.isRestorable(full, NOW, '0.2.2')).toBe(restorable);
  });

  it('the running version is the package version', () => {
    expect(persist.snapshot(cache.queryClient).buster).toBe('0.2.2');
  });

  it('saves queries with data, restores them with their update time, and discards foreign records', async () => {
    const { queryClient } = cache;
    queryClient.setQueryData(['classrooms', 's1', 'all'], { items: [{ id: 'c1' }] });
    await queryClient.prefetchQuery({ queryKey: ['broken'], queryFn: () => Promise.reject(new Error('x')), retry: false });
    await persist.saveQueryCache(queryClient);
    const record = await get(persist.CACHE_KEY);
    expect(record.clientState.queries.map((q: { queryKey: unknown }) => q.queryKey)).toEqual([['classrooms', 's1', 'all']]);

    // A new page: the record comes back.
    vi.resetModules();
    const next = await import('./index');
    const nextPersist = await import('./persist');
    expect(await nextPersist.restoreQueryCache(next.queryClient)).toBe(true);
    expect(next.queryClient.getQueryData(['classrooms', 's1', 'all'])).toEqual({ items: [{ id: 'c1' }] });
    expect(next.queryClient.getQueryState(['classrooms', 's1', 'all'])?.dataUpdatedAt).toBe(record.clientState.queries[0].state.dataUpdatedAt);
    // Shown at once, but never taken for fresh: a screen that uses it reads it again.
    expect(next.queryClient.getQueryState(['classrooms', 's1', 'all'])?.isInvalidated).toBe(true);

    // Another version's record is deleted instead.
    await set(persist.CACHE_KEY, { ...record, buster: '0.1.0' });
    vi.resetModules();
    const third = await import('./index');
    expect(await (await import('./persist')).restoreQueryCache(third.queryClient)).toBe(false);
    expect(third.queryClient.getQueryData(['classrooms', 's1', 'all'])).toBeUndefined();
    expect(await get(persist.CACHE_KEY)).toBeUndefined();
  });

  it('an unreadable record is deleted', async () => {
    await set(persist.CACHE_KEY, { buster: '0.2.2', timestamp: Date.now(), clientState: { queries: 'garbage' } });
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    expect(await persist.restoreQueryCache(cache.queryClient)).toBe(false);
    expect(await get(persist.CACHE_KEY)).toBeUndefined();
    errors.mockRestore();
  });

  it('clearQueryCache empties memory and the persisted record', async () => {
    cache.queryClient.setQueryData(['notifications'], { items: [] });
    await persist.saveQueryCache(cache.queryClient);
    await cache.clearQueryCache();
    expect(cache.queryClient.getQueryData(['notifications'])).toBeUndefined();
    expect(await get(persist.CACHE_KEY)).toBeUndefined();
  });
});

describe('saving', () => {
  it('coalesces a burst of changes into one write, and flushes when the page is hidden', async () => {
    vi.useFakeTimers(FAKE_TIMERS);
    const writes = vi.spyOn(persist, 'saveQueryCache');
    const stop = persist.subscribeQueryCachePersistence(cache.queryClient);
    for (let i = 0; i < 5; i++) cache.queryClient.setQueryData(['item', i], { i });
    await vi.advanceTimersByTimeAsync(persist.SAVE_DEBOUNCE_MS);
    await settle();
    const record = await get(persist.CACHE_KEY);
    expect(record.clientState.queries).toHaveLength(5);

    cache.queryClient.setQueryData(['item', 9], { i: 9 });
    Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => 'hidden' });
    document.dispatchEvent(new Event('visibilitychange'));
    await settle();
    expect((await get(persist.CACHE_KEY)).clientState.queries).toHaveLength(6);
    Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => 'visible' });

    cache.queryClient.setQueryData(['item', 10], { i: 10 });
    window.dispatchEvent(new Event('pagehide'));
    await settle();
    expect((await get(persist.CACHE_KEY)).clientState.queries).toHaveLength(7);
    stop();
    writes.mockRestore();
  });
});

describe('QueryCacheProvider', () => {
  function Classrooms() {
    const { data, isError } = useQuery({
      queryKey: ['classrooms', 's1', 'all'],
      queryFn: async () => (await import('@/core/api')).api.get('/api/schools/s1/classrooms'),
    });
    if (isError && !data) return <p>erreur</p>;
    return <p>{data ? (data as { items: { name: string }[] }).items.map((c) => c.name).join(',') : 'chargement'}</p>;
  }

  it('shows the last data after a restart offline, without any request', async () => {
    await set(persist.CACHE_KEY, {
      buster: '0.2.2',
      timestamp: Date.now() - HOUR,
      clientState: {
        mutations: [],
        queries: [
          {
            queryKey: ['classrooms', 's1', 'all'],
            queryHash: JSON.stringify(['classrooms', 's1', 'all']),
            state: { data: { items: [{ name: '6e A' }] }, dataUpdatedAt: Date.now() - HOUR, status: 'success', fetchStatus: 'idle', error: null, errorUpdateCount: 0, errorUpdatedAt: 0, fetchFailureCount: 0, fetchFailureReason: null, fetchMeta: null, isInvalidated: false, dataUpdateCount: 1 },
          },
        ],
      },
    });
    const f = installFetch({ '/api/schools/s1/classrooms': () => json(200, { items: [{ name: 'neuf' }] }) });
    setNetwork(false);
    render(
      <cache.QueryCacheProvider>
        <Classrooms />
      </cache.QueryCacheProvider>,
    );
    expect(await screen.findByText('6e A')).toBeInTheDocument();
    await act(() => settle());
    expect(screen.getByText('6e A')).toBeInTheDocument();
    expect(f.calls).toHaveLength(0);
  });

  it('renders nothing of the screens until the restore is done', async () => {
    const { container } = render(
      <cache.QueryCacheProvider>
        <p>écran</p>
      </cache.QueryCacheProvider>,
    );
    expect(container.textContent).toBe('');
    expect(await screen.findByText('écran')).toBeInTheDocument();
  });
});
