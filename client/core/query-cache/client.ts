// The page's one query client and its settings.
import { QueryClient, onlineManager } from '@tanstack/react-query';
import { isApiError } from '@/core/transport/errors';
import { isOffline, subscribeConnectivity } from '@/core/connectivity/monitor';
import { onChangesSynced } from '@/core/offline-queue/replay';

export const STALE_TIME_MS = 5 * 60 * 1000;
export const GC_TIME_MS = 24 * 60 * 60 * 1000;
export const MAX_READ_RETRIES = 3;

/** Failed reads are retried up to three times, never for connectivity failures. */
export function shouldRetryRead(failureCount: number, error: unknown): boolean {
  if (isOffline()) return false;
  if (isApiError(error) && error.offline) return false;
  return failureCount < MAX_READ_RETRIES;
}

export const queryClient = new QueryClient({
  defaultOptions: {
    queries: {
      staleTime: STALE_TIME_MS,
      gcTime: GC_TIME_MS,
      retry: shouldRetryRead,
      networkMode: 'offlineFirst',
    },
    mutations: { networkMode: 'offlineFirst', retry: false },
  },
});

// The management and teacher contexts are always read afresh.
queryClient.setQueryDefaults(['director-dashboard'], { staleTime: 0 });
queryClient.setQueryDefaults(['teacher-dashboard'], { staleTime: 0 });

// "Connection returns" for the cache means: our monitor says online again.
onlineManager.setEventListener((setOnline) => {
  setOnline(!isOffline());
  return subscribeConnectivity(() => setOnline(!isOffline()));
});

// Changes replayed from the offline queue make every cached read stale.
onChangesSynced(() => void queryClient.invalidateQueries());
