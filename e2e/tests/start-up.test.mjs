// The first paint on a slow network: the entry document carries the sign-in screen, shown
// before any script of the application has run, and React takes that markup over at the
// visitor's first interaction. The application's scripts are held back here, as a slow
// network would.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { startStack, demoEmail, DEMO_PASSWORD } from '../lib/harness.mjs';

let stack;
before(async () => { stack = await startStack(); });
after(async () => { await stack?.close(); });

/** A page whose application scripts wait until `release()` is called. */
async function pageWithHeldScripts() {
  const context = await stack.newContext({ viewport: { width: 412, height: 823 } });
  let release;
  const gate = new Promise((r) => { release = r; });
  await context.route(/\/assets\/.*\.js$/, async (route) => { await gate; await route.continue(); });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  return { context, page, release, errors };
}

const takenOver = (page) => page.waitForFunction(() => !document.getElementById('root').hasAttribute('data-prepainted'), null, { timeout: 30000 });

test('the sign-in screen paints without the scripts, and React takes over the same elements in place', async () => {
  const { context, page, release, errors } = await pageWithHeldScripts();
  await page.goto(`${stack.client.url}/`, { waitUntil: 'commit' });
  const heading = page.getByRole('heading', { name: 'Bienvenue' });
  await heading.waitFor({ timeout: 10000 });
  assert.equal(await page.getByText('Connectez-vous à votre compte').isVisible(), true);
  assert.equal(await page.getByRole('button', { name: 'Se connecter' }).isVisible(), true);
  assert.equal(await page.getByLabel('Se souvenir de moi').isChecked(), true);
  const element = await heading.elementHandle();
  const boxes = async () => page.evaluate(() => ['h1', 'form', 'button[type=submit]'].map((s) => {
    const r = document.querySelector(s).getBoundingClientRect();
    return [s, Math.round(r.x), Math.round(r.y), Math.round(r.width), Math.round(r.height)];
  }));
  const before = await boxes();

  assert.equal(await page.title(), 'Connexion - Norvane');
  assert.equal(await page.evaluate(() => document.activeElement?.getAttribute('autocomplete')), 'username', 'the e-mail field takes the keyboard');

  // The scripts arrive, but the application starts only once the visitor touches the page.
  release();
  await page.waitForLoadState('load');
  await page.waitForTimeout(500);
  assert.equal(await page.evaluate(() => document.getElementById('root').hasAttribute('data-prepainted')), true);
  await page.getByLabel('Se souvenir de moi').hover();
  await page.waitForTimeout(200);
  assert.equal(await page.evaluate(() => document.getElementById('root').hasAttribute('data-prepainted')), true, 'a pointer passing over is no interaction');
  await page.keyboard.press('Shift');
  await takenOver(page);
  assert.equal(await element.evaluate((h) => h.isConnected), true, 'the heading painted first is the one React keeps');
  assert.deepEqual(await boxes(), before, 'nothing moves when React takes over');
  assert.equal(await page.title(), 'Connexion - Norvane');
  assert.deepEqual(errors, []);
  await context.close();
});

test('what is typed and submitted before the scripts run signs in once they do', async () => {
  const { context, page, release } = await pageWithHeldScripts();
  await page.goto(`${stack.client.url}/`, { waitUntil: 'commit' });
  await page.getByLabel('E-mail ou NPI').fill(demoEmail('directeur'));
  await page.getByLabel('Mot de passe', { exact: true }).fill(DEMO_PASSWORD);
  await page.getByRole('button', { name: 'Se connecter' }).click();
  await page.waitForTimeout(300);
  assert.equal(new URL(page.url()).search, '', 'the form is not sent by the browser itself');
  assert.equal(new URL(page.url()).pathname, '/');

  release();
  await page.waitForURL(`${stack.client.url}/dashboard`, { timeout: 30000 });
  await context.close();
});

test('the sign-in screen of the entry document is shown only at "/" with no stored session', async () => {
  const session = JSON.stringify({ token: 'x.y.z', roles: ['ROLE_DIRECTOR'], email: demoEmail('directeur') });
  const cases = [
    { path: '/', stored: null, shown: true },
    { path: '/', stored: session, shown: false },
    { path: '/forgot-password', stored: null, shown: false },
    { path: '/notifications', stored: session, shown: false },
  ];
  for (const { path, stored, shown } of cases) {
    const { context, page, release } = await pageWithHeldScripts();
    if (stored) await context.addInitScript((value) => localStorage.setItem('auth', value), stored);
    await page.goto(`${stack.client.url}${path}`, { waitUntil: 'commit' });
    await page.waitForSelector('#root', { state: 'attached' });
    await page.waitForFunction(() => document.readyState !== 'loading' || document.getElementById('root')?.firstChild);
    assert.equal(await page.getByRole('heading', { name: 'Bienvenue' }).isVisible(), shown, `${path} ${stored ? 'signed in' : 'guest'}`);
    release();
    await context.close();
  }
});
