// The director's dashboard against the real service and the demo school: greeting,
// counters, answering a join request, and an unknown address inside the layout.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startStack, signIn, demoEmail } from '../lib/harness.mjs';

let stack;
let context;
let page;

before(async () => {
  stack = await startStack();
  context = await stack.newContext();
  page = await context.newPage();
});
after(async () => {
  await context?.close();
  await stack?.close();
});

/** The big number under a counter's label. */
async function counter(label) {
  const value = page.getByText(label, { exact: true }).locator('xpath=following-sibling::p[1]');
  return (await value.textContent()).trim();
}

async function counters() {
  return {
    staff: await counter('Personnel total'),
    teachers: await counter('Enseignants'),
    pending: await counter('Demandes en attente'),
  };
}

test('the director sees the dashboard and approves a join request', async () => {
  await signIn(page, stack.client.url, demoEmail('directeur'));
  await page.waitForURL(`${stack.client.url}/dashboard`, { timeout: 10000 });
  const greeting = page.getByRole('heading', { name: /^Bienvenue, / });
  await greeting.waitFor({ timeout: 15000 });
  assert.match(await greeting.textContent(), /^Bienvenue, \S+ \S+/);
  assert.equal(await page.title(), 'Tableau de bord - Norvane');

  assert.deepEqual(await counters(), { staff: '32', teachers: '26', pending: '2' });
  await page.getByText('Actions requises').waitFor();
  await page.getByText('Année ', { exact: false }).first().waitFor();

  // The payment link is always offered, on the service's address (the client is served
  // from another origin here) with the school id.
  const payment = page.getByRole('listitem', { name: 'Paiement de la scolarité' });
  assert.match(await payment.textContent(), new RegExp(`${stack.service.url}/paiement-scolarite/[\\w-]+`));

  const requester = page.getByText('Romuald Sagbo', { exact: true });
  await requester.waitFor();
  await page.getByText('"Professeur de mathématiques, disponible dès la rentrée."').waitFor();
  await page.getByRole('button', { name: 'Approuver la demande de Romuald Sagbo' }).click();
  await page.getByText('Romuald Sagbo', { exact: true }).waitFor({ state: 'detached', timeout: 10000 });
  await page.getByText('Demande approuvée', { exact: false }).first().waitFor();
  // The teacher joined the staff.
  assert.deepEqual(await counters(), { staff: '33', teachers: '27', pending: '1' });

  // Rejecting asks first; cancelling leaves the request waiting.
  await page.getByRole('button', { name: 'Refuser la demande de Nadège Houessou' }).click();
  const dialog = page.getByRole('dialog');
  await dialog.getByRole('button', { name: 'Annuler' }).click();
  await dialog.waitFor({ state: 'detached' });
  await page.getByText('Nadège Houessou', { exact: true }).waitFor();
});

test('an unknown address shows "Page introuvable" inside the management layout', async () => {
  await page.goto(`${stack.client.url}/nulle-part`);
  await page.getByRole('heading', { level: 2, name: 'Page introuvable' }).waitFor({ timeout: 15000 });
  await page.getByRole('complementary', { name: 'Espace Responsable' }).waitFor();
  await page.getByRole('link', { name: "Retour à l'accueil" }).click();
  await page.waitForURL(`${stack.client.url}/dashboard`);
  await page.getByRole('heading', { name: /^Bienvenue, / }).waitFor();
});

test('on a phone the side menu stays out of the way until the top bar opens it', async () => {
  const phone = await stack.newContext({ viewport: { width: 412, height: 823 } });
  const small = await phone.newPage();
  await signIn(small, stack.client.url, demoEmail('directeur'));
  await small.waitForURL(`${stack.client.url}/dashboard`, { timeout: 10000 });
  await small.getByRole('heading', { name: /^Bienvenue, / }).waitFor({ timeout: 15000 });
  const menu = small.getByRole('complementary', { name: 'Espace Responsable' });
  const firstEntry = menu.getByRole('link').first();
  assert.equal(await firstEntry.isVisible(), false, 'the closed menu shows no entry');

  await small.getByRole('button', { name: 'Ouvrir le menu' }).click();
  await firstEntry.waitFor({ state: 'visible', timeout: 5000 });
  const box = await firstEntry.boundingBox();
  assert.ok(box && box.width > 0 && box.x >= 0, 'the entry is laid out on the screen');

  await small.keyboard.press('Escape');
  await firstEntry.waitFor({ state: 'hidden', timeout: 5000 });
  await phone.close();
});
