import { useRef } from 'react';

const UNSET = Symbol('unset');

/**
 * Runs `action` during render on the first render and whenever `key` differs (by Object.is)
 * from the key of the previous render. Used to reset local state when a screen's subject
 * changes, without an extra render pass.
 */
export function useSyncOnChange<K>(key: K, action: () => void): void {
  const previous = useRef<K | typeof UNSET>(UNSET);
  if (previous.current === UNSET || !Object.is(previous.current, key)) {
    previous.current = key;
    action();
  }
}
