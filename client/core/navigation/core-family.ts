// The core's own screen in the signed-in areas, plugged in like a screen family: the
// offline queue, which must open without a connection.
import type { ScreenFamily } from './families';

const offlineQueue = {
  path: 'file-attente',
  load: () => import('@/core/offline-queue/OfflineQueuePage'),
  offline: true,
};

export const CORE_FAMILY: ScreenFamily = {
  name: 'core',
  routes: { management: [offlineQueue], cashier: [offlineQueue], teacher: [offlineQueue] },
};
