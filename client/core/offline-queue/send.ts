// Sending one stored change to the service during a replay, through the same
// transport as a screen's request; here an answer is sorted into success,
// temporary server error (retried later) and refusal (parked as failed).
import { deliver } from '@/core/transport';
import { readJsonOrUndefined } from '@/core/transport/http';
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

/** Sends the entry; resolves with the answer's JSON (or undefined); a lost connection throws its NetworkFailure. */
export async function sendEntry(entry: QueueEntry): Promise<unknown> {
  const hasBody = entry.method !== 'DELETE' && entry.body !== undefined;
  const headers: Record<string, string> = {
    Accept: 'application/ld+json',
    'X-Idempotency-Key': entry.idempotencyKey || entry.id,
    ...(hasBody ? { 'Content-Type': 'application/ld+json' } : {}),
  };
  const delivery = await deliver({
    path: entry.endpoint,
    method: entry.method,
    headers,
    body: hasBody ? JSON.stringify(entry.body) : undefined,
    timeoutMs: REPLAY_TIMEOUT_MS,
  });
  if (delivery.outcome === 'unreachable') throw delivery.error;
  const { response } = delivery;
  if (response.ok) return readJsonOrUndefined(response);
  if (isServerErrorStatus(response.status)) throw new ServerError(response.status);
  throw new ValidationError(validationMessage(await readJsonOrUndefined(response)), response.status);
}
