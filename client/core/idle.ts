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

/**
 * Runs `task` once the browser has painted the current frame, or after `limitMs` at the
 * latest, since a page in the background gets no frames; answers a cancel function.
 */
export function afterPaint(task: () => void, limitMs = 100): () => void {
  let settled = false;
  const run = () => {
    if (settled) return;
    settled = true;
    task();
  };
  const limit = setTimeout(run, limitMs);
  let next: ReturnType<typeof setTimeout> | undefined;
  const frame =
    typeof requestAnimationFrame === 'function' ? requestAnimationFrame(() => (next = setTimeout(run, 0))) : undefined;
  return () => {
    settled = true;
    clearTimeout(limit);
    clearTimeout(next);
    if (frame !== undefined) cancelAnimationFrame(frame);
  };
}
