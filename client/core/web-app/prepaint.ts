// The sign-in screen that the entry document carries (rendered at build time, shown by
// /boot.js before any script of the application runs). Nothing here imports React: this runs
// in the entry chunk, before the renderer has loaded.

import { afterPaint } from '@/core/idle';

declare global {
  interface Window {
    /** Set by /boot.js when the entry document's sign-in screen is shown. */
    __norvaneBoot?: { heldForm: HTMLFormElement | null; done: boolean; interacted?: boolean };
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

/**
 * Drops the build-time markup, for a start that renders into an empty root (any other address,
 * a stored session, or a document without that markup, as the development server's); /boot.js
 * stops holding forms.
 */
export function discardPrepaintedScreen(container: HTMLElement): void {
  const boot = window.__norvaneBoot;
  if (boot) {
    boot.done = true;
    boot.heldForm = null;
  }
  if (!container.hasAttribute(PREPAINTED_ATTRIBUTE)) return;
  container.replaceChildren();
  container.removeAttribute(PREPAINTED_ATTRIBUTE);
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

/**
 * The full style sheet: the entry document carries the rules of its sign-in screen inline and
 * only preloads the rest (see build-tools/prepaint-plugin.ts); applied before React renders.
 */
export function applyStyleSheet(): Promise<void> {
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

/** The user's own input: touching or clicking the page, a key, typed or filled-in text, a submit (as /boot.js lists them). */
const INTERACTIONS = ['pointerdown', 'touchstart', 'keydown', 'input', 'submit'] as const;

/**
 * Settles on the user's first interaction with the page. The sign-in screen of the entry
 * document works as plain HTML until React takes it over (fields take input, /boot.js holds a
 * submit, links navigate), so a slow phone spends no time on the application's start while the
 * visitor only looks; the scripts are already downloaded (preloaded) by then. A focus alone
 * (the e-mail field's autofocus) is not an interaction.
 */
export function firstInteraction(target: Pick<Window, 'addEventListener' | 'removeEventListener'> = window): Promise<void> {
  // One that came before this script ran was noted by /boot.js.
  if (window.__norvaneBoot?.interacted) return Promise.resolve();
  return new Promise((resolve) => {
    const options = { capture: true, passive: true } as const;
    const settle = () => {
      for (const type of INTERACTIONS) target.removeEventListener(type, settle, options);
      resolve();
    };
    for (const type of INTERACTIONS) target.addEventListener(type, settle, options);
  });
}

/** Lets the browser paint and handle input before the next step of the start. */
export function nextTask(): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, 0));
}

/**
 * Settles once the browser has painted what it has (the sign-in screen of the entry document),
 * so that the first paint never waits for the start-up code; at most `limitMs` later, since a
 * page in the background gets no frames.
 */
export function afterFirstPaint(limitMs = 100): Promise<void> {
  return new Promise((resolve) => afterPaint(resolve, limitMs));
}
