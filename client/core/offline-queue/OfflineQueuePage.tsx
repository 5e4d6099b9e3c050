import { useState } from 'react';
import { toast } from 'sonner';
import { CircleCheck, Clock, LoaderCircle, RefreshCw, RotateCcw, Trash2, TriangleAlert, WifiOff } from 'lucide-react';
import { Badge, type BadgeTone } from '@/components/Badge';
import { Button } from '@/components/Button';
import { Card, CardHeader } from '@/components/Card';
import { ConfirmDialog } from '@/components/ConfirmDialog';
import { EmptyState } from '@/components/EmptyState';
import { Skeleton } from '@/components/Skeleton';
import { cn } from '@/components/cn';
import { isApiError } from '@/core/transport';
import { isOffline, useNetworkStatus } from '@/core/connectivity';
import { timeAgo } from '@/core/dates';
import { usePageTitle } from '@/core/page-title';
import { useDocumentTitle } from '@/core/page-title';
import { useQueueEntries } from './hooks';
import { syncedMessage } from './notify';
import { syncQueue } from './replay';
import { queueStore } from './store';
import type { QueueEntry } from './types';

export const QUEUE_SCREEN_TITLE = "File d'attente hors-ligne";
export const OFFLINE_SYNC_REFUSED = 'Impossible de synchroniser hors-ligne';

const METHOD_TONES: Record<string, BadgeTone> = { POST: 'success', PATCH: 'info', PUT: 'info', DELETE: 'danger' };

const failureText = (error: unknown) => (isApiError(error) || error instanceof Error ? error.message : String(error));

/** "{pending} en attente, {failed} en échec", or "Aucune modification en attente". */
export function queueSummary(entries: readonly QueueEntry[]): string {
  if (entries.length === 0) return 'Aucune modification en attente';
  const failed = entries.filter((entry) => entry.status === 'failed').length;
  return `${entries.length - failed} en attente, ${failed} en échec`;
}

/** The changes waiting in the offline queue, to replay, retry or delete. */
export default function OfflineQueuePage() {
  usePageTitle(QUEUE_SCREEN_TITLE);
  useDocumentTitle(QUEUE_SCREEN_TITLE);
  const { entries, loading } = useQueueEntries();
  const { isOnline } = useNetworkStatus();
  const [syncing, setSyncing] = useState(false);
  const [retrying, setRetrying] = useState<string | null>(null);
  const [confirmClear, setConfirmClear] = useState(false);

  const failed = entries.filter((entry) => entry.status === 'failed');
  const pending = entries.filter((entry) => entry.status !== 'failed');

  const synchronise = async () => {
    if (isOffline()) {
      toast.error(OFFLINE_SYNC_REFUSED);
      return;
    }
    setSyncing(true);
    try {
      const result = await syncQueue(true);
      if (result.synced > 0) toast.success(syncedMessage(result.synced));
      if (result.failed > 0) toast.error(`${result.failed} en échec`);
      if (result.synced === 0 && result.failed === 0) toast.success('Tout est à jour');
    } catch (error) {
      toast.error(failureText(error));
    } finally {
      setSyncing(false);
    }
  };

  const retry = async (entry: QueueEntry) => {
    if (isOffline()) {
      toast.error(OFFLINE_SYNC_REFUSED);
      return;
    }
    setRetrying(entry.id);
    try {
      // Asked for now: the server-error wait no longer applies.
      await queueStore.update(entry.id, { status: 'pending', nextAttemptAt: undefined });
      const result = await syncQueue(false);
      if (result.synced > 0) toast.success('Modification synchronisée');
      else if (result.failed > 0) toast.error('La modification a de nouveau échoué');
    } catch (error) {
      toast.error(failureText(error));
    } finally {
      setRetrying(null);
    }
  };

  const remove = async (entry: QueueEntry) => {
    try {
      await queueStore.remove(entry.id);
      toast.success('Élément supprimé de la file');
    } catch (error) {
      toast.error(failureText(error));
    }
  };

  const clearAll = async () => {
    try {
      await queueStore.clear();
      toast.success("File d'attente vidée");
    } catch (error) {
      toast.error(failureText(error));
      throw error;
    }
  };

  return (
    <div className="mx-auto flex w-full max-w-5xl flex-col gap-4 sm:gap-6">
      <Card>
        <CardHeader
          className="pb-4 sm:pb-5"
          title={
            <span className="flex flex-wrap items-center gap-2">
              {QUEUE_SCREEN_TITLE}
              {!isOnline ? (
                <Badge tone="warning">
                  <WifiOff aria-hidden />
                  Hors-ligne
                </Badge>
              ) : null}
            </span>
          }
          description={loading ? 'Chargement...' : queueSummary(entries)}
          actions={
            entries.length > 0 ? (
              <>
                <Button onClick={() => void synchronise()} disabled={!isOnline} loading={syncing}>
                  {syncing ? null : <RefreshCw aria-hidden />}
                  Synchroniser
                </Button>
                <Button variant="secondary" className="text-red-700" onClick={() => setConfirmClear(true)}>
                  <Trash2 aria-hidden />
                  Tout supprimer
                </Button>
              </>
            ) : null
          }
        />
      </Card>

      {loading ? (
        <Card className="space-y-3 p-5">
          {Array.from({ length: 3 }, (_, index) => (
            <Skeleton key={index} className="h-16 w-full" />
          ))}
        </Card>
      ) : entries.length === 0 ? (
        <Card>
          <EmptyState
            icon={<CircleCheck className="text-green-600" />}
            title="Tout est synchronisé"
            description="Les nouvelles modifications hors-ligne apparaîtront ici"
          />
        </Card>
      ) : (
        <>
          {failed.length > 0 ? (
            <QueueSection title={`En échec (${failed.length})`} tone="danger">
              {failed.map((entry) => (
                <QueueRow
                  key={entry.id}
                  entry={entry}
                  retrying={retrying === entry.id}
                  onRetry={() => void retry(entry)}
                  onRemove={() => void remove(entry)}
                />
              ))}
            </QueueSection>
          ) : null}
          {pending.length > 0 ? (
            <QueueSection title={`En attente (${pending.length})`} tone="neutral">
              {pending.map((entry) => (
                <QueueRow key={entry.id} entry={entry} onRemove={() => void remove(entry)} />
              ))}
            </QueueSection>
          ) : null}
        </>
      )}

      <ConfirmDialog
        open={confirmClear}
        onOpenChange={setConfirmClear}
        title="Tout supprimer"
        description="Supprimer toutes les modifications en attente ? Cette action est irréversible."
        confirmLabel="Tout supprimer"
        onConfirm={clearAll}
      />
    </div>
  );
}

function QueueSection({ title, tone, children }: { title: string; tone: 'danger' | 'neutral'; children: React.ReactNode }) {
  return (
    <section aria-label={title}>
      <h2 className={cn('mb-2 text-sm font-semibold uppercase tracking-wide', tone === 'danger' ? 'text-red-700' : 'text-slate-600')}>
        {title}
      </h2>
      <Card>
        <ul className="divide-y divide-slate-100">{children}</ul>
      </Card>
    </section>
  );
}

function StatusLabel({ status }: { status: QueueEntry['status'] }) {
  if (status === 'syncing') {
    return (
      <span className="inline-flex items-center gap-1 text-xs font-medium text-blue-700">
        <LoaderCircle className="size-3.5 animate-spin" aria-hidden />
        Synchronisation
      </span>
    );
  }
  if (status === 'failed') {
    return (
      <span className="inline-flex items-center gap-1 text-xs font-medium text-red-700">
        <TriangleAlert className="size-3.5" aria-hidden />
        Échec
      </span>
    );
  }
  return (
    <span className="inline-flex items-center gap-1 text-xs font-medium text-amber-700">
      <Clock className="size-3.5" aria-hidden />
      En attente
    </span>
  );
}

function QueueRow({
  entry,
  retrying = false,
  onRetry,
  onRemove,
}: {
  entry: QueueEntry;
  retrying?: boolean;
  onRetry?: () => void;
  onRemove: () => void;
}) {
  return (
    <li className="flex flex-col gap-3 px-4 py-3 sm:flex-row sm:items-center sm:px-5" data-testid="queue-row">
      <div className="min-w-0 flex-1">
        <div className="flex flex-wrap items-center gap-2">
          <Badge tone={METHOD_TONES[entry.method] ?? 'neutral'} className="font-mono">
            {entry.method}
          </Badge>
          <span className="min-w-0 truncate text-sm font-medium text-slate-900">{entry.meta?.description}</span>
        </div>
        <p className="mt-1 truncate font-mono text-xs text-slate-500">{entry.endpoint}</p>
        <div className="mt-1.5 flex flex-wrap items-center gap-x-3 gap-y-1 text-xs text-slate-500">
          <span>{timeAgo(entry.timestamp)}</span>
          <StatusLabel status={entry.status} />
          {entry.retryCount > 0 ? (
            <span>
              {entry.retryCount} tentative{entry.retryCount > 1 ? 's' : ''}
            </span>
          ) : null}
        </div>
        {entry.errorMessage ? <p className="mt-1.5 text-sm text-red-700">{entry.errorMessage}</p> : null}
      </div>
      <div className="flex shrink-0 items-center gap-2">
        {entry.status === 'failed' && onRetry ? (
          <Button variant="secondary" size="sm" onClick={onRetry} loading={retrying}>
            {retrying ? null : <RotateCcw aria-hidden />}
            Réessayer
          </Button>
        ) : null}
        <Button variant="ghost" size="sm" className="text-red-700 hover:bg-red-50" onClick={onRemove}>
          <Trash2 aria-hidden />
          Supprimer
        </Button>
      </div>
    </li>
  );
}
