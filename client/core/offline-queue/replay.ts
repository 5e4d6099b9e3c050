// Replay of the offline queue: oldest first, temporary ids swapped for the
// service's ids, server errors backed off, refusals parked as failed.
import { isOffline } from '@/core/connectivity/monitor';
import { queryClient } from '@/core/query-cache/client';
import { getAccessToken } from '@/core/session/tokens';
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

async function replay(includeFailed: boolean): Promise<ReplayResult> {
  const result = emptyResult();
  const entries = await queueStore.getPending(includeFailed);
  if (entries.length === 0) return result;
  for (const entry of entries) {
    if (entry.status === 'syncing') {
      entry.status = 'pending';
      await queueStore.update(entry.id, { status: 'pending' });
    }
  }

  const blockedEndpoints = new Set<string>();
  const blockedTempIds = new Set<string>();
  const toCreate = new Set(entries.map((e) => e.clientEntityId).filter((id): id is string => !!id));
  const idMap = new Map<string, string>();
  const now = Date.now();

  for (const entry of entries) {
    const endpoint = replaceTempIds(entry.endpoint, idMap);
    if (blockedEndpoints.has(endpoint)) {
      result.deferred++;
      continue;
    }
    if (!includeFailed && entry.nextAttemptAt !== undefined && entry.nextAttemptAt > now) {
      // Later changes to the same endpoint wait behind it, to keep their order.
      blockedEndpoints.add(endpoint);
      result.deferred++;
      continue;
    }

    const body = replaceTempIds(entry.body, idMap);
    const unresolved = findTempIds([endpoint, body]);
    if (entry.clientEntityId) unresolved.delete(entry.clientEntityId);
    if (unresolved.size > 0) {
      if ([...unresolved].some((id) => toCreate.has(id) || blockedTempIds.has(id))) {
        for (const id of unresolved) blockedTempIds.add(id);
        result.deferred++;
      } else {
        await queueStore.update(entry.id, { endpoint, body, status: 'failed', errorMessage: PARENT_MISSING_MESSAGE });
        result.failed++;
        result.errors.push(`${entry.meta.description}: élément parent manquant`);
      }
      continue;
    }

    // Claim the version read at the start of the run; one rewritten or
    // removed since (fixed id, queue screen) waits for the next run.
    const sending: QueueEntry = { ...entry, endpoint, body, status: 'syncing' };
    if (!(await queueStore.updateIfKey(entry.id, entry.idempotencyKey, { endpoint, body, status: 'syncing' }))) {
      result.deferred++;
      continue;
    }

    try {
      const answer = await sendEntry(sending);
      if (entry.clientEntityId) {
        const serverId = serverIdOf(answer);
        if (serverId) {
          idMap.set(entry.clientEntityId, serverId);
          toCreate.delete(entry.clientEntityId);
          blockedTempIds.delete(entry.clientEntityId);
          await rewriteStoredEntries(entry.clientEntityId, serverId);
        }
      }
      // Delete only the version that was sent: an entry rewritten under its
      // fixed id meanwhile carries a new key and stays pending.
      await queueStore.removeIfKey(entry.id, sending.idempotencyKey);
      result.synced++;
    } catch (error) {
      const retryCount = entry.retryCount + 1;
      if (error instanceof ValidationError) {
        await updateIfUnchanged(sending, { status: 'failed', retryCount, errorMessage: error.message });
        result.failed++;
        result.errors.push(`${entry.meta.description}: ${error.message}`);
        if (entry.clientEntityId) toCreate.delete(entry.clientEntityId);
      } else if (error instanceof ServerError) {
        if (retryCount >= MAX_SERVER_ERROR_ATTEMPTS) {
          await updateIfUnchanged(sending, {
            status: 'failed',
            retryCount,
            errorMessage: `Erreur serveur répétée (${error.status})`,
          });
          result.failed++;
          if (entry.clientEntityId) toCreate.delete(entry.clientEntityId);
        } else {
          await updateIfUnchanged(sending, {
            status: 'pending',
            retryCount,
            nextAttemptAt: Date.now() + serverErrorDelay(retryCount),
          });
          result.deferred++;
        }
        blockedEndpoints.add(endpoint);
      } else {
        await updateIfUnchanged(sending, { status: 'pending', retryCount });
        result.deferred++;
        break;
      }
    }
  }

  if (result.synced > 0) void queryClient.invalidateQueries();
  return result;
}

/** Records the outcome of a send unless the entry was rewritten meanwhile. */
async function updateIfUnchanged(sent: QueueEntry, fields: Partial<QueueEntry>): Promise<void> {
  await queueStore.updateIfKey(sent.id, sent.idempotencyKey, fields);
}
