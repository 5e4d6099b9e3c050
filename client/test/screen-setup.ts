// The common start and end of a screen's unit tests: fresh storage, the network up, a
// signed-in director, no recorded toasts, an empty offline queue, and the chosen school.
import { afterEach, beforeEach, vi } from 'vitest';
import { useSelectedSchoolStore } from '@/core/navigation/selected-school.store';
import { queueStore } from '@/core/offline-queue';
import { freshStorage, setNetwork, signIn } from './fakes';
import { recordedToasts } from './toasts';

export interface ScreenTestOptions {
  /** The school selected in the management frame; left as stored when absent. */
  schoolId?: string | null;
}

/** Registers the shared beforeEach and afterEach of a screen test file. */
export function setUpScreenTests({ schoolId }: ScreenTestOptions = {}): void {
  beforeEach(async () => {
    freshStorage();
    setNetwork(true);
    signIn('tok');
    if (schoolId !== undefined) useSelectedSchoolStore.getState().setSchoolId(schoolId);
    recordedToasts.length = 0;
    // The queue's store outlives the fresh IndexedDB: what an offline test queued is dropped.
    await queueStore.clear();
  });
  afterEach(() => {
    vi.unstubAllGlobals();
    vi.restoreAllMocks();
  });
}
