import { useSyncExternalStore } from 'react';
import { getConnectivityState, subscribeConnectivity, type ConnectivityState } from './monitor';

const serverSnapshot = (): ConnectivityState => 'online';

/** The screens' view of connectivity; re-renders on every change. */
export function useNetworkStatus(): { isOnline: boolean; state: ConnectivityState } {
  const state = useSyncExternalStore(subscribeConnectivity, getConnectivityState, serverSnapshot);
  return { isOnline: state === 'online', state };
}
