// The settings page's enrolment and money tabs in Chromium against the real service and its
// demo school: required documents, the fee grid with its installment check, a payment
// provider whose secret never comes back, and a bank account.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { readOwnSchool, startSignedInPage } from '../lib/harness.mjs';

let stack;
let service;
let page;

before(async () => {
  stack = await startSignedInPage('directeur');
  ({ service, page } = stack);
});

after(async () => {
  await stack?.close();
});

/** A read of the demo school with the signed-in director's token. */
function read(path) {
  return readOwnSchool(page, service.url, path, { withYear: true });
}

test('adds a required document, then deletes it after confirmation', async () => {
  await page.goto(`${service.url}/parametres`);
  await page.getByRole('tab', { name: 'Inscriptions', selected: true }).waitFor({ timeout: 30000 });
  // The demo school's settings exist: the form updates them.
  await page.getByRole('button', { name: 'Mettre a jour' }).waitFor();

  await page.getByRole('button', { name: 'Ajouter un document' }).click();
  const dialog = page.getByRole('dialog', { name: 'Nouveau document requis' });
  await dialog.getByRole('button', { name: 'Ajouter' }).click();
  await dialog.getByText('Le nom est requis').waitFor();
  await dialog.getByLabel('Nom du document').fill('Certificat de scolarité');
  await dialog.getByRole('button', { name: 'Ajouter' }).click();
  await page.getByText('Document ajoute avec succes').waitFor();
  await page.getByRole('cell', { name: 'Certificat de scolarité', exact: true }).waitFor();
  assert.ok((await read('/required-documents')).items.some((d) => d.name === 'Certificat de scolarité'));

  await page.getByRole('button', { name: 'Supprimer Certificat de scolarité' }).click();
  const confirm = page.getByRole('alertdialog').or(page.getByRole('dialog', { name: 'Supprimer le document ?' }));
  await confirm.getByText('"Certificat de scolarité"').waitFor();
  await confirm.getByRole('button', { name: 'Supprimer' }).click();
  await page.getByText('Document supprime avec succes').waitFor();
  await page.getByRole('cell', { name: 'Certificat de scolarité', exact: true }).waitFor({ state: 'detached' });
  assert.ok(!(await read('/required-documents')).items.some((d) => d.name === 'Certificat de scolarité'));
});

test('refuses installments that do not add up to the tuition, then saves the grid', async () => {
  await page.goto(`${service.url}/parametres?tab=fees`);
  const tle = page.getByRole('group', { name: 'Terminale D 1' });
  await tle.getByLabel('Frais de scolarite (FCFA)').waitFor({ timeout: 30000 });
  await tle.getByLabel('Frais de scolarite (FCFA)').fill('300000');
  await tle.getByRole('combobox', { name: 'Tranches de Terminale D 1' }).click();
  await page.getByRole('option', { name: '3 tranches', exact: true }).click();
  const amounts = tle.getByPlaceholder('Montant');
  for (const [index, amount] of ['100000', '100000', '90000'].entries()) await amounts.nth(index).fill(amount);
  await tle.getByText(/\(attendu : 300\s000 FCFA\)/).waitFor();

  await page.getByRole('button', { name: 'Enregistrer les frais' }).click();
  await page.getByText(/La somme des tranches \(290\s000 FCFA\) ne correspond pas aux frais de scolarite \(300\s000 FCFA\) pour Terminale D 1/).waitFor();
  assert.equal(
    (await read('/classroom-fees')).items.find((row) => row.classroomFullName === 'Terminale D 1').tuitionFee,
    180000,
    'nothing was sent',
  );

  await amounts.nth(2).fill('100000');
  await page.getByRole('button', { name: 'Enregistrer les frais' }).click();
  await page.getByText('Frais enregistres avec succes').waitFor();
  const saved = (await read('/classroom-fees')).items.find((row) => row.classroomFullName === 'Terminale D 1');
  assert.equal(saved.tuitionFee, 300000);
  assert.deepEqual(saved.installments.map((line) => line.amount), [100000, 100000, 100000]);
});

test('a provider needing a configuration saves with its form, and its secret never comes back', async () => {
  await page.goto(`${service.url}/parametres?tab=payments`);
  const fedapay = page.getByRole('region', { name: 'FedaPay' });
  await fedapay.getByRole('switch', { name: 'Activer FedaPay' }).waitFor({ timeout: 30000 });
  // Without its keys, flipping the switch saves nothing yet.
  await fedapay.getByRole('switch', { name: 'Activer FedaPay', checked: false }).click();
  await fedapay.getByRole('switch', { name: 'Activer FedaPay', checked: true }).waitFor();
  assert.equal(service.requestsTo('POST', '/payment-providers').length, 0);

  // Its configuration opens: "Enregistrer" is what comes next.

  await fedapay.getByLabel(/Clé publique/).fill('pk_live_demo');
  await fedapay.getByLabel(/Clé secrète/).fill('sk_live_very_secret');
  await fedapay.getByRole('button', { name: 'Enregistrer' }).click();
  await page.getByText('FedaPay mis a jour').waitFor();
  const provider = (await read('/payment-providers')).providers.find((p) => p.provider === 'fedapay');
  assert.equal(provider.enabled, true);
  assert.equal(provider.hasRequiredConfig, true);
  assert.equal(provider.config.secret_key, '');
  assert.equal(provider.config.public_key, 'pk_live_demo');
});

test('adds a bank account and deletes it after the browser confirmation', async () => {
  await page.goto(`${service.url}/parametres?tab=payments`);
  await page.getByRole('button', { name: 'Ajouter un compte bancaire' }).click({ timeout: 30000 });
  const dialog = page.getByRole('dialog', { name: 'Ajouter un compte bancaire' });
  await dialog.getByLabel(/Nom de la banque/).fill('  Banque Atlantique ');
  await dialog.getByLabel(/Titulaire du compte/).fill('CS Les Lauréats');
  await dialog.getByRole('button', { name: 'Ajouter' }).click();
  await page.getByText('Veuillez remplir les champs obligatoires').waitFor();
  await dialog.getByLabel(/Numero de compte/).fill('BJ066 01001 000123456789');
  await dialog.getByRole('button', { name: 'Ajouter' }).click();
  await page.getByText('Compte bancaire ajoute').waitFor();
  const accounts = (await read('/bank-accounts')).items;
  assert.ok(accounts.some((a) => a.bankName === 'Banque Atlantique' && a.iban === null));

  page.once('dialog', (confirmation) => {
    assert.equal(confirmation.message(), 'Supprimer ce compte bancaire ?');
    void confirmation.accept();
  });
  await page.getByRole('button', { name: 'Supprimer le compte Banque Atlantique' }).click();
  await page.getByText('Compte bancaire supprime').waitFor();
  assert.ok(!(await read('/bank-accounts')).items.some((a) => a.bankName === 'Banque Atlantique'));
});
