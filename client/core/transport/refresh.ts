// Renewal of the access token, shared by every request that meets a 401.
import { serviceUrl } from '@/core/config';
import { markReachable, markUnreachable } from '@/core/connectivity/monitor';
import { getRefreshToken, storeRefreshedTokens } from '@/core/credentials';
import { fetchWithTimeout, readJsonOrUndefined } from './http';

export const REFRESH_PATH = '/api/token/refresh';
export const REFRESH_TIMEOUT_MS = 20000;

/** renewed: new token stored; refused: no way to renew; unreachable: no answer came. */
export type RefreshOutcome = 'renewed' | 'refused' | 'unreachable';

let running: Promise<RefreshOutcome> | null = null;

async function runRefresh(): Promise<RefreshOutcome> {
  const refreshToken = getRefreshToken();
  if (!refreshToken) return 'refused';
  let response: Response;
  try {
    response = await fetchWithTimeout(
      serviceUrl(REFRESH_PATH),
      {
        method: 'POST',
        headers: { 'Content-Type': 'application/json', Accept: 'application/json' },
        body: JSON.stringify({ refresh_token: refreshToken }),
      },
      REFRESH_TIMEOUT_MS,
    );
  } catch {
    markUnreachable();
    return 'unreachable';
  }
  try {
    markReachable();
    if (!response.ok) return 'refused';
    const body = (await readJsonOrUndefined(response)) as { token?: unknown; refresh_token?: unknown } | undefined;
    if (!body || typeof body.token !== 'string' || body.token === '') return 'refused';
    const nextRefresh = typeof body.refresh_token === 'string' && body.refresh_token !== '' ? body.refresh_token : undefined;
    // The session store hears of the updated user record through the credentials.
    storeRefreshedTokens(body.token, nextRefresh);
    return 'renewed';
  } catch {
    return 'refused';
  }
}

/** Renews the access token; concurrent callers share one refresh. */
export function refreshTokenOutcome(): Promise<RefreshOutcome> {
  if (!running) {
    running = runRefresh().finally(() => {
      running = null;
    });
  }
  return running;
}

/** Renews the access token: true when a new token was stored. */
export async function refreshToken(): Promise<boolean> {
  return (await refreshTokenOutcome()) === 'renewed';
}
