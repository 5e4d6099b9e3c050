// Work that can wait until the page has painted and the browser has nothing else to do.

/** Runs `task` when the browser is idle (at the latest after `timeoutMs`); answers a cancel function. */
export function whenIdle(task: () => void, timeoutMs = 3000): () => void {
  if (typeof window.requestIdleCallback === 'function') {
    const handle = window.requestIdleCallback(() => task(), { timeout: timeoutMs });
    return () => window.cancelIdleCallback(handle);
  }
  const timer = window.setTimeout(task, Math.min(timeoutMs, 1000));
  return () => window.clearTimeout(timer);
}
