// A recorder standing in for sonner's `toast` in unit tests.
import { vi } from 'vitest';

export interface RecordedToast {
  kind: 'default' | 'success' | 'error';
  text: string;
  options?: Record<string, unknown>;
}

// Kept on the global object so that every module instance (tests reset the
// module registry) records into the same list.
const holder = globalThis as { __recordedToasts?: RecordedToast[] };
export const recordedToasts: RecordedToast[] = (holder.__recordedToasts ??= []);

const record = (kind: RecordedToast['kind']) =>
  vi.fn((text: string, options?: Record<string, unknown>) => {
    recordedToasts.push({ kind, text, options });
    return recordedToasts.length;
  });

export const toast = Object.assign(record('default'), {
  success: record('success'),
  error: record('error'),
  dismiss: vi.fn(),
});

export const Toaster = () => null;
