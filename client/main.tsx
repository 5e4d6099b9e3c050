import { startTransition } from 'react';
import { createRoot, hydrateRoot } from 'react-dom/client';
import App from './App';
import { routes } from '@/core/navigation/routes';
import {
  Committed,
  discardPrepaintedScreen,
  finishTakeOver,
  hasPrepaintedScreen,
  resolveMatchedRoutes,
} from '@/core/start-up/prepaint';
import './assets/styles.css';

const container = document.getElementById('root');
if (!container) throw new Error('Élément racine introuvable');
const root: HTMLElement = container;

/**
 * The full style sheet: the entry document carries the rules of its sign-in screen inline and
 * only preloads the rest (see build-tools/prepaint-plugin.ts), applied here before React renders.
 */
function applyStyleSheet(): Promise<void> {
  const preload = document.querySelector<HTMLLinkElement>('link[rel="preload"][data-app-styles]');
  if (!preload) return Promise.resolve();
  const link = document.createElement('link');
  link.rel = 'stylesheet';
  link.href = preload.href;
  if (preload.crossOrigin !== null) link.crossOrigin = preload.crossOrigin;
  const loaded = new Promise<void>((resolve) => {
    link.onload = () => resolve();
    link.onerror = () => resolve();
  });
  document.head.appendChild(link);
  return loaded;
}

async function start() {
  const styles = applyStyleSheet();
  if (hasPrepaintedScreen(root)) {
    // The sign-in screen is already on the screen: React takes over that markup, with the same
    // tree as the build rendered it, once the screen's modules are there.
    await Promise.all([styles, resolveMatchedRoutes(routes, window.location.pathname)]);
    const onCommit = () => finishTakeOver(root);
    // A transition lets the browser handle input between slices of the take-over.
    startTransition(() => {
      hydrateRoot(
        root,
        <Committed onCommit={onCommit}>
          <App />
        </Committed>,
      );
    });
    return;
  }
  await styles;
  discardPrepaintedScreen(root);
  startTransition(() => createRoot(root).render(<App />));
}

void start();
