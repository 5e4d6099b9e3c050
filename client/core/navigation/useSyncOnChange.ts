import { useState } from 'react';

const UNSET = Symbol('unset');

/**
 * Runs `action` during render on the first render and whenever `key` differs (by Object.is)
 * from the key of the previous render. Used to reset local state when a screen's subject
 * changes, without an extra committed render.
 */
export function useSyncOnChange<K>(key: K, action: () => void): void {
  // React re-renders at once, before any child, when state is set while rendering.
  const [previous, setPrevious] = useState<K | typeof UNSET>(UNSET);
  if (previous === UNSET || !Object.is(previous, key)) {
    setPrevious(() => key);
    action();
  }
}
