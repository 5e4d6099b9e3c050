// Sending one stored change to the service during a replay.
import { serviceUrl } from '@/core/config';
import { markReachable, markUnreachable } from '@/core/connectivity/monitor';
import { fetchWithTimeout, isNetworkFailure, readJsonOrUndefined } from '@/core/api/http';
import { refreshToken } from '@/core/api/refresh';
import { getAccessToken } from '@/core/session/tokens';
import type { QueueEntry } from './types';

export const REPLAY_TIMEOUT_MS = 20000;
const SERVER_ERROR_STATUSES = new Set([401, 408, 423, 425, 429]);

export class ServerError extends Error {
  constructor(readonly status: number) {
    super('Erreur serveur');
    this.name = 'ServerError';
  }
}

export class ValidationError extends Error {
  constructor(message: string, readonly status: number) {
    super(message);
    this.name = 'ValidationError';
  }
}

export const isServerErrorStatus = (status: number) => status >= 500 || SERVER_ERROR_STATUSES.has(status);

function validationMessage(body: unknown): string {
  if (body && typeof body === 'object') {
    for (const field of ['message', 'detail'] as const) {
      const value = (body as Record<string, unknown>)[field];
      if (typeof value === 'string' && value !== '') return value;
    }
  }
  return 'Erreur de validation';
}

/** Sends the entry; resolves with the answer's JSON (or undefined). */
export async function sendEntry(entry: QueueEntry): Promise<unknown> {
  for (let attempt = 1; ; attempt++) {
    const headers: Record<string, string> = {
      Accept: 'application/ld+json',
      'X-Idempotency-Key': entry.idempotencyKey || entry.id,
    };
    const token = getAccessToken();
    if (token) headers.Authorization = `Bearer ${token}`;
    const hasBody = entry.method !== 'DELETE' && entry.body !== undefined;
    if (hasBody) headers['Content-Type'] = 'application/ld+json';
    let response: Response;
    try {
      response = await fetchWithTimeout(
        serviceUrl(entry.endpoint),
        { method: entry.method, headers, body: hasBody ? JSON.stringify(entry.body) : undefined },
        REPLAY_TIMEOUT_MS,
      );
    } catch (error) {
      if (isNetworkFailure(error)) markUnreachable();
      throw error;
    }
    markReachable();
    if (response.ok) return readJsonOrUndefined(response);
    if (response.status === 401 && attempt === 1 && (await refreshToken())) continue;
    if (isServerErrorStatus(response.status)) throw new ServerError(response.status);
    throw new ValidationError(validationMessage(await readJsonOrUndefined(response)), response.status);
  }
}
