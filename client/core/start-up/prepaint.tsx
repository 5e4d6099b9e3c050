// The sign-in screen that the entry document carries (rendered at build time, shown by
// /boot.js before any script of the application runs) and its take-over by React.
import { useEffect, type ReactNode } from 'react';
import { matchRoutes, type RouteObject } from 'react-router';

declare global {
  interface Window {
    /** Set by /boot.js when the entry document's sign-in screen is shown. */
    __norvaneBoot?: { heldForm: HTMLFormElement | null; done: boolean };
  }
}

/** The attribute of the root element while it holds the markup rendered at build time. */
export const PREPAINTED_ATTRIBUTE = 'data-prepainted';

/** Whether the root element holds the build-time markup and /boot.js chose to show it. */
export function hasPrepaintedScreen(container: HTMLElement): boolean {
  return (
    container.hasAttribute(PREPAINTED_ATTRIBUTE) &&
    document.documentElement.getAttribute('data-prepaint') === 'sign-in' &&
    window.__norvaneBoot !== undefined
  );
}

/** Drops the build-time markup, for a start that renders something else. */
export function discardPrepaintedScreen(container: HTMLElement): void {
  if (!container.hasAttribute(PREPAINTED_ATTRIBUTE)) return;
  container.replaceChildren();
  container.removeAttribute(PREPAINTED_ATTRIBUTE);
}

/**
 * Loads the lazy route modules that match `pathname` and puts them into the route objects, so
 * that the first render shows the screen itself (as the build-time markup does), not the
 * empty fallback shown while a lazy route loads.
 */
export async function resolveMatchedRoutes(routes: RouteObject[], pathname: string): Promise<void> {
  const matches = matchRoutes(routes, pathname) ?? [];
  await Promise.all(
    matches.map(async ({ route }) => {
      if (typeof route.lazy !== 'function') return;
      const resolved = await route.lazy();
      Object.assign(route, resolved, { lazy: undefined });
    }),
  );
}

/**
 * Once React owns the markup: the root loses its marker, /boot.js stops holding forms, and a
 * form submitted before (what was typed is still in its fields) is submitted again.
 */
export function finishTakeOver(container: HTMLElement): void {
  container.removeAttribute(PREPAINTED_ATTRIBUTE);
  const boot = window.__norvaneBoot;
  if (!boot || boot.done) return;
  boot.done = true;
  const held = boot.heldForm;
  boot.heldForm = null;
  if (held?.isConnected) held.requestSubmit();
}

/** Calls `onCommit` once its children are on the screen; renders no element of its own. */
export function Committed({ onCommit, children }: { onCommit: () => void; children: ReactNode }) {
  useEffect(onCommit, [onCommit]);
  return children;
}
