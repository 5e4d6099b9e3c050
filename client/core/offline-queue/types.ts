export type QueueStatus = 'pending' | 'syncing' | 'failed';
export type QueueMethod = 'POST' | 'PUT' | 'PATCH' | 'DELETE';

/** A change stored while offline, replayed later in `timestamp` order. */
export interface QueueEntry {
  id: string;
  endpoint: string;
  method: QueueMethod;
  body?: unknown;
  idempotencyKey: string;
  clientEntityId?: string;
  meta: { description: string };
  timestamp: number;
  status: QueueStatus;
  retryCount: number;
  nextAttemptAt?: number;
  errorMessage?: string;
}

/** What a caller gives to enqueue; the store fills the rest. */
export interface NewQueueEntry {
  endpoint: string;
  method: QueueMethod;
  body?: unknown;
  idempotencyKey?: string;
  clientEntityId?: string;
  meta: { description: string };
}

export interface ReplayResult {
  synced: number;
  failed: number;
  deferred: number;
  errors: string[];
}
