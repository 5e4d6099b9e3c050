// The persisted copy of the query cache: one record in the key-value store,
// restored at start (if recent and of this version) and rewritten after changes.
import { dehydrate, hydrate, type DehydratedState, type QueryClient } from '@tanstack/react-query';
import { del, get, set } from 'idb-keyval';
import { APP_VERSION } from '@/core/config';
import { kvStore } from '@/core/kv-store';

export const CACHE_KEY = 'norvane-query-cache';
export const CACHE_MAX_AGE_MS = 24 * 60 * 60 * 1000;
/** Writes of one burst of changes are coalesced into one. */
export const SAVE_DEBOUNCE_MS = 200;

export interface PersistedCache {
  buster: string;
  timestamp: number;
  clientState: DehydratedState;
}

/** Whether a stored record may be restored now. */
export function isRestorable(record: unknown, now: number, version: string = APP_VERSION): record is PersistedCache {
  if (!record || typeof record !== 'object') return false;
  const r = record as Partial<PersistedCache>;
  if (typeof r.timestamp !== 'number' || !r.timestamp) return false;
  if (now - r.timestamp > CACHE_MAX_AGE_MS) return false;
  if (r.buster !== version) return false;
  return !!r.clientState && typeof r.clientState === 'object';
}

/** Puts the stored queries back; discards an old, foreign or unreadable record. */
export async function restoreQueryCache(client: QueryClient): Promise<boolean> {
  const store = kvStore();
  try {
    const record = await get<unknown>(CACHE_KEY, store);
    if (record === undefined) return false;
    if (!isRestorable(record, Date.now())) {
      await del(CACHE_KEY, store);
      return false;
    }
    hydrate(client, record.clientState);
    // Shown at once, but read again when a screen uses them: the last saves before the page
    // was left may not have reached the device's copy, which must not pass for fresh.
    const restored = new Set(record.clientState.queries.map((query) => query.queryHash));
    void client.invalidateQueries({ predicate: (query) => restored.has(query.queryHash), refetchType: 'none' });
    return true;
  } catch (error) {
    console.error('Erreur de restauration du cache :', error);
    await del(CACHE_KEY, store).catch(() => undefined);
    return false;
  }
}

export function snapshot(client: QueryClient): PersistedCache {
  return {
    buster: APP_VERSION,
    timestamp: Date.now(),
    clientState: dehydrate(client, { shouldDehydrateQuery: (query) => query.state.data !== undefined }),
  };
}

let saveTimer: ReturnType<typeof setTimeout> | null = null;
let saveClient: QueryClient | null = null;

export async function saveQueryCache(client: QueryClient): Promise<void> {
  try {
    await set(CACHE_KEY, snapshot(client), kvStore());
  } catch (error) {
    console.error("Erreur d'enregistrement du cache :", error);
  }
}

/** Writes now whatever change is waiting. */
export function flushQueryCache(): Promise<void> {
  if (saveTimer === null || !saveClient) return Promise.resolve();
  clearTimeout(saveTimer);
  saveTimer = null;
  return saveQueryCache(saveClient);
}

function scheduleSave(client: QueryClient): void {
  saveClient = client;
  if (saveTimer !== null) return;
  saveTimer = setTimeout(() => {
    saveTimer = null;
    void saveQueryCache(client);
  }, SAVE_DEBOUNCE_MS);
}

export function cancelPendingSave(): void {
  if (saveTimer !== null) clearTimeout(saveTimer);
  saveTimer = null;
}

/** Saves after every change of the cache; flushes when the page is hidden or left. */
export function subscribeQueryCachePersistence(client: QueryClient): () => void {
  const unsubscribe = client.getQueryCache().subscribe((event) => {
    // Observer bookkeeping does not change what is stored.
    if (event.type === 'observerAdded' || event.type === 'observerRemoved' || event.type === 'observerOptionsUpdated') return;
    scheduleSave(client);
  });
  const flush = () => void flushQueryCache();
  const onVisibility = () => {
    if (document.visibilityState === 'hidden') flush();
  };
  window.addEventListener('pagehide', flush);
  document.addEventListener('visibilitychange', onVisibility);
  return () => {
    unsubscribe();
    window.removeEventListener('pagehide', flush);
    document.removeEventListener('visibilitychange', onVisibility);
    void flushQueryCache();
  };
}

/** Empties the cache in memory and deletes its persisted record. */
export async function clearPersistedQueryCache(client: QueryClient): Promise<void> {
  client.clear();
  cancelPendingSave();
  await del(CACHE_KEY, kvStore());
}
