import { lazy, Suspense, useLayoutEffect, useState } from 'react';
import { createBrowserRouter, RouterProvider } from 'react-router';
import { startReplayScheduler } from '@/core/offline-queue';
import { QueryCacheProvider } from '@/core/query-cache';
import { routes } from '@/screens';
import { AppToaster, installErrorToastDuration } from '@/components/AppToaster';

installErrorToastDuration();

// The update notice only does something inside the desktop program; its code loads apart.
const UpdateNotice = lazy(() => import('@/core/web-app/UpdateNotice'));

/**
 * The application root: starts the replay scheduler once, restores the persisted query cache
 * before any screen reads (QueryCacheProvider renders its children only then), hosts the toasts
 * and mounts the route table with history-based addresses.
 */
export default function App() {
  const [router] = useState(() => createBrowserRouter(routes));

  // A layout effect runs before the cache provider's restore effect: the scheduler starts first.
  useLayoutEffect(() => startReplayScheduler(), []);

  return (
    <>
      <QueryCacheProvider>
        <RouterProvider router={router} />
      </QueryCacheProvider>
      <Suspense fallback={null}>
        <UpdateNotice />
      </Suspense>
      <AppToaster />
    </>
  );
}
