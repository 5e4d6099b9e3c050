export {
  CONNECTIVITY_EVENT,
  HEALTH_PATH,
  PROBE_TIMEOUT_MS,
  RETRY_DELAYS_MS,
  getConnectivityState,
  isOffline,
  markReachable,
  markUnreachable,
  probeService,
  subscribeConnectivity,
  type ConnectivityState,
} from './monitor';
export { useNetworkStatus } from './useNetworkStatus';
