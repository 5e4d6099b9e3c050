// Widths of elements as the browser lays them out, reported by one shared ResizeObserver. It
// answers after the browser's own layout, where reading offsetWidth after each render forced a
// synchronous layout on every commit (on a slow phone, a screen full of buttons stalled).

type Report = (width: number) => void;

const reports = new WeakMap<Element, Report>();
let observer: ResizeObserver | undefined;

function sharedObserver(): ResizeObserver | undefined {
  if (!observer && typeof ResizeObserver === 'function') {
    observer = new ResizeObserver((entries) => {
      for (const entry of entries) {
        const width = entry.borderBoxSize?.[0]?.inlineSize ?? entry.contentRect.width;
        reports.get(entry.target)?.(width);
      }
    });
  }
  return observer;
}

/** Calls `report` with the element's border-box width whenever it changes; answers the stop. */
export function watchWidth(element: Element, report: Report): () => void {
  const shared = sharedObserver();
  if (!shared) return () => undefined;
  reports.set(element, report);
  shared.observe(element);
  return () => {
    shared.unobserve(element);
    reports.delete(element);
  };
}
