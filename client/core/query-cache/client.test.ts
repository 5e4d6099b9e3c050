import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { closeAllChannels, freshStorage, hang, installFetch, json, networkError, removeAllListeners, setNetwork, type Handler } from '@/test/fakes';

let cache: typeof import('./client');
let api: typeof import('@/core/api').api;

beforeEach(async () => {
  freshStorage();
  setNetwork(true);
  vi.resetModules();
  cache = await import('./client');
  api = (await import('@/core/api')).api;
});

afterEach(() => {
  removeAllListeners();
  closeAllChannels();
  vi.unstubAllGlobals();
});

describe('read retries', () => {
  it.each<{ name: string; online: boolean; handler: Handler; requests: number }>([
    { name: 'a 500 online is tried four times', online: true, handler: () => json(500, {}), requests: 4 },
    { name: 'a 404 online is tried four times too', online: true, handler: () => json(404, {}), requests: 4 },
    { name: 'a lost connection is not retried', online: true, handler: networkError, requests: 1 },
    { name: 'offline, no request at all', online: false, handler: () => json(200, {}), requests: 0 },
  ])('$name', async ({ online, handler, requests }) => {
    const f = installFetch({ '/api/classrooms': handler, '/api/health': hang });
    setNetwork(online);
    await expect(
      cache.queryClient.fetchQuery({ queryKey: ['classrooms', 's1'], queryFn: () => api.get('/api/classrooms'), retryDelay: 0 }),
    ).rejects.toHaveProperty('status');
    expect(f.callsTo('GET /api/classrooms')).toHaveLength(requests);
  });
});

describe('settings', () => {
  it.each([
    { key: ['classrooms', 's1', 'all'], staleTime: 5 * 60 * 1000 },
    { key: ['director-dashboard', 's1'], staleTime: 0 },
    { key: ['teacher-dashboard', null], staleTime: 0 },
  ])('$key is fresh for $staleTime ms', ({ key, staleTime }) => {
    const options = cache.queryClient.defaultQueryOptions({ queryKey: key });
    expect(options.staleTime).toBe(staleTime);
    expect(options.gcTime).toBe(24 * 60 * 60 * 1000);
    expect(options.networkMode).toBe('offlineFirst');
  });
});
