// Benchmark page: the client core exactly as the app bundles it, exposed to
// the benchmark driver. Built only by bench/client/run, never shipped.
import { api } from '@/core/api';
import { getConnectivityState } from '@/core/connectivity';
import { queueStore, QUEUE_CHANGE_EVENT } from '@/core/offline-queue/store';
import { startReplayScheduler } from '@/core/offline-queue/scheduler';
import { login } from '@/core/session/auth';

declare global {
  interface Window {
    __norvane: Record<string, unknown>;
  }
}

window.__norvane = { api, queueStore, login, startReplayScheduler, getConnectivityState, QUEUE_CHANGE_EVENT };
document.title = 'ready';
