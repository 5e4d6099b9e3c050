import { useEffect, useState } from 'react';
import { subscribeConnectivity, getConnectivityState } from '@/core/connectivity/monitor';
import { QUEUE_CHANGE_EVENT, listenToOtherWindows, queueStore } from './store';
import type { QueueEntry } from './types';

/** Re-reads `load` on every queue change and when the network comes back. */
function useQueueValue<T>(load: () => Promise<T>, initial: T): { value: T; reload: () => void } {
  const [value, setValue] = useState<T>(initial);
  const [version, setVersion] = useState(0);
  useEffect(() => {
    let alive = true;
    load()
      .then((next) => {
        if (alive) setValue(next);
      })
      .catch((error) => console.error("Erreur de lecture de la file d'attente :", error));
    return () => {
      alive = false;
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [version]);
  useEffect(() => {
    listenToOtherWindows();
    const bump = () => setVersion((v) => v + 1);
    window.addEventListener(QUEUE_CHANGE_EVENT, bump);
    const unsubscribe = subscribeConnectivity(() => {
      if (getConnectivityState() === 'online') bump();
    });
    return () => {
      window.removeEventListener(QUEUE_CHANGE_EVENT, bump);
      unsubscribe();
    };
  }, []);
  return { value, reload: () => setVersion((v) => v + 1) };
}

/** Number of queued changes, whatever their status (the top bar's badge). */
export function useQueueCount(): number {
  return useQueueValue(() => queueStore.getCount(), 0).value;
}

/** Every queue entry, oldest first, for the queue screen. */
export function useQueueEntries(): { entries: QueueEntry[]; loading: boolean; reload: () => void } {
  const [loaded, setLoaded] = useState(false);
  const { value, reload } = useQueueValue(async () => {
    const all = await queueStore.getAll();
    setLoaded(true);
    return all;
  }, [] as QueueEntry[]);
  return { entries: value, loading: !loaded, reload };
}
