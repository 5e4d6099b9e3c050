// The areas warm up the screens that must open without a connection once shown, so that
// going to the queue screen offline never waits for a chunk that cannot be fetched.
import type { ScreenLoader } from './families';

/** Loads the modules in the background, when the browser is idle. */
export function warmUpScreens(loaders: readonly ScreenLoader[]): () => void {
  const load = () => {
    void Promise.all(loaders.map((loader) => loader())).catch((error) =>
      console.error('Erreur de préchargement des écrans :', error),
    );
  };
  if (typeof window.requestIdleCallback === 'function') {
    const handle = window.requestIdleCallback(load, { timeout: 4000 });
    return () => window.cancelIdleCallback(handle);
  }
  const timer = window.setTimeout(load, 1500);
  return () => window.clearTimeout(timer);
}
