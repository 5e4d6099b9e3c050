import { toast } from 'sonner';
import type { ReplayResult } from './types';

const plural = (count: number) => (count > 1 ? 's' : '');

export function syncedMessage(count: number): string {
  return `${count} modification${plural(count)} synchronisée${plural(count)}`;
}

export function failedMessage(count: number): string {
  return `${count} modification${plural(count)} en échec. Vérifiez la file d'attente.`;
}

/** Toasts after an automatic replay. */
export function notifyReplayResult(result: ReplayResult): void {
  if (result.synced > 0) toast.success(syncedMessage(result.synced));
  if (result.failed > 0) toast.error(failedMessage(result.failed));
}
