// Loaders of the screens that every signed-in area offers and that must open without a
// connection. The route table uses them, and the areas warm them up once shown, so that
// going to the queue screen offline never waits for a chunk that cannot be fetched.
export const loadNotificationsPage = () => import('@/screens/dashboard/NotificationsPage');
export const loadOfflineQueuePage = () => import('@/core/offline-queue/OfflineQueuePage');

/** Loads the modules in the background, when the browser is idle. */
export function warmUpAreaScreens(): () => void {
  const load = () => {
    void Promise.all([loadNotificationsPage(), loadOfflineQueuePage()]).catch((error) =>
      console.error('Erreur de préchargement des écrans :', error),
    );
  };
  if (typeof window.requestIdleCallback === 'function') {
    const handle = window.requestIdleCallback(load, { timeout: 4000 });
    return () => window.cancelIdleCallback(handle);
  }
  const timer = window.setTimeout(load, 1500);
  return () => window.clearTimeout(timer);
}
