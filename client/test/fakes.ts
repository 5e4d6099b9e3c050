// Fakes shared by the unit tests of the client core: the network flag,
// a scripted fetch, a fresh IndexedDB, toast recording and JWTs.
import { IDBFactory } from 'fake-indexeddb';
import { vi } from 'vitest';

// ---- network flag --------------------------------------------------------

let networkUp = true;
Object.defineProperty(window.navigator, 'onLine', { configurable: true, get: () => networkUp });

/** Sets navigator.onLine; with `announce`, dispatches the window event too. */
export function setNetwork(up: boolean, announce = false): void {
  networkUp = up;
  if (announce) window.dispatchEvent(new Event(up ? 'online' : 'offline'));
}

// ---- storage ---------------------------------------------------------------

export function freshStorage(): void {
  (globalThis as { indexedDB: IDBFactory }).indexedDB = new IDBFactory();
  localStorage.clear();
  sessionStorage.clear();
}

/** Lets IndexedDB (which runs on macrotasks) and promise chains settle. */
export async function settle(rounds = 20): Promise<void> {
  // Node's setImmediate, which the tests never fake (no Node typings here).
  const immediate = (globalThis as unknown as { setImmediate: (fn: () => void) => void }).setImmediate;
  for (let i = 0; i < rounds; i++) await new Promise<void>((resolve) => immediate(resolve));
}

// ---- fetch -----------------------------------------------------------------

export interface FakeRequest {
  url: string;
  path: string;
  method: string;
  headers: Record<string, string>;
  body: unknown;
  rawBody: BodyInit | null | undefined;
  signal?: AbortSignal | null;
}

export type Handler = (req: FakeRequest) => Response | Promise<Response>;

export const json = (status: number, body: unknown, headers: Record<string, string> = {}) =>
  new Response(body === undefined ? '' : JSON.stringify(body), {
    status,
    headers: { 'Content-Type': 'application/json', ...headers },
  });

export const networkError: Handler = () => {
  throw new TypeError('Failed to fetch');
};

/** Never answers; rejects when the request is aborted (timeouts). */
export const hang: Handler = (req) =>
  new Promise<Response>((_, reject) => {
    req.signal?.addEventListener('abort', () => reject(new DOMException('The operation was aborted.', 'AbortError')));
  });

/**
 * A fetch that routes "METHOD /path" (or "/path" for any method) to handlers.
 * Unknown routes answer 404. Every call is recorded.
 */
export function installFetch(routes: Record<string, Handler> = {}) {
  const calls: FakeRequest[] = [];
  const table = { ...routes };
  const fn = vi.fn(async (input: RequestInfo | URL, init: RequestInit = {}) => {
    const url = String(input);
    const parsed = new URL(url, 'http://localhost');
    const headers: Record<string, string> = {};
    new Headers(init.headers).forEach((value, key) => {
      headers[key.toLowerCase()] = value;
    });
    let body: unknown = init.body;
    if (typeof init.body === 'string') {
      try {
        body = JSON.parse(init.body);
      } catch {
        body = init.body;
      }
    }
    const method = (init.method ?? 'GET').toUpperCase();
    const req: FakeRequest = { url, path: parsed.pathname, method, headers, body, rawBody: init.body, signal: init.signal };
    calls.push(req);
    // Like the browser: with the network down, fetch fails before any answer.
    if (!networkUp) throw new TypeError('Failed to fetch');
    const handler = table[`${method} ${parsed.pathname}`] ?? table[parsed.pathname];
    if (!handler) return json(404, { message: 'Introuvable' });
    return handler(req);
  });
  vi.stubGlobal('fetch', fn);
  return {
    calls,
    routes: table,
    callsTo: (methodAndPath: string) => calls.filter((c) => `${c.method} ${c.path}` === methodAndPath),
  };
}

// ---- tokens ------------------------------------------------------------------

function base64Url(text: string): string {
  const bytes = new TextEncoder().encode(text);
  let binary = '';
  for (const byte of bytes) binary += String.fromCharCode(byte);
  return btoa(binary).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

/** An unsigned JWT carrying the given claims (the client never checks signatures). */
export function makeJwt(claims: Record<string, unknown>): string {
  return `${base64Url(JSON.stringify({ alg: 'HS256', typ: 'JWT' }))}.${base64Url(JSON.stringify(claims))}.signature`;
}

/** Stores a signed-in user the way the session does (local storage). */
export function signIn(token = 'access-1', refresh = 'refresh-1', roles: string[] = ['ROLE_DIRECTOR']): void {
  localStorage.setItem('auth', JSON.stringify({ token, refresh_token: refresh, roles }));
  localStorage.setItem('jwt_token', token);
  localStorage.setItem('refresh_token', refresh);
  localStorage.setItem('auth_storage', 'local');
}

/** Timers faked by the tests; IndexedDB keeps its real setImmediate. */
export const FAKE_TIMERS: { toFake: ('setTimeout' | 'clearTimeout' | 'setInterval' | 'clearInterval' | 'Date')[] } = {
  toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval', 'Date'],
};

// ---- listeners -----------------------------------------------------------

type Registration = [EventTarget, string, EventListenerOrEventListenerObject | null, unknown];
const registrations: Registration[] = [];

for (const target of [window, document] as EventTarget[]) {
  const original = target.addEventListener.bind(target);
  target.addEventListener = (type: string, listener: EventListenerOrEventListenerObject | null, options?: unknown) => {
    registrations.push([target, type, listener, options]);
    original(type, listener, options as AddEventListenerOptions);
  };
}

/**
 * Removes every window and document listener added so far. Tests load fresh
 * module instances; without this, the listeners of earlier instances would
 * still react to the events of later tests.
 */
export function removeAllListeners(): void {
  for (const [target, type, listener, options] of registrations.splice(0)) {
    target.removeEventListener(type, listener, options as EventListenerOptions);
  }
}

// ---- broadcast channels --------------------------------------------------

const openChannels: BroadcastChannel[] = [];
const NativeBroadcastChannel = globalThis.BroadcastChannel;
if (NativeBroadcastChannel) {
  class TrackedBroadcastChannel extends NativeBroadcastChannel {
    constructor(name: string) {
      super(name);
      openChannels.push(this);
    }
  }
  globalThis.BroadcastChannel = TrackedBroadcastChannel as typeof BroadcastChannel;
}

/** Closes the channels opened by earlier module instances. */
export function closeAllChannels(): void {
  for (const channel of openChannels.splice(0)) channel.close();
}
