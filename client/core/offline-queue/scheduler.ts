// Starts replays: at start, when the service comes back, when the page is
// shown again, and every 30 s while something is queued.
import { getConnectivityState, isOffline, subscribeConnectivity } from '@/core/connectivity/monitor';
import { notifyReplayResult } from './notify';
import { syncQueue } from './replay';
import { listenToOtherWindows, queueStore } from './store';

export const REPLAY_INTERVAL_MS = 30000;

async function replayAndNotify(): Promise<void> {
  try {
    notifyReplayResult(await syncQueue());
  } catch (error) {
    console.error('Erreur de synchronisation :', error);
  }
}

/** Starts the replay scheduler; returns its stop function. */
export function startReplayScheduler(): () => void {
  listenToOtherWindows();
  if (!isOffline()) void replayAndNotify();

  const unsubscribe = subscribeConnectivity(() => {
    if (getConnectivityState() === 'online') void replayAndNotify();
  });

  const onVisibility = () => {
    if (document.visibilityState === 'visible' && !isOffline()) void replayAndNotify();
  };
  document.addEventListener('visibilitychange', onVisibility);

  const timer = setInterval(() => {
    if (isOffline()) return;
    void queueStore
      .getCount()
      .then((count) => (count > 0 ? replayAndNotify() : undefined))
      .catch((error) => console.error('Erreur de synchronisation :', error));
  }, REPLAY_INTERVAL_MS);

  return () => {
    unsubscribe();
    document.removeEventListener('visibilitychange', onVisibility);
    clearInterval(timer);
  };
}
