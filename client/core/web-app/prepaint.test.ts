import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { discardPrepaintedScreen, finishTakeOver, firstInteraction, hasPrepaintedScreen } from './prepaint';

let root: HTMLElement;

beforeEach(() => {
  document.body.innerHTML = '<div id="root" data-prepainted><form><input name="identifier"></form></div>';
  root = document.getElementById('root')!;
});

afterEach(() => {
  delete window.__norvaneBoot;
  document.documentElement.removeAttribute('data-prepaint');
});

/** What /boot.js leaves when it shows the sign-in screen. */
function bootShowedSignIn(heldForm: HTMLFormElement | null = null) {
  document.documentElement.setAttribute('data-prepaint', 'sign-in');
  window.__norvaneBoot = { heldForm, done: false };
}

describe('the sign-in screen of the entry document', () => {
  it.each([
    { name: 'boot.js showed it', boot: true, markup: true, taken: true },
    { name: 'boot.js kept it hidden (another address, a stored session)', boot: false, markup: true, taken: false },
    { name: 'the document has no such markup (development server)', boot: true, markup: false, taken: false },
  ])('$name: hydrated $taken', ({ boot, markup, taken }) => {
    if (boot) bootShowedSignIn();
    if (!markup) root.removeAttribute('data-prepainted');
    expect(hasPrepaintedScreen(root)).toBe(taken);
  });

  it('after the take-over, a form submitted before is submitted again, once', () => {
    const form = root.querySelector('form')!;
    const submit = vi.spyOn(form, 'requestSubmit').mockImplementation(() => undefined);
    bootShowedSignIn(form);
    finishTakeOver(root);
    finishTakeOver(root);
    expect(submit).toHaveBeenCalledTimes(1);
    expect(window.__norvaneBoot).toEqual({ heldForm: null, done: true });
    expect(root.hasAttribute('data-prepainted')).toBe(false);
  });

  it('a start that renders into an empty root drops the markup and stops holding forms', () => {
    bootShowedSignIn(root.querySelector('form'));
    discardPrepaintedScreen(root);
    expect(root.childNodes).toHaveLength(0);
    expect(root.hasAttribute('data-prepainted')).toBe(false);
    expect(window.__norvaneBoot).toEqual({ heldForm: null, done: true });
  });
});

describe('the first interaction', () => {
  const settled = async (promise: Promise<void>) => {
    let done = false;
    void promise.then(() => (done = true));
    await new Promise((r) => setTimeout(r, 0));
    return done;
  };

  it.each(['pointerdown', 'touchstart', 'keydown', 'input', 'submit'])('%s starts the application', async (type) => {
    const target = new EventTarget();
    const remove = vi.spyOn(target, 'removeEventListener');
    const interaction = firstInteraction(target as unknown as Window);
    target.dispatchEvent(new Event(type));
    expect(await settled(interaction)).toBe(true);
    expect(remove).toHaveBeenCalledTimes(5); // every listener goes
  });

  it('one noted by boot.js before the start-up code ran counts', async () => {
    bootShowedSignIn();
    window.__norvaneBoot!.interacted = true;
    expect(await settled(firstInteraction(new EventTarget() as unknown as Window))).toBe(true);
  });

  it.each(['focus', 'focusin', 'scroll', 'pointermove'])('%s alone does not', async (type) => {
    const target = new EventTarget();
    const interaction = firstInteraction(target as unknown as Window);
    target.dispatchEvent(new Event(type));
    expect(await settled(interaction)).toBe(false);
  });
});
