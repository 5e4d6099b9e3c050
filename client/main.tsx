import { afterFirstPaint, applyStyleSheet, firstInteraction, hasPrepaintedScreen, nextTask } from '@/core/web-app/prepaint';
import './assets/styles.css';

const container = document.getElementById('root');
if (!container) throw new Error('Élément racine introuvable');
const root: HTMLElement = container;

// The start-up code runs in several tasks rather than one long one, so that a slow phone can
// handle input in between: React's renderer, the router and its route table, then the
// application and its screen.
// On the sign-in screen of the entry document, the start waits for the visitor's first
// interaction (see firstInteraction).
async function start() {
  const prepainted = hasPrepaintedScreen(root);
  if (prepainted) {
    await afterFirstPaint();
    await firstInteraction();
  }
  const styles = applyStyleSheet();
  const renderer = await import('react-dom/client');
  await nextTask();
  await import('@/screens');
  await nextTask();
  const { takeOver } = await import('./take-over');
  await nextTask();
  await takeOver(root, prepainted, renderer, styles);
}

void start();
