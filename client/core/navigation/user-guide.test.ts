import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFetch, json, networkError, setNetwork, signIn, type Handler } from '@/test/fakes';
import { recordedToasts } from '@/test/toasts';
import { queueStore } from '@/core/offline-queue';
import { pageLoad } from './page-load';
import { guideAddress, openUserGuide } from './user-guide';

vi.mock('sonner', () => import('@/test/toasts'));

interface FakeWindow {
  opener: unknown;
  closed: boolean;
  location: { href: string };
  close: () => void;
}

function fakeWindow(): FakeWindow {
  const win: FakeWindow = {
    opener: window,
    closed: false,
    location: { href: 'about:blank' },
    close: () => {
      win.closed = true;
    },
  };
  return win;
}

let assign: ReturnType<typeof vi.spyOn>;

beforeEach(() => {
  localStorage.clear();
  setNetwork(true);
  signIn('tok');
  recordedToasts.length = 0;
  assign = vi.spyOn(pageLoad, 'assign').mockImplementation(() => undefined);
});

afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

const FAILURE_TOAST = {
  kind: 'error',
  text: 'Documentation indisponible',
  options: expect.objectContaining({ description: "Impossible d'ouvrir le guide d'utilisation." }),
};

describe('user guide', () => {
  it.each<{ case: string; ticket: Handler; blocked: boolean; windowHref: string | null; loadedHere: string | null; fails: boolean }>([
    {
      case: 'ticket loaded in the new window',
      ticket: () => json(200, { url: 'https://docs.example/guide?ticket=abc' }),
      blocked: false,
      windowHref: 'https://docs.example/guide?ticket=abc',
      loadedHere: null,
      fails: false,
    },
    {
      case: 'blocked window: ticket loaded here',
      ticket: () => json(200, { url: 'https://docs.example/guide?ticket=abc' }),
      blocked: true,
      windowHref: null,
      loadedHere: 'https://docs.example/guide?ticket=abc',
      fails: false,
    },
    { case: 'service refuses', ticket: () => json(403, { message: 'Accès refusé' }), blocked: false, windowHref: null, loadedHere: null, fails: true },
    { case: 'no connection', ticket: networkError, blocked: false, windowHref: null, loadedHere: null, fails: true },
    { case: 'answer without url', ticket: () => json(200, {}), blocked: false, windowHref: null, loadedHere: null, fails: true },
    { case: 'script address', ticket: () => json(200, { url: 'javascript:alert(1)' }), blocked: true, windowHref: null, loadedHere: null, fails: true },
  ])('$case', async ({ ticket, blocked, windowHref, loadedHere, fails }) => {
    const f = installFetch({ 'POST /api/docs/ticket': ticket });
    const win = fakeWindow();
    const open = vi.spyOn(window, 'open').mockImplementation(() => (blocked ? null : (win as unknown as Window)));

    await openUserGuide();

    expect(open).toHaveBeenCalledTimes(1);
    expect(f.callsTo('POST /api/docs/ticket')).toHaveLength(1);
    if (!blocked) expect(win.opener).toBeNull();
    if (windowHref) expect(win.location.href).toBe(windowHref);
    if (loadedHere) expect(assign).toHaveBeenCalledWith(loadedHere);
    else expect(assign).not.toHaveBeenCalled();
    expect(win.closed).toBe(fails && !blocked);
    expect(recordedToasts).toEqual(fails ? [expect.objectContaining(FAILURE_TOAST)] : []);
  });

  it('opens the window before asking for the ticket', async () => {
    const steps: string[] = [];
    installFetch({
      'POST /api/docs/ticket': () => {
        steps.push('ticket');
        return json(200, { url: 'https://docs.example/g' });
      },
    });
    vi.spyOn(window, 'open').mockImplementation(() => {
      steps.push('open');
      return fakeWindow() as unknown as Window;
    });
    await openUserGuide();
    expect(steps).toEqual(['open', 'ticket']);
  });

  it('is never queued offline', async () => {
    installFetch({ 'POST /api/docs/ticket': networkError });
    await queueStore.clear();
    setNetwork(false);
    const win = fakeWindow();
    vi.spyOn(window, 'open').mockImplementation(() => win as unknown as Window);
    await openUserGuide();
    expect(win.closed).toBe(true);
    expect(recordedToasts.map((t) => t.text)).toEqual(['Documentation indisponible']);
    expect(await queueStore.getCount()).toBe(0);
  });
});

describe('guide address', () => {
  it.each([
    { url: 'https://docs.example/g?t=1', address: 'https://docs.example/g?t=1' },
    { url: 'http://docs.example/g', address: 'http://docs.example/g' },
    { url: '/docs/guide?t=1', address: `${window.location.origin}/docs/guide?t=1` },
    { url: 'javascript:alert(1)', address: null },
    { url: 'data:text/html,x', address: null },
    { url: '', address: null },
    { url: 42, address: null },
  ])('$url → $address', ({ url, address }) => {
    expect(guideAddress(url)).toBe(address);
  });
});
