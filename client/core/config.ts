// Build-time and run-time settings of the client.

declare global {
  interface Window {
    /** Set by the desktop shell before the client starts, to point at another service. */
    __NORVANE_CONFIG__?: { serviceBaseUrl?: string };
  }
}

/** Program version, also the buster of the persisted query cache. */
export const APP_VERSION: string = __APP_VERSION__;

function stripTrailingSlash(url: string): string {
  return url.replace(/\/+$/, '');
}

/**
 * The origin of the service, without trailing slash. Empty means the same
 * origin as the page (how the service serves the built client).
 */
export function serviceBaseUrl(): string {
  const runtime = typeof window !== 'undefined' ? window.__NORVANE_CONFIG__?.serviceBaseUrl : undefined;
  if (typeof runtime === 'string') return stripTrailingSlash(runtime.trim());
  const built = import.meta.env.VITE_SERVICE_BASE_URL;
  if (typeof built === 'string' && built.trim() !== '') return stripTrailingSlash(built.trim());
  return '';
}

/** The service's origin as the page reaches it: the configured one, else the page's own. */
export function serviceOrigin(): string {
  return serviceBaseUrl() || (typeof window !== 'undefined' ? window.location.origin : '');
}

/** Full address of a service path; paths starting with "http" are used as they are. */
export function serviceUrl(path: string): string {
  if (path.startsWith('http')) return path;
  return serviceBaseUrl() + path;
}
