import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, render, renderHook, screen } from '@testing-library/react';
import { renderToString } from 'react-dom/server';
import { closeAllChannels, freshStorage, installFetch, removeAllListeners, setNetwork, settle } from '@/test/fakes';

let monitor: typeof import('./monitor');
let Banner: typeof import('./OfflineBanner');
let Notice: typeof import('@/core/query-cache/OfflineDataNotice');
let hooks: typeof import('./useNetworkStatus');
let queue: typeof import('@/core/offline-queue');

beforeEach(async () => {
  freshStorage();
  setNetwork(true);
  vi.resetModules();
  monitor = await import('./monitor');
  Banner = await import('./OfflineBanner');
  Notice = await import('@/core/query-cache/OfflineDataNotice');
  hooks = await import('./useNetworkStatus');
  queue = await import('@/core/offline-queue');
});

afterEach(() => {
  removeAllListeners();
  closeAllChannels();
  vi.unstubAllGlobals();
});

describe('offline notices', () => {
  it.each([
    {
      name: 'OfflineBanner',
      render: () => <Banner.OfflineBanner />,
      text: 'Vous êtes hors-ligne. Les modifications sont enregistrées et seront synchronisées automatiquement.',
    },
    {
      name: 'OfflineDataNotice',
      render: () => <Notice.OfflineDataNotice />,
      text: 'Données enregistrées lors de la dernière connexion. Vos saisies sont conservées et partiront à la synchronisation.',
    },
  ])('$name shows only while offline, following the monitor', ({ render: element, text }) => {
    installFetch();
    const { container } = render(element());
    expect(container).toBeEmptyDOMElement();
    act(() => monitor.markUnreachable());
    expect(screen.getByText(text)).toBeInTheDocument();
    expect(container.querySelector('svg')).not.toBeNull();
    act(() => monitor.markReachable());
    expect(container).toBeEmptyDOMElement();
    act(() => setNetwork(false, true));
    expect(screen.getByText(text)).toBeInTheDocument();
  });

  it('useNetworkStatus reports the state and online without a page', () => {
    const { result } = renderHook(() => hooks.useNetworkStatus());
    expect(result.current).toEqual({ isOnline: true, state: 'online' });
    act(() => setNetwork(false, true));
    expect(result.current).toEqual({ isOnline: false, state: 'offline' });
    function Probe() {
      const { state } = hooks.useNetworkStatus();
      return <span>{state}</span>;
    }
    expect(renderToString(<Probe />)).toContain('online');
  });
});

describe('queue hooks', () => {
  it('useQueueCount follows every change, and useQueueEntries lists them oldest first', async () => {
    const count = renderHook(() => queue.useQueueCount());
    const entries = renderHook(() => queue.useQueueEntries());
    await act(() => settle());
    expect(count.result.current).toBe(0);
    await act(async () => {
      await queue.queueStore.enqueue({ endpoint: '/api/a', method: 'POST', meta: { description: 'a' } });
      await queue.queueStore.enqueue({ endpoint: '/api/b', method: 'POST', meta: { description: 'b' } });
      await settle();
    });
    expect(count.result.current).toBe(2);
    await vi.waitFor(() => expect(entries.result.current.entries.map((e) => e.endpoint)).toEqual(['/api/a', '/api/b']));
    expect(entries.result.current.loading).toBe(false);
    await act(async () => {
      await queue.queueStore.clear();
      await settle();
    });
    expect(count.result.current).toBe(0);
  });
});
