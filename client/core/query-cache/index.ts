import { queryClient } from './client';
import { pendingRestore } from './QueryCacheProvider';
import { clearPersistedQueryCache } from './persist';

export { queryClient, shouldRetryRead, STALE_TIME_MS, GC_TIME_MS } from './client';
export { QueryCacheProvider } from './QueryCacheProvider';
export { CACHE_KEY, CACHE_MAX_AGE_MS, flushQueryCache } from './persist';
export {
  isOfflinePending,
  isQueuedOffline,
  createOrQueue,
  updateOrQueue,
  removeOrQueue,
  updateCachedLists,
  NEVER_CREATED_MESSAGE,
  type Row,
  type ListPage,
} from './offline-rows';

/** Empties the query cache in memory and its persisted record. */
export async function clearQueryCache(): Promise<void> {
  // A restore still running would put back what is cleared here.
  await pendingRestore();
  return clearPersistedQueryCache(queryClient);
}
