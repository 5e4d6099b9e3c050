// Signing in, landing areas, session persistence, and offline changes replayed
// against the real service.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import {
  startStack, signIn, demoEmail, launchProfile, tempDir, DEMO_PASSWORD,
} from '../lib/harness.mjs';

let stack;
before(async () => { stack = await startStack(); });
after(async () => { await stack?.close(); });

async function newPage() {
  const context = await stack.newContext();
  const page = await context.newPage();
  return { context, page };
}

async function apiLogin(email) {
  const res = await fetch(`${stack.service.url}/api/login`, {
    method: 'POST', headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ username: email, password: DEMO_PASSWORD }),
  });
  assert.equal(res.status, 200);
  return (await res.json()).token;
}

async function unreadCount(email) {
  const token = await apiLogin(email);
  const res = await fetch(`${stack.service.url}/api/notifications?limit=100&offset=0`, {
    headers: { Authorization: `Bearer ${token}` },
  });
  return (await res.json()).unreadCount;
}

const LANDINGS = [
  ['directeur', '/dashboard'],
  ['censeur', '/dashboard'],
  ['comptable', '/dashboard'],
  ['secretaire', '/dashboard'],
  ['surveillant', '/suivi-seances'],
  ['caissier', '/caisse/scolarites'],
  ['enseignant', '/enseignant/dashboard'],
  ['prof-directeur', '/dashboard'],
];

test('each demo account lands in its own area', async () => {
  for (const [local, landing] of LANDINGS) {
    const { context, page } = await newPage();
    await signIn(page, stack.client.url, demoEmail(local));
    await page.waitForURL(`${stack.client.url}${landing}`, { timeout: 10000 });
    await context.close();
  }
});

test('a wrong password is refused with the generic message', async () => {
  const { context, page } = await newPage();
  await signIn(page, stack.client.url, demoEmail('directeur'), 'not-the-password');
  await page.getByText('Identifiants incorrects').waitFor();
  assert.equal(new URL(page.url()).pathname, '/');
  await context.close();
});

test('"Se souvenir de moi" decides whether the session survives a restart', async () => {
  for (const remember of [false, true]) {
    const profile = tempDir();
    let context = await launchProfile(profile, stack.service.url);
    let page = context.pages()[0] ?? await context.newPage();
    await signIn(page, stack.client.url, demoEmail('directeur'), DEMO_PASSWORD, { remember });
    await page.waitForURL(`${stack.client.url}/dashboard`);
    await context.close();

    context = await launchProfile(profile, stack.service.url);
    page = context.pages()[0] ?? await context.newPage();
    await page.goto(`${stack.client.url}/notifications`);
    if (remember) {
      await page.getByText('Vos notifications').waitFor();
    } else {
      await page.waitForURL(`${stack.client.url}/`);
      await page.getByRole('button', { name: 'Se connecter' }).waitFor();
    }
    await context.close();
  }
});

async function openNotifications(page, local) {
  await signIn(page, stack.client.url, demoEmail(local));
  await page.waitForURL(/\/(dashboard|caisse|enseignant|suivi)/);
  await page.goto(`${stack.client.url}/notifications`);
  await page.getByText('Vos notifications').waitFor();
}

const queueBadge = (page) => page.getByRole('link', { name: /Modifications en attente de synchronisation/ });

for (const how of ['service stopped', 'browser offline']) {
  test(`"Tout marquer comme lu" with the ${how} is queued and replayed once`, async () => {
    const local = how === 'service stopped' ? 'censeur' : 'comptable';
    assert.ok((await unreadCount(demoEmail(local))) > 0, 'the demo account starts with unread notifications');
    const { context, page } = await newPage();
    await openNotifications(page, local);
    const before = stack.service.requestsTo('POST', '/api/notifications/read-all').length;

    if (how === 'service stopped') {
      await stack.service.stop();
    } else {
      // The page can only be reloaded offline from the installed service worker.
      await page.waitForFunction(() => navigator.serviceWorker?.controller != null, null, { timeout: 20000 });
      await context.setOffline(true);
    }

    await page.getByRole('button', { name: 'Tout marquer comme lu' }).click();
    await page.getByText(/Modification enregistrée hors-ligne/).first().waitFor();
    await queueBadge(page).getByText('1', { exact: true }).waitFor();

    await page.reload();
    await page.getByText('Vos notifications').waitFor();
    await queueBadge(page).getByText('1', { exact: true }).waitFor();

    if (how === 'service stopped') await stack.service.start();
    else await context.setOffline(false);

    await page.getByText('1 modification synchronisée').waitFor({ timeout: 45000 });
    await queueBadge(page).waitFor({ state: 'detached' });
    assert.equal(await unreadCount(demoEmail(local)), 0);
    const after = stack.service.requestsTo('POST', '/api/notifications/read-all').length;
    assert.equal(after - before, 1, 'the queued change reaches the service exactly once');
    await context.close();
  });
}

test("another user's log-in empties the queue and says how many changes were dropped", async () => {
  const { context, page } = await newPage();
  await openNotifications(page, 'secretaire');
  await stack.service.stop();
  const markButtons = page.getByRole('button', { name: 'Marquer comme lu' });
  await markButtons.nth(0).click();
  await queueBadge(page).getByText('1', { exact: true }).waitFor();
  await markButtons.nth(0).click();
  await queueBadge(page).getByText('2', { exact: true }).waitFor();
  // Signing out keeps the queue; the next user's log-in decides its fate.
  await page.getByRole('button', { name: 'Déconnexion' }).first().click();
  await page.getByRole('button', { name: 'Se connecter' }).waitFor();
  await stack.service.start();
  await signIn(page, stack.client.url, demoEmail('surveillant'));
  await page.getByText("2 modifications hors-ligne d'un autre compte ont ete supprimees.").waitFor();
  await page.waitForURL(`${stack.client.url}/suivi-seances`);
  assert.ok((await unreadCount(demoEmail('secretaire'))) > 0, 'the dropped changes never reached the service');
  await context.close();
});
