// Replay of the offline queue: oldest first, temporary ids swapped for the
// service's ids, server errors backed off, refusals parked as failed.
import { isOffline } from '@/core/connectivity/monitor';
import { getAccessToken } from '@/core/credentials';
import { containsTempId, findTempIds, replaceTempIds, serverIdOf } from './rewrite';
import { ServerError, ValidationError, sendEntry } from './send';
import { queueStore } from './store';
import type { QueueEntry, ReplayResult } from './types';

export const SERVER_ERROR_DELAYS_MS = [5000, 15000, 45000, 120000, 300000] as const;
export const MAX_SERVER_ERROR_ATTEMPTS = 5;
export const SYNC_LOCK_NAME = 'norvane-offline-sync';
export const PARENT_MISSING_MESSAGE = "L'élément auquel cette modification se rattache n'a jamais été créé.";

const emptyResult = (): ReplayResult => ({ synced: 0, failed: 0, deferred: 0, errors: [] });

export function serverErrorDelay(attempts: number): number {
  const index = Math.min(Math.max(attempts - 1, 0), SERVER_ERROR_DELAYS_MS.length - 1);
  return SERVER_ERROR_DELAYS_MS[index];
}

let running = false;

type SyncedListener = () => void;
const syncedListeners = new Set<SyncedListener>();

/** Calls `listener` after each replay that synced at least one change (the query cache refreshes then). */
export function onChangesSynced(listener: SyncedListener): () => void {
  syncedListeners.add(listener);
  return () => syncedListeners.delete(listener);
}

/** Runs `work` holding the cross-window lock when it is free; null when it is held elsewhere. */
async function withSyncLock<T>(work: () => Promise<T>): Promise<T | null> {
  const locks = typeof navigator !== 'undefined' ? navigator.locks : undefined;
  if (!locks?.request) return work();
  return locks.request(SYNC_LOCK_NAME, { ifAvailable: true }, async (lock) => (lock ? work() : null));
}

/** Replays the queue; `includeFailed` also sends failed entries and ignores back-off. */
export async function syncQueue(includeFailed = false): Promise<ReplayResult> {
  if (isOffline() || !getAccessToken()) return emptyResult();
  if (running) return emptyResult();
  running = true;
  try {
    return (await withSyncLock(() => replay(includeFailed))) ?? emptyResult();
  } finally {
    running = false;
  }
}

/** Rewrites every stored entry that still holds the temporary id. */
async function rewriteStoredEntries(tempId: string, realId: string): Promise<void> {
  const map = new Map([[tempId, realId]]);
  for (const entry of await queueStore.getAll()) {
    if (containsTempId(entry.endpoint, tempId) || containsTempId(entry.body, tempId)) {
      await queueStore.update(entry.id, {
        endpoint: replaceTempIds(entry.endpoint, map),
        body: replaceTempIds(entry.body, map),
      });
    }
  }
}

/** The state of one replay run, shared by its steps. */
interface Run {
  includeFailed: boolean;
  now: number;
  result: ReplayResult;
  /** Endpoints behind a change that waits: later changes to them wait too, to keep their order. */
  blockedEndpoints: Set<string>;
  /** Temporary ids whose creation has not been replayed yet. */
  blockedTempIds: Set<string>;
  /** Temporary ids that a pending entry of this run creates. */
  toCreate: Set<string>;
  /** Temporary id → the service's id, for the creations replayed in this run. */
  idMap: Map<string, string>;
}

/** Per entry: skip it, or send it and record the outcome; "stop" ends the run (connection lost). */
type Step = 'next' | 'stop';

async function replay(includeFailed: boolean): Promise<ReplayResult> {
  const entries = await queueStore.getPending(includeFailed);
  const run: Run = {
    includeFailed,
    now: Date.now(),
    result: emptyResult(),
    blockedEndpoints: new Set(),
    blockedTempIds: new Set(),
    toCreate: new Set(entries.map((e) => e.clientEntityId).filter((id): id is string => !!id)),
    idMap: new Map(),
  };
  if (entries.length === 0) return run.result;
  await resetInterrupted(entries);
  for (const entry of entries) {
    if ((await replayEntry(run, entry)) === 'stop') break;
  }
  if (run.result.synced > 0) for (const listener of syncedListeners) listener();
  return run.result;
}

/** Entries left "syncing" by a run that was cut short are pending again. */
async function resetInterrupted(entries: QueueEntry[]): Promise<void> {
  for (const entry of entries) {
    if (entry.status === 'syncing') {
      entry.status = 'pending';
      await queueStore.update(entry.id, { status: 'pending' });
    }
  }
}

async function replayEntry(run: Run, entry: QueueEntry): Promise<Step> {
  const endpoint = replaceTempIds(entry.endpoint, run.idMap);
  if (mustWait(run, entry, endpoint)) {
    run.result.deferred++;
    return 'next';
  }
  const body = replaceTempIds(entry.body, run.idMap);
  if (!(await parentsResolved(run, entry, endpoint, body))) return 'next';

  // Claim the version read at the start of the run; one rewritten or
  // removed since (fixed id, queue screen) waits for the next run.
  const sending: QueueEntry = { ...entry, endpoint, body, status: 'syncing' };
  if (!(await queueStore.updateIfKey(entry.id, entry.idempotencyKey, { endpoint, body, status: 'syncing' }))) {
    run.result.deferred++;
    return 'next';
  }

  let answer: unknown;
  try {
    answer = await sendEntry(sending);
  } catch (error) {
    return recordFailure(run, sending, error);
  }
  await recordSuccess(run, sending, answer);
  return 'next';
}

/** Whether the entry waits: its endpoint is blocked, or its back-off delay is not over. */
function mustWait(run: Run, entry: QueueEntry, endpoint: string): boolean {
  if (run.blockedEndpoints.has(endpoint)) return true;
  if (!run.includeFailed && entry.nextAttemptAt !== undefined && entry.nextAttemptAt > run.now) {
    // Later changes to the same endpoint wait behind it, to keep their order.
    run.blockedEndpoints.add(endpoint);
    return true;
  }
  return false;
}

/**
 * Whether every temporary id the entry refers to has its service id. When not, the entry
 * waits if the creation may still come, and fails when nothing will ever create it.
 */
async function parentsResolved(run: Run, entry: QueueEntry, endpoint: string, body: unknown): Promise<boolean> {
  const unresolved = findTempIds([endpoint, body]);
  if (entry.clientEntityId) unresolved.delete(entry.clientEntityId);
  if (unresolved.size === 0) return true;
  if ([...unresolved].some((id) => run.toCreate.has(id) || run.blockedTempIds.has(id))) {
    for (const id of unresolved) run.blockedTempIds.add(id);
    run.result.deferred++;
  } else {
    await queueStore.update(entry.id, { endpoint, body, status: 'failed', errorMessage: PARENT_MISSING_MESSAGE });
    run.result.failed++;
    run.result.errors.push(`${entry.meta.description}: élément parent manquant`);
  }
  return false;
}

/** A creation's service id replaces its temporary id everywhere; the sent version leaves the queue. */
async function recordSuccess(run: Run, sent: QueueEntry, answer: unknown): Promise<void> {
  const tempId = sent.clientEntityId;
  const serverId = tempId ? serverIdOf(answer) : undefined;
  if (tempId && serverId) {
    run.idMap.set(tempId, serverId);
    run.toCreate.delete(tempId);
    run.blockedTempIds.delete(tempId);
    await rewriteStoredEntries(tempId, serverId);
  }
  // Delete only the version that was sent: an entry rewritten under its
  // fixed id meanwhile carries a new key and stays pending.
  await queueStore.removeIfKey(sent.id, sent.idempotencyKey);
  run.result.synced++;
}

/**
 * A refusal parks the entry as failed; a server error backs it off (failed after the last
 * attempt) and blocks its endpoint; a lost connection leaves it pending and ends the run.
 */
async function recordFailure(run: Run, sent: QueueEntry, error: unknown): Promise<Step> {
  const retryCount = sent.retryCount + 1;
  if (error instanceof ValidationError) {
    await updateIfUnchanged(sent, { status: 'failed', retryCount, errorMessage: error.message });
    run.result.failed++;
    run.result.errors.push(`${sent.meta.description}: ${error.message}`);
    if (sent.clientEntityId) run.toCreate.delete(sent.clientEntityId);
    return 'next';
  }
  if (error instanceof ServerError) {
    if (retryCount >= MAX_SERVER_ERROR_ATTEMPTS) {
      await updateIfUnchanged(sent, { status: 'failed', retryCount, errorMessage: `Erreur serveur répétée (${error.status})` });
      run.result.failed++;
      if (sent.clientEntityId) run.toCreate.delete(sent.clientEntityId);
    } else {
      await updateIfUnchanged(sent, { status: 'pending', retryCount, nextAttemptAt: Date.now() + serverErrorDelay(retryCount) });
      run.result.deferred++;
    }
    run.blockedEndpoints.add(sent.endpoint);
    return 'next';
  }
  await updateIfUnchanged(sent, { status: 'pending', retryCount });
  run.result.deferred++;
  return 'stop';
}

/** Records the outcome of a send unless the entry was rewritten meanwhile. */
async function updateIfUnchanged(sent: QueueEntry, fields: Partial<QueueEntry>): Promise<void> {
  await queueStore.updateIfKey(sent.id, sent.idempotencyKey, fields);
}
