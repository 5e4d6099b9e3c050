// School fees in Chromium against the real service and its demo school: the cashier records
// a payment through the picker and opens its receipt; a payment recorded while the service
// is down is replayed once when it returns; the accountant saves a moratorium on a
// registration's detail page, and goes from the payments hub to the school's payments.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { demoEmail, signIn, startSignedInPage } from '../lib/harness.mjs';

let stack;
let service;
let page;

before(async () => {
  stack = await startSignedInPage('caissier', /\/caisse\/scolarites/);
  ({ service, page } = stack);
});

after(async () => {
  await stack?.close();
});

const auth = (token) => ({ headers: { Authorization: `Bearer ${token}`, Accept: 'application/json' } });

async function api(path, token) {
  const res = await fetch(`${service.url}${path}`, auth(token));
  assert.equal(res.status, 200, `${path} answers ${res.status}`);
  return res.json();
}

const tokenOf = (p) => p.evaluate(() => localStorage.getItem('jwt_token'));

/** The desk's school and an active registration of the year with something left to pay. */
async function owingRegistration(token, skip = []) {
  const desk = await api('/api/cashier/payments?limit=1', token);
  const schoolId = desk.school.id;
  const list = await api(`/api/schools/${schoolId}/registrations?status=active&limit=200`, token);
  const reg = list.items.find((r) => r.remaining >= 20000 && r.student.idNumber && !skip.includes(r.id));
  assert.ok(reg, 'the demo school has a pupil who still owes fees');
  return { schoolId, reg };
}

/** Picker then payment dialog, filled for the pupil found by matricule. */
async function fillPayment(reg, amount, payer) {
  await page.getByRole('button', { name: 'Enregistrer une scolarité' }).click();
  const picker = page.getByRole('dialog', { name: 'Sélectionner un élève' });
  await picker.getByText('Commencez une recherche ou sélectionnez un filtre pour afficher les élèves.').waitFor();
  await picker.getByPlaceholder('Matricule, N° EducMaster ou nom...').fill(reg.student.idNumber);
  await picker.getByRole('button', { name: new RegExp(reg.student.fullname) }).click({ timeout: 20000 });
  const dialog = page.getByRole('dialog', { name: 'Nouveau paiement' });
  await dialog.getByText(reg.student.fullname).waitFor();
  await dialog.getByPlaceholder('0').fill(String(amount));
  await dialog.getByRole('combobox', { name: /Methode de paiement/ }).click();
  await page.getByRole('option', { name: 'Espèces', exact: true }).click();
  await dialog.getByPlaceholder('Nom du payeur (optionnel)').fill(payer);
  return dialog;
}

test('the cashier records a payment through the picker and opens its receipt', async () => {
  await page.getByText('Ma caisse').waitFor({ timeout: 30000 });
  await page.getByText("Encaissé aujourd'hui").waitFor();
  const token = await tokenOf(page);
  const { reg } = await owingRegistration(token);

  const dialog = await fillPayment(reg, 15000, 'Parent guichet');
  await dialog.getByRole('button', { name: 'Enregistrer le paiement' }).click();
  await page.getByText('Paiement enregistre').waitFor();
  await dialog.waitFor({ state: 'detached' });

  const summary = await api(`/api/registrations/${reg.id}/payment-summary`, token);
  assert.equal(summary.summary.totalPaid, reg.totalPaid + 15000);
  const recorded = summary.summary.payments.find((p) => p.payer === 'Parent guichet');
  assert.ok(recorded, 'the payment is in the ledger');

  // The list is read again: the new payment is on it, with its receipt.
  const row = page.getByRole('table', { name: 'Paiements' }).getByRole('row').filter({ hasText: recorded.reference });
  await row.waitFor({ timeout: 20000 });
  const popupPromise = stack.context.waitForEvent('page');
  await row.getByRole('button', { name: `Imprimer le reçu ${recorded.reference}` }).click();
  const popup = await popupPromise;
  await popup.waitForURL(/^blob:/, { timeout: 20000 });
  const head = await popup.evaluate(async () => (await (await fetch(location.href)).text()).slice(0, 5));
  assert.equal(head, '%PDF-');
  await popup.close();
});

test('a payment recorded while the service is down is replayed once when it returns', async () => {
  const token = await tokenOf(page);
  const { reg } = await owingRegistration(token);
  const before = await api(`/api/registrations/${reg.id}/payment-summary`, token);
  const posts = service.requestsTo('POST', `/registrations/${reg.id}/payments`).length;

  // The previous test's success toast must be gone, so that its absence below means something.
  await page.getByText('Paiement enregistre').waitFor({ state: 'detached', timeout: 20000 });
  const dialog = await fillPayment(reg, 10000, 'Parent hors-ligne');
  await service.stop();
  await dialog.getByRole('button', { name: 'Enregistrer le paiement' }).click();
  await page.getByText(/Modification enregistrée hors-ligne/).first().waitFor({ timeout: 30000 });
  await dialog.waitFor({ state: 'detached' });
  // No false success: the payment is not recorded yet.
  assert.equal(await page.getByText('Paiement enregistre').count(), 0);

  await service.start();
  await page.getByText('1 modification synchronisée').waitFor({ timeout: 60000 });
  const now = await api(`/api/registrations/${reg.id}/payment-summary`, token);
  assert.equal(now.summary.totalPaid, before.summary.totalPaid + 10000, 'the balance counts the payment once');
  assert.equal(now.summary.remaining, before.summary.remaining - 10000);
  assert.equal(now.summary.payments.filter((p) => p.payer === 'Parent hors-ligne').length, 1);
  assert.equal(service.requestsTo('POST', `/registrations/${reg.id}/payments`).length - posts, 1, 'one request reached the service');
});

test('the accountant opens a registration detail and saves a moratorium', async () => {
  const context = await stack.browser.newContext({ viewport: { width: 1440, height: 900 } });
  const accountant = await context.newPage();
  try {
    await signIn(accountant, service.url, demoEmail('comptable'));
    await accountant.waitForURL(/\/dashboard/, { timeout: 30000 });
    const token = await tokenOf(accountant);
    const schools = await api('/api/dashboard/director', token);
    const list = await api(`/api/schools/${schools.school.id}/registrations?status=active&limit=200`, token);
    const reg = list.items.find((r) => r.remaining > 0 && !r.hasCustomSchedule);
    assert.ok(reg);

    await accountant.goto(`${service.url}/inscriptions/${reg.id}`);
    await accountant.getByRole('heading', { name: reg.student.fullname }).waitFor({ timeout: 30000 });
    await accountant.getByText("Informations de l'eleve").waitFor();
    await accountant.getByRole('button', { name: 'Échéancier personnalisé' }).click();
    const dialog = accountant.getByRole('dialog', { name: 'Échéancier personnalisé (moratoire)' });
    const amounts = dialog.getByRole('spinbutton', { name: 'Montant (FCFA)' });
    await amounts.first().waitFor({ timeout: 20000 });

    // A sum that misses the fees is refused on the spot.
    const first = Number(await amounts.first().inputValue());
    await amounts.first().fill(String(first + 1));
    await dialog.getByRole('button', { name: 'Enregistrer' }).click();
    await dialog.getByText(/^La somme des tranches \(.*\) doit être égale aux frais de l'élève/).waitFor();

    await dialog.getByRole('button', { name: 'Réinitialiser depuis la classe' }).click();
    await dialog.getByPlaceholder('Ex. : demande du parent pour un étalement des paiements').fill('Étalement accordé au parent');
    await dialog.getByRole('button', { name: 'Enregistrer' }).click();
    await accountant.getByText('Échéancier enregistré').waitFor();
    await dialog.waitFor({ state: 'detached' });

    const schedule = await api(`/api/registrations/${reg.id}/schedule`, token);
    assert.equal(schedule.hasCustomSchedule, true);
    assert.equal(schedule.reason, 'Étalement accordé au parent');
    assert.equal(
      schedule.customInstallments.reduce((sum, line) => sum + line.amount, 0),
      schedule.totalFee,
    );
    assert.ok(schedule.setBy, 'the service records who granted it');
  } finally {
    await context.close();
  }
});

test("the accountant goes from the payments hub to the school's payments and filters them", async () => {
  const context = await stack.browser.newContext({ viewport: { width: 1440, height: 900 } });
  const accountant = await context.newPage();
  try {
    await signIn(accountant, service.url, demoEmail('comptable'));
    await accountant.waitForURL(/\/dashboard/, { timeout: 30000 });
    const token = await tokenOf(accountant);
    const { school } = await api('/api/dashboard/director', token);
    const all = await api(`/api/schools/${school.id}/payments?limit=20`, token);
    const momo = await api(`/api/schools/${school.id}/payments?method=momo&limit=20`, token);
    assert.ok(all.view.totalItems > momo.view.totalItems && momo.view.totalItems > 0, 'the demo has payments by several methods');

    await accountant.goto(`${service.url}/paiements`);
    await accountant.getByRole('link', { name: /Scolarités/ }).click();
    await accountant.waitForURL(/\/comptabilite\/paiements$/);
    await accountant.getByText('Total paiements').waitFor({ timeout: 30000 });
    // The newest payment comes first, with its reference.
    await accountant.getByRole('cell', { name: all.items[0].reference, exact: true }).waitFor({ timeout: 30000 });

    await accountant.getByRole('combobox', { name: 'Méthode' }).click();
    await accountant.getByRole('option', { name: 'Mobile Money' }).click();
    await accountant.getByRole('cell', { name: momo.items[0].reference, exact: true }).waitFor({ timeout: 20000 });
  } finally {
    await context.close();
  }
});
