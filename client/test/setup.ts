import 'fake-indexeddb/auto';
import '@testing-library/jest-dom/vitest';

// What jsdom lacks and Radix selects use: scrolling the chosen item into view, and pointer capture.
Element.prototype.scrollIntoView ??= function scrollIntoView() {};
Element.prototype.hasPointerCapture ??= () => false;
Element.prototype.releasePointerCapture ??= () => undefined;
