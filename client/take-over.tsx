// React's start: it takes over the sign-in screen of the entry document (hydration), or renders
// into the empty root element.
import { startTransition, useEffect, type ReactNode } from 'react';
import type { createRoot, hydrateRoot } from 'react-dom/client';
import { matchRoutes, type RouteObject } from 'react-router';
import App from '@/App';
import { readStoredUser } from '@/core/credentials';
import { restoreOnce } from '@/core/query-cache/QueryCacheProvider';
import { routes } from '@/screens';
import { discardPrepaintedScreen, finishTakeOver, nextTask } from '@/core/web-app/prepaint';

/** Calls `onCommit` once its children are on the screen; renders no element of its own. */
export function Committed({ onCommit, children }: { onCommit: () => void; children: ReactNode }) {
  useEffect(onCommit, [onCommit]);
  return children;
}

/**
 * Loads the lazy route modules that match `pathname` and puts them into the route objects, so
 * that the first render shows the screen itself (as the build-time markup does), not the
 * empty fallback shown while a lazy route loads.
 */
export async function resolveMatchedRoutes(routeTable: RouteObject[], pathname: string): Promise<void> {
  const matches = matchRoutes(routeTable, pathname) ?? [];
  await Promise.all(
    matches.map(async ({ route }) => {
      if (typeof route.lazy !== 'function') return;
      const resolved = await route.lazy();
      Object.assign(route, resolved, { lazy: undefined });
    }),
  );
}

interface Renderer {
  createRoot: typeof createRoot;
  hydrateRoot: typeof hydrateRoot;
}

/** Starts React in `root`; `styles` settles once the full style sheet applies. */
export async function takeOver(root: HTMLElement, prepainted: boolean, renderer: Renderer, styles: Promise<void>) {
  if (prepainted) {
    // The sign-in screen is on the screen already: React takes over that markup, with the same
    // tree as the build rendered it, once the screen's modules are there.
    await Promise.all([styles, resolveMatchedRoutes(routes, window.location.pathname)]);
    await nextTask();
    const onCommit = () => finishTakeOver(root);
    // A transition renders in slices, with input handled in between.
    startTransition(() => {
      renderer.hydrateRoot(
        root,
        <Committed onCommit={onCommit}>
          <App />
        </Committed>,
      );
    });
    return;
  }
  // The screen's modules and, with a stored session, the cache restore start now, beside the
  // style sheet, rather than after the first render.
  const screen = resolveMatchedRoutes(routes, window.location.pathname).catch(() => undefined);
  if (readStoredUser()) void restoreOnce();
  await Promise.all([styles, screen]);
  discardPrepaintedScreen(root);
  startTransition(() => renderer.createRoot(root).render(<App />));
}
