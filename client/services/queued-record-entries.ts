// Per-pupil lists (grades, exercise follow-up) of a record created offline: while its creation
// waits in the queue, the service does not know the record, so such a list always goes to the
// queue, merged into the one entry of that record, and is replayed after the creation.
import { queueStore } from '@/core/offline-queue';
import { apiError } from '@/core/transport/errors';
import { containsTempId } from '@/core/offline-queue/rewrite';

export const RECORD_SYNCED_MESSAGE = 'Cet élément vient d’être synchronisé : rouvrez-le depuis la liste pour continuer.';

export interface QueuedListSave {
  /** The temporary id of the record. */
  recordId: string;
  endpoint: string;
  body: unknown;
  queueId: string;
  merge: (queuedBody: unknown, newBody: unknown) => unknown;
  description: string;
  offlineResult: object;
}

/**
 * Queues the list under the record's entry. When the creation was replayed meanwhile, an entry
 * the replay already pointed at the service's id takes the list; with neither, the save is refused.
 */
export async function queueListOfPendingRecord(save: QueuedListSave): Promise<object> {
  const queued = await queueStore.get(save.queueId);
  const creation = await queueStore.findByClientEntityId(save.recordId);
  let endpoint = save.endpoint;
  if (!creation) {
    if (!queued || containsTempId(queued.endpoint, save.recordId)) throw apiError(RECORD_SYNCED_MESSAGE, 409);
    endpoint = queued.endpoint;
  }
  await queueStore.upsert(save.queueId, {
    endpoint,
    method: 'POST',
    body: queued?.body !== undefined ? save.merge(queued.body, save.body) : save.body,
    meta: { description: save.description },
  });
  return { ...save.offlineResult, __queuedOffline: true };
}
