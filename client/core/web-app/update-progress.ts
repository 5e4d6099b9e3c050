// Download progress of an update: the (downloaded, total) reports made from the
// shell's events, and the percent shown in the notice.
import type { DownloadEvent } from './shell-bridge';

export interface ProgressReport {
  downloaded: number;
  total: number;
}

export interface ProgressState {
  downloaded: number;
  total: number;
}

export const initialProgress: ProgressState = { downloaded: 0, total: 0 };

/** Next state and the report to make, if any, for one event of the channel. */
export function progressStep(
  state: ProgressState,
  event: DownloadEvent,
): { state: ProgressState; report: ProgressReport | null } {
  switch (event.event) {
    case 'Started': {
      const total = event.data?.contentLength ?? 0;
      return { state: { downloaded: 0, total }, report: { downloaded: 0, total } };
    }
    case 'Progress': {
      const next = { ...state, downloaded: state.downloaded + (event.data?.chunkLength ?? 0) };
      return { state: next, report: { ...next } };
    }
    case 'Finished':
      return state.total > 0
        ? { state, report: { downloaded: state.total, total: state.total } }
        : { state, report: null };
    default:
      return { state, report: null };
  }
}

/**
 * Percent for a report, rounding halves up; null when the size is unknown (the
 * bar then keeps its value, 0 % until the restart).
 */
export function percentOf(report: ProgressReport): number | null {
  if (!(report.total > 0)) return null;
  const percent = Math.floor((report.downloaded * 100) / report.total + 0.5);
  return Math.min(100, Math.max(0, percent));
}
