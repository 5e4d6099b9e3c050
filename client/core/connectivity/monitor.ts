// Whether the client can reach the service: the network flag of the web view
// combined with what the service answered the last time it was tried.
import { serviceUrl } from '@/core/config';

export type ConnectivityState = 'online' | 'offline';
type Listener = () => void;

export const CONNECTIVITY_EVENT = 'norvane-connectivity-change';
export const HEALTH_PATH = '/api/health';
export const PROBE_TIMEOUT_MS = 5000;
export const RETRY_DELAYS_MS = [2000, 5000, 10000, 20000, 30000] as const;

const hasPage = () => typeof window !== 'undefined' && typeof document !== 'undefined';

function readNetworkFlag(): boolean {
  if (typeof navigator === 'undefined' || typeof navigator.onLine !== 'boolean') return true;
  return navigator.onLine;
}

let networkFlag = readNetworkFlag();
/** true after any answer, false after a failed attempt, null when unknown. */
let serviceReachable: boolean | null = null;
let publishedState: ConnectivityState = computeState(networkFlag);
let retryTimer: ReturnType<typeof setTimeout> | null = null;
let retryCount = 0;
let probeInFlight: Promise<boolean> | null = null;
const listeners = new Set<Listener>();
let installed = false;

function computeState(flag: boolean): ConnectivityState {
  return !flag || serviceReachable === false ? 'offline' : 'online';
}

export function getConnectivityState(): ConnectivityState {
  return computeState(readNetworkFlag());
}

export function isOffline(): boolean {
  return getConnectivityState() === 'offline';
}

function publish(): void {
  const next = computeState(networkFlag);
  if (next === publishedState) return;
  publishedState = next;
  for (const listener of [...listeners]) {
    try {
      listener();
    } catch (error) {
      console.error('Erreur de connectivité :', error);
    }
  }
  if (hasPage()) window.dispatchEvent(new CustomEvent(CONNECTIVITY_EVENT, { detail: next }));
}

function cancelRetry(): void {
  if (retryTimer !== null) clearTimeout(retryTimer);
  retryTimer = null;
  retryCount = 0;
}

function scheduleRetry(): void {
  if (!hasPage() || retryTimer !== null || !networkFlag || serviceReachable !== false) return;
  const delay = RETRY_DELAYS_MS[Math.min(retryCount, RETRY_DELAYS_MS.length - 1)];
  retryCount += 1;
  retryTimer = setTimeout(() => {
    retryTimer = null;
    void probeService().then((ok) => {
      if (!ok) scheduleRetry();
    });
  }, delay);
}

export function markReachable(): void {
  const wasUnreachable = serviceReachable === false;
  serviceReachable = true;
  if (wasUnreachable) cancelRetry();
  publish();
}

export function markUnreachable(): void {
  serviceReachable = false;
  publish();
  scheduleRetry();
}

/** Sends the health request, or joins the one already running. Never throws. */
export function probeService(): Promise<boolean> {
  if (!readNetworkFlag()) return Promise.resolve(false);
  if (probeInFlight) return probeInFlight;
  const run = async (): Promise<boolean> => {
    const controller = new AbortController();
    const timer = setTimeout(() => controller.abort(), PROBE_TIMEOUT_MS);
    try {
      await fetch(serviceUrl(HEALTH_PATH), { method: 'GET', cache: 'no-store', signal: controller.signal });
      markReachable();
      return true;
    } catch {
      markUnreachable();
      return false;
    } finally {
      clearTimeout(timer);
    }
  };
  probeInFlight = run().finally(() => {
    probeInFlight = null;
  });
  return probeInFlight;
}

function onNetworkUp(): void {
  networkFlag = true;
  serviceReachable = null;
  cancelRetry();
  publish();
  void probeService();
}

function onNetworkDown(): void {
  networkFlag = false;
  serviceReachable = null;
  cancelRetry();
  publish();
}

function onVisibilityChange(): void {
  if (document.visibilityState !== 'visible') return;
  networkFlag = readNetworkFlag();
  if (networkFlag && serviceReachable === false) void probeService();
  publish();
}

function install(): void {
  if (installed || !hasPage()) return;
  installed = true;
  window.addEventListener('online', onNetworkUp);
  window.addEventListener('offline', onNetworkDown);
  document.addEventListener('visibilitychange', onVisibilityChange);
}

export function subscribeConnectivity(listener: Listener): () => void {
  install();
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
  };
}
