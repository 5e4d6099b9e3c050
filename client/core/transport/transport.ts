// The one way a call reaches the service, for a screen's request and for the
// offline queue's replay alike: the bearer token of the moment, one renewal of
// the token on a 401 followed by one more try, and the reachability marking of
// every attempt. What an answer means is left to the caller.
import { serviceUrl } from '@/core/config';
import { markReachable, markUnreachable } from '@/core/connectivity/monitor';
import { getAccessToken } from '@/core/credentials';
import { NetworkFailure, fetchWithTimeout, isNetworkFailure } from './http';
import { refreshTokenOutcome } from './refresh';

export interface TransportCall {
  /** A service path, or a full address. */
  path: string;
  method: string;
  /** The call's own headers; an Authorization header among them replaces the bearer token. */
  headers?: Record<string, string>;
  body?: BodyInit;
  timeoutMs: number;
  /** False for the calls whose 401 is an answer to read, not an expired token (log-in, renewal). */
  renewOn401?: boolean;
}

/**
 * answered: the service answered (any status); unauthorized: a 401 that a renewed token did not
 * lift, or no token could be had; unreachable: no answer came, to the call or to the renewal.
 */
export type Delivery =
  | { outcome: 'answered'; response: Response }
  | { outcome: 'unauthorized'; response: Response }
  | { outcome: 'unreachable'; error: NetworkFailure };

function withToken(headers: Record<string, string> = {}): Record<string, string> {
  const token = getAccessToken();
  if (!token || Object.keys(headers).some((name) => name.toLowerCase() === 'authorization')) return headers;
  return { Authorization: `Bearer ${token}`, ...headers };
}

/** Sends the call; a failure other than a lost connection is thrown as it is. */
export async function deliver(call: TransportCall): Promise<Delivery> {
  const url = serviceUrl(call.path);
  for (let attempt = 1; ; attempt++) {
    let response: Response;
    try {
      response = await fetchWithTimeout(
        url,
        { method: call.method, headers: withToken(call.headers), body: call.body },
        call.timeoutMs,
      );
    } catch (error) {
      if (!isNetworkFailure(error)) throw error;
      markUnreachable();
      return { outcome: 'unreachable', error };
    }
    markReachable();

    if (response.status !== 401 || call.renewOn401 === false) return { outcome: 'answered', response };
    if (attempt > 1) return { outcome: 'unauthorized', response };
    const renewal = await refreshTokenOutcome();
    if (renewal === 'renewed') continue;
    // No answer to the renewal is a connectivity failure, not a refusal.
    if (renewal === 'unreachable')
      return { outcome: 'unreachable', error: new NetworkFailure('token renewal unreachable', false) };
    return { outcome: 'unauthorized', response };
  }
}
