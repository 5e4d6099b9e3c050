import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { FAKE_TIMERS, freshStorage, installFetch, json, setNetwork, signIn } from '@/test/fakes';
import {
  downloadFile,
  fetchFile,
  fileSlug,
  OBJECT_URL_LIFETIME_MS,
  openFileInNewWindow,
  withQuery,
  FILE_MESSAGES,
} from './files';

vi.mock('sonner', () => import('@/test/toasts'));

const pdf = () =>
  new Response('%PDF-1.7 body', {
    status: 200,
    headers: { 'Content-Type': 'application/pdf' },
  });

let created: string[];
let revoked: string[];
let clicked: Array<{ href: string; download: string }>;

beforeEach(() => {
  vi.useFakeTimers(FAKE_TIMERS);
  freshStorage();
  setNetwork(true);
  signIn('tok-F');
  created = [];
  revoked = [];
  clicked = [];
  let n = 0;
  URL.createObjectURL = vi.fn(() => {
    const url = `blob:test/${++n}`;
    created.push(url);
    return url;
  });
  URL.revokeObjectURL = vi.fn((url: string) => {
    revoked.push(url);
  });
  vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (this: HTMLAnchorElement) {
    clicked.push({ href: this.href, download: this.download });
  });
});

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe('fileSlug', () => {
  it.each([
    ['6e A  Bilingue', 'classe', '6e-a-bilingue'],
    ['Tle D', 'classe', 'tle-d'],
    ['  CM2\tB ', 'classe', 'cm2-b'],
    ['', 'classe', 'classe'],
    [null, 'ecole', 'ecole'],
    ['   ', 'ecole', 'ecole'],
    ['Collège Les Palmiers', 'ecole', 'collège-les-palmiers'],
    ['../4e/B', 'classe', '..4eb'],
    ['A:B*C?', 'classe', 'abc'],
  ])('%j → %s', (name, fallback, expected) => {
    expect(fileSlug(name, fallback)).toBe(expected);
  });
});

describe('withQuery', () => {
  it.each([
    [{}, '/api/x'],
    [{ classroomId: 'c1', yearId: undefined }, '/api/x?classroomId=c1'],
    [{ classroomId: 'c 1&2', yearId: '', page: 2, other: null }, '/api/x?classroomId=c+1%262&page=2'],
  ])('%j', (query, expected) => {
    expect(withQuery('/api/x', query)).toBe(expected);
  });
});

describe('fetchFile', () => {
  it('asks with the token and the requested type, and returns the body as a blob', async () => {
    const f = installFetch({ 'GET /api/report': pdf });
    const blob = await fetchFile({ path: '/api/report', query: { classroomId: 'c1' }, accept: 'application/pdf' });
    expect(blob.type).toBe('application/pdf');
    expect(await blob.text()).toBe('%PDF-1.7 body');
    expect(f.calls[0].headers).toMatchObject({ authorization: 'Bearer tok-F', accept: 'application/pdf' });
    expect(f.calls[0].url).toContain('/api/report?classroomId=c1');
  });

  it.each([
    { name: 'a refusal', handler: () => json(403, { message: 'Accès refusé' }), message: 'Accès refusé', status: 403 },
    { name: 'a JSON answer', handler: () => json(200, { items: [] }), message: FILE_MESSAGES.unexpected, status: 0 },
  ])('rejects with the API error on $name', async ({ handler, message, status }) => {
    installFetch({ 'GET /api/report': handler });
    await expect(fetchFile({ path: '/api/report', accept: 'application/pdf' })).rejects.toMatchObject({ message, status });
  });
});

describe('downloadFile', () => {
  it('saves under the given name and releases the link after a minute', async () => {
    installFetch({ 'GET /api/report': pdf });
    await downloadFile({ path: '/api/report', accept: 'application/pdf' }, 'liste-eleves-6e-a.pdf');
    expect(clicked).toEqual([{ href: 'blob:test/1', download: 'liste-eleves-6e-a.pdf' }]);
    expect(document.querySelectorAll('a[download]')).toHaveLength(0);
    vi.advanceTimersByTime(OBJECT_URL_LIFETIME_MS - 1);
    expect(revoked).toEqual([]);
    vi.advanceTimersByTime(1);
    expect(revoked).toEqual(['blob:test/1']);
  });

  it('makes no link when the file could not be fetched', async () => {
    installFetch({ 'GET /api/report': () => json(500, { message: 'Panne' }) });
    await expect(downloadFile({ path: '/api/report', accept: 'text/csv' }, 'x.csv')).rejects.toMatchObject({ message: 'Panne' });
    expect(created).toEqual([]);
    expect(clicked).toEqual([]);
  });
});

describe('openFileInNewWindow', () => {
  function fakeWindow() {
    return { closed: false, close: vi.fn(), location: { href: 'about:blank' } };
  }

  it('opens the window before the file arrives, then points it at the file', async () => {
    const win = fakeWindow();
    const open = vi.spyOn(window, 'open').mockReturnValue(win as unknown as Window);
    let answer!: () => void;
    installFetch({ 'GET /api/receipt': () => new Promise<Response>((resolve) => (answer = () => resolve(pdf()))) });
    const done = openFileInNewWindow({ path: '/api/receipt', accept: 'application/pdf' }, 'recu.pdf');
    // Still inside the click: the window is already there.
    expect(open).toHaveBeenCalledWith('', '_blank');
    await vi.waitFor(() => expect(answer).toBeTypeOf('function'));
    answer();
    await done;
    expect(win.location.href).toBe('blob:test/1');
    expect(clicked).toEqual([]);
    vi.advanceTimersByTime(OBJECT_URL_LIFETIME_MS);
    expect(revoked).toEqual(['blob:test/1']);
  });

  it('closes the window and rejects when the file cannot be fetched', async () => {
    const win = fakeWindow();
    vi.spyOn(window, 'open').mockReturnValue(win as unknown as Window);
    installFetch({ 'GET /api/receipt': () => json(409, { message: "Ce paiement n'a pas de reçu" }) });
    await expect(openFileInNewWindow({ path: '/api/receipt', accept: 'application/pdf' }, 'recu.pdf')).rejects.toMatchObject({
      status: 409,
    });
    expect(win.close).toHaveBeenCalled();
    expect(created).toEqual([]);
  });

  it('saves the file when no window may be opened', async () => {
    vi.spyOn(window, 'open').mockReturnValue(null);
    installFetch({ 'GET /api/receipt': pdf });
    await openFileInNewWindow({ path: '/api/receipt', accept: 'application/pdf' }, 'recu.pdf');
    expect(clicked).toEqual([{ href: 'blob:test/1', download: 'recu.pdf' }]);
  });
});
