export {
  queueStore,
  QUEUE_CHANGE_EVENT,
  QUEUE_CHANNEL,
  ENTRY_PREFIX,
  OWNER_KEY,
  LEGACY_OWNER_KEY,
} from './store';
export type { QueueEntry, QueueStatus, QueueMethod, NewQueueEntry, ReplayResult } from './types';
export { syncQueue, onChangesSynced, serverErrorDelay, PARENT_MISSING_MESSAGE, SYNC_LOCK_NAME } from './replay';
export { notifyReplayResult, syncedMessage, failedMessage } from './notify';
export { startReplayScheduler, REPLAY_INTERVAL_MS } from './scheduler';
export { newTempId, isTempId, TEMP_ID_PREFIX } from '@/core/temp-ids';
export { mergeListByKey } from './merge';
export { useQueueCount, useQueueEntries } from './hooks';
