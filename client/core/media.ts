import { useSyncExternalStore } from 'react';

/** The side menu's breakpoint: from here on it is a column beside the screen, not a drawer. */
export const WIDE_SCREEN = '(min-width: 1024px)';

/**
 * Whether the CSS media query matches now, kept current as the window changes. Where the
 * page has no `matchMedia` (the unit tests' DOM), it answers `fallback`.
 */
export function useMediaQuery(query: string, fallback = true): boolean {
  return useSyncExternalStore(
    (onChange) => {
      if (typeof window.matchMedia !== 'function') return () => {};
      const list = window.matchMedia(query);
      list.addEventListener('change', onChange);
      return () => list.removeEventListener('change', onChange);
    },
    () => (typeof window.matchMedia === 'function' ? window.matchMedia(query).matches : fallback),
  );
}
