import { QueryClientProvider } from '@tanstack/react-query';
import { useEffect, useState, type ReactNode } from 'react';
import { queryClient } from './client';
import { restoreQueryCache, subscribeQueryCachePersistence } from './persist';

let restoring: Promise<unknown> | null = null;

/** Restores the persisted cache once per page, before any screen reads. */
export function restoreOnce(): Promise<unknown> {
  if (!restoring) restoring = restoreQueryCache(queryClient);
  return restoring;
}

/** Provides the query client; children render only after the restore. */
export function QueryCacheProvider({ children }: { children: ReactNode }) {
  const [restored, setRestored] = useState(false);
  useEffect(() => {
    let unsubscribe: (() => void) | null = null;
    let alive = true;
    void restoreOnce().finally(() => {
      if (!alive) return;
      unsubscribe = subscribeQueryCachePersistence(queryClient);
      setRestored(true);
    });
    return () => {
      alive = false;
      unsubscribe?.();
    };
  }, []);
  return <QueryClientProvider client={queryClient}>{restored ? children : null}</QueryClientProvider>;
}
