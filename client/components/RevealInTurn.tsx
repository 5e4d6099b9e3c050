import { Children, startTransition, useEffect, useState, type ReactNode } from 'react';
import { afterPaint } from '@/core/idle';

/**
 * Shows its children (sections of a long screen) one after the other, each added after the
 * previous one has painted. A slow phone then builds and lays out the screen in several short
 * tasks instead of one long one, so that a tap is answered while the lower sections arrive.
 * Put first what the screen shows at the top: it comes with the first paint.
 */
export function RevealInTurn({ children }: { children: ReactNode }) {
  const sections = Children.toArray(children);
  // Once every section is out, a section that appears later shows at once.
  const [shown, setShown] = useState(1);
  const total = sections.length;
  const complete = shown >= total;

  useEffect(() => {
    if (complete) return;
    const reveal = () => setShown((count) => (count + 1 >= total ? Number.POSITIVE_INFINITY : count + 1));
    return afterPaint(() => startTransition(reveal));
  }, [complete, shown, total]);

  return <>{complete ? sections : sections.slice(0, shown)}</>;
}
