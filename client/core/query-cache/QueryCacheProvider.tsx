import { QueryClientProvider } from '@tanstack/react-query';
import { startTransition, useEffect, useState, type ReactNode } from 'react';
import { whenIdle } from '@/core/idle';
import { queryClient } from './client';

let restoring: Promise<unknown> | null = null;

/** Restores the persisted cache once per page, before any screen reads. */
export function restoreOnce(): Promise<unknown> {
  if (!restoring) restoring = import('./persist').then(({ restoreQueryCache }) => restoreQueryCache(queryClient));
  return restoring;
}

/** The restore running or done, if it started: a clear waits for it, so that nothing restored comes back after. */
export function pendingRestore(): Promise<unknown> {
  return pendingRestoreOf(restoring ?? Promise.resolve());
}

const pendingRestoreOf = (restore: Promise<unknown>) => restore.catch(() => undefined);

export interface QueryCacheProviderProps {
  children: ReactNode;
  /**
   * Children render at once and the restore waits for an idle moment: for a page opened
   * with no stored session, whose screens read nothing from the cache.
   */
  restoreWhenIdle?: boolean;
}

/** Provides the query client; children render only after the restore (unless it waits for idle time). */
export function QueryCacheProvider({ children, restoreWhenIdle = false }: QueryCacheProviderProps) {
  const [restored, setRestored] = useState(false);
  useEffect(() => {
    let unsubscribe: (() => void) | null = null;
    let alive = true;
    const restore = () =>
      void pendingRestoreOf(restoreOnce())
        .then(() => import('./persist'))
        .then(
          ({ subscribeQueryCachePersistence }) => {
            if (alive) unsubscribe = subscribeQueryCachePersistence(queryClient);
          },
          (error) => console.error('Erreur de restauration du cache :', error),
        )
        .finally(() => {
          // The whole application renders at this change: as a transition, React renders it in
          // slices with input handled in between, where a plain update would block the page
          // for the length of the render.
          if (alive) startTransition(() => setRestored(true));
        });
    const cancel = restoreWhenIdle ? whenIdle(restore) : (restore(), () => undefined);
    return () => {
      alive = false;
      cancel();
      unsubscribe?.();
    };
  }, [restoreWhenIdle]);
  return <QueryClientProvider client={queryClient}>{restored || restoreWhenIdle ? children : null}</QueryClientProvider>;
}
