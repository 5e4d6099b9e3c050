import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { FAKE_TIMERS, freshStorage, hang, removeAllListeners, installFetch, json, networkError, setNetwork, type Handler } from '@/test/fakes';

type Monitor = typeof import('./monitor');
let monitor: Monitor;

async function loadMonitor(): Promise<Monitor> {
  vi.resetModules();
  return import('./monitor');
}

beforeEach(async () => {
  vi.useFakeTimers(FAKE_TIMERS);
  freshStorage();
  setNetwork(true);
  monitor = await loadMonitor();
});

afterEach(() => {
  removeAllListeners();
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

function recordEvents(): string[] {
  const states: string[] = [];
  window.addEventListener(monitor.CONNECTIVITY_EVENT, (e) => states.push((e as CustomEvent).detail));
  return states;
}

describe('state rule', () => {
  it.each([
    { network: true, reachability: 'unknown', state: 'online' },
    { network: true, reachability: 'reachable', state: 'online' },
    { network: true, reachability: 'unreachable', state: 'offline' },
    { network: false, reachability: 'unknown', state: 'offline' },
    { network: false, reachability: 'reachable', state: 'offline' },
  ])('network $network, service $reachability -> $state', async ({ network, reachability, state }) => {
    installFetch({ '/api/health': networkError });
    if (reachability === 'reachable') monitor.markReachable();
    if (reachability === 'unreachable') monitor.markUnreachable();
    setNetwork(network);
    expect(monitor.getConnectivityState()).toBe(state);
    expect(monitor.isOffline()).toBe(state === 'offline');
  });
});

describe('publishing', () => {
  it('announces only real changes: three failures in a row give one event', () => {
    installFetch({ '/api/health': hang });
    const states = recordEvents();
    const listener = vi.fn();
    monitor.subscribeConnectivity(listener);
    monitor.markUnreachable();
    monitor.markUnreachable();
    monitor.markUnreachable();
    expect(states).toEqual(['offline']);
    expect(listener).toHaveBeenCalledTimes(1);
    monitor.markReachable();
    monitor.markReachable();
    expect(states).toEqual(['offline', 'online']);
  });

  it('calls listeners before the window event, and stops after unsubscribe', () => {
    const order: string[] = [];
    const unsubscribe = monitor.subscribeConnectivity(() => order.push('listener'));
    window.addEventListener(monitor.CONNECTIVITY_EVENT, () => order.push('event'));
    monitor.markUnreachable();
    expect(order).toEqual(['listener', 'event']);
    unsubscribe();
    monitor.markReachable();
    expect(order).toEqual(['listener', 'event', 'event']);
  });
});

describe('probe', () => {
  it.each<{ name: string; handler: Handler; reachable: boolean }>([
    { name: 'a 200 answer', handler: () => json(200, { status: 'ok' }), reachable: true },
    { name: 'a 503 answer', handler: () => json(503, {}), reachable: true },
    { name: 'a network error', handler: networkError, reachable: false },
  ])('$name -> reachable $reachable', async ({ handler, reachable }) => {
    const fetchFake = installFetch({ 'GET /api/health': handler });
    await expect(monitor.probeService()).resolves.toBe(reachable);
    expect(monitor.getConnectivityState()).toBe(reachable ? 'online' : 'offline');
    expect(fetchFake.calls[0]).toMatchObject({ method: 'GET', path: '/api/health' });
    expect((fetch as unknown as ReturnType<typeof vi.fn>).mock.calls[0][1]).toMatchObject({ cache: 'no-store' });
  });

  it('fails after 5000 ms when the service hangs', async () => {
    installFetch({ '/api/health': hang });
    let answer: boolean | undefined;
    void monitor.probeService().then((v) => (answer = v));
    await vi.advanceTimersByTimeAsync(4999);
    expect(answer).toBeUndefined();
    await vi.advanceTimersByTimeAsync(1);
    expect(answer).toBe(false);
    expect(monitor.isOffline()).toBe(true);
  });

  it('answers false without a request when the network is down', async () => {
    const fetchFake = installFetch({ '/api/health': () => json(200, {}) });
    setNetwork(false);
    await expect(monitor.probeService()).resolves.toBe(false);
    expect(fetchFake.calls).toHaveLength(0);
  });

  it('is shared by concurrent callers', async () => {
    let release!: () => void;
    const fetchFake = installFetch({
      '/api/health': () => new Promise<Response>((resolve) => (release = () => resolve(json(200, {})))),
    });
    const first = monitor.probeService();
    const second = monitor.probeService();
    expect(second).toBe(first);
    expect(release).toBeTypeOf('function');
    release();
    await vi.advanceTimersByTimeAsync(0);
    await expect(Promise.all([first, second])).resolves.toEqual([true, true]);
    expect(fetchFake.calls).toHaveLength(1);
    // Once done, the next probe sends a new request.
    const third = monitor.probeService();
    expect(third).not.toBe(first);
    expect(fetchFake.calls).toHaveLength(2);
    release();
    await expect(third).resolves.toBe(true);
  });
});

describe('retries while unreachable', () => {
  it('probes after 2, 5, 10, 20 and 30 s, then every 30 s', async () => {
    const fetchFake = installFetch({ '/api/health': networkError });
    monitor.markUnreachable();
    const expected = [2000, 5000, 10000, 20000, 30000, 30000, 30000];
    for (const [i, delay] of expected.entries()) {
      await vi.advanceTimersByTimeAsync(delay - 1);
      expect(fetchFake.calls).toHaveLength(i);
      await vi.advanceTimersByTimeAsync(1);
      expect(fetchFake.calls).toHaveLength(i + 1);
    }
  });

  it('a timed-out probe waits 2000 ms before the next one', async () => {
    const fetchFake = installFetch({ '/api/health': hang });
    void monitor.probeService();
    await vi.advanceTimersByTimeAsync(5000);
    expect(monitor.isOffline()).toBe(true);
    await vi.advanceTimersByTimeAsync(1999);
    expect(fetchFake.calls).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(fetchFake.calls).toHaveLength(2);
  });

  it('stops retrying once the service answers, and restarts from 2 s after the next failure', async () => {
    const fetchFake = installFetch({ '/api/health': networkError });
    monitor.markUnreachable();
    await vi.advanceTimersByTimeAsync(2000 + 5000);
    expect(fetchFake.calls).toHaveLength(2);
    monitor.markReachable();
    expect(monitor.getConnectivityState()).toBe('online');
    await vi.advanceTimersByTimeAsync(60000);
    expect(fetchFake.calls).toHaveLength(2);
    monitor.markUnreachable();
    await vi.advanceTimersByTimeAsync(2000);
    expect(fetchFake.calls).toHaveLength(3);
  });

  it('network down cancels the pending retry; network up probes at once with the count reset', async () => {
    const fetchFake = installFetch({ '/api/health': networkError });
    const states = recordEvents();
    monitor.subscribeConnectivity(() => {});
    monitor.markUnreachable();
    await vi.advanceTimersByTimeAsync(2000 + 5000); // two retries: the next would wait 10 s
    expect(fetchFake.calls).toHaveLength(2);

    setNetwork(false, true);
    await vi.advanceTimersByTimeAsync(60000);
    expect(fetchFake.calls).toHaveLength(2);
    expect(monitor.isOffline()).toBe(true);

    setNetwork(true, true);
    expect(fetchFake.calls).toHaveLength(3); // immediate probe
    await vi.advanceTimersByTimeAsync(0);
    expect(monitor.isOffline()).toBe(true);
    await vi.advanceTimersByTimeAsync(1999);
    expect(fetchFake.calls).toHaveLength(3);
    await vi.advanceTimersByTimeAsync(1);
    expect(fetchFake.calls).toHaveLength(4); // 2 s again: the count restarted
    expect(states).toEqual(['offline', 'online', 'offline']);
  });

  it('network up with a live service goes online and stays there', async () => {
    installFetch({ '/api/health': () => json(200, {}) });
    monitor.subscribeConnectivity(() => {});
    setNetwork(false, true);
    expect(monitor.getConnectivityState()).toBe('offline');
    setNetwork(true, true);
    expect(monitor.getConnectivityState()).toBe('online');
    await vi.advanceTimersByTimeAsync(0);
    expect(monitor.getConnectivityState()).toBe('online');
  });

  it('the page becoming visible probes at once when the service was unreachable', async () => {
    let healthy = false;
    const fetchFake = installFetch({ '/api/health': () => (healthy ? json(200, {}) : networkError({} as never)) });
    monitor.subscribeConnectivity(() => {});
    monitor.markUnreachable();
    healthy = true;
    document.dispatchEvent(new Event('visibilitychange'));
    expect(fetchFake.calls).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(0);
    expect(monitor.getConnectivityState()).toBe('online');
  });
});
