// Deleting one of the teacher's records (an assessment, an exercise, a punishment): the
// service deletes it, or its deletion waits in the offline queue, or, for a record whose
// creation still waits there, that creation is dropped. Each page names its own toasts.
import type { QueryKey } from '@tanstack/react-query';
import { toast } from 'sonner';
import { removeOrQueue } from '@/core/query-cache';
import { errorText } from './errors';

export interface RemovalTexts {
  /** When the service deleted it. */
  deleted: string;
  /** When its queued creation was dropped; no toast when absent. */
  dropped?: string;
}

/** Removes the record with the page's toasts; a failure is shown, then thrown for the caller's dialog. */
export async function removeRecord(id: string, listKey: QueryKey, send: () => Promise<unknown>, texts: RemovalTexts): Promise<void> {
  try {
    const outcome = await removeOrQueue(id, listKey, send);
    if (outcome.cancelledLocally) {
      if (texts.dropped) toast.success(texts.dropped);
    } else if (!outcome.queued) toast.success(texts.deleted);
  } catch (error) {
    toast.error(errorText(error, 'Erreur lors de la suppression'));
    throw error;
  }
}
