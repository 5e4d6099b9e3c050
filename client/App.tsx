import { lazy, Suspense, useEffect, useLayoutEffect, useState } from 'react';
import { createBrowserRouter, RouterProvider, type DataRouter } from 'react-router';
import { QueryCacheProvider } from '@/core/query-cache/QueryCacheProvider';
import { routes } from '@/screens';
import { readStoredUser } from '@/core/credentials';
import { whenIdle } from '@/core/idle';

// Toasts, the update notice and the offline queue's replay load apart from the start-up code.
const loadToaster = () => import('@/components/AppToaster');
const AppToaster = lazy(() => loadToaster().then((m) => ({ default: m.AppToaster })));
// Fetched from the start, in parallel with the screens, so that the host is ready for the first toast.
if (typeof window !== 'undefined') void loadToaster();
// The update notice only does something inside the desktop program.
const UpdateNotice = lazy(() => import('@/core/web-app/UpdateNotice'));

/**
 * The application root: starts the replay scheduler once, restores the persisted query cache
 * before any screen reads (QueryCacheProvider renders its children only then), hosts the toasts
 * and mounts the route table with history-based addresses (the build renders the sign-in
 * screen with a memory router instead).
 *
 * A page opened with no stored session (the sign-in screen) shows at once: the cache restore
 * and the replay scheduler wait for the browser to be idle, since nothing is read before
 * sign-in, and signing in empties the cache anyway.
 */
export default function App({ createRouter = () => createBrowserRouter(routes) }: { createRouter?: () => DataRouter }) {
  const [router] = useState(createRouter);
  const [signedInAtStart] = useState(() => readStoredUser() !== null);
  const [toaster, setToaster] = useState(false);
  const [idle, setIdle] = useState(false);

  // With a stored session the scheduler starts at once (its replays wait for the service);
  // for a guest, when the browser is idle.
  useLayoutEffect(() => {
    let stop: (() => void) | null = null;
    let alive = true;
    const startScheduler = () =>
      void import('@/core/offline-queue/scheduler').then(({ startReplayScheduler }) => {
        if (alive) stop = startReplayScheduler();
      });
    const cancel = signedInAtStart ? (startScheduler(), () => undefined) : whenIdle(startScheduler);
    return () => {
      alive = false;
      cancel();
      stop?.();
    };
  }, [signedInAtStart]);

  // The toast host comes once its module is there, after the first render (a toast can follow
  // the first click); the update check when the browser is idle.
  useEffect(() => {
    let alive = true;
    void loadToaster().then(() => alive && setToaster(true));
    const cancel = whenIdle(() => setIdle(true));
    return () => {
      alive = false;
      cancel();
    };
  }, []);

  return (
    <>
      <QueryCacheProvider restoreWhenIdle={!signedInAtStart}>
        <RouterProvider router={router} />
      </QueryCacheProvider>
      <Suspense fallback={null}>
        {idle && <UpdateNotice />}
        {toaster && <AppToaster />}
      </Suspense>
    </>
  );
}
