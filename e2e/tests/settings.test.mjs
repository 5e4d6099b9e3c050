// The settings page in Chromium against the real service and its demo school: the periods tab
// keeps a cut whose first period carries grades, the series tab keeps a series that classes
// carry, the payroll tab applies a rate to a cycle, and the recruitment tab edits the documents
// asked of candidates.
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
  return readOwnSchool(page, service.url, path);
}

const periodRows = () => page.getByRole('list', { name: 'Périodes' }).getByRole('listitem');
const names = async () => page.getByLabel('Nom', { exact: true }).evaluateAll((inputs) => inputs.map((i) => i.value));

async function saveAndWait() {
  await page.getByRole('button', { name: 'Enregistrer' }).click();
  await page.getByText('Découpage enregistré').first().waitFor();
  await page.getByText('Découpage enregistré').first().waitFor({ state: 'detached', timeout: 10000 });
}

test('keeps the cut of a year whose first trimester carries grades', async () => {
  await page.goto(`${service.url}/parametres?tab=periods`);
  await page.getByRole('tab', { name: 'Périodes', selected: true }).waitFor({ timeout: 30000 });
  await page.getByText(/Les dates doivent rester dans l'année académique \(\d{2}\/\d{2}\/\d{4} → \d{2}\/\d{2}\/\d{4}\)/).waitFor();
  // The demo school has three trimesters, and its teachers graded in the first.
  await page.waitForFunction(() => document.querySelectorAll('ul[aria-label="Périodes"] > li').length === 3);
  const before = (await read('/academic-periods')).items;
  assert.ok(before[0].assessmentsCount > 0, 'the first trimester carries assessments');
  assert.equal(before[0].canDelete, false);

  // A ready-made schedule would remove it: refused on the page, nothing sent.
  await page.getByRole('button', { name: 'Proposer des semestres' }).click();
  await page.getByText('Découpage par défaut impossible').waitFor();
  await page.getByText(`« ${before[0].name} » porte déjà des notes. Ajustez les dates à la main.`).waitFor();
  assert.deepEqual(await names(), before.map((p) => p.name));
  assert.deepEqual((await read('/academic-periods')).items.map((p) => p.id), before.map((p) => p.id));
});

test('refuses unticking a series that classes carry, and saves another choice', async () => {
  await page.goto(`${service.url}/parametres?tab=series`);
  const d = page.getByRole('checkbox', { name: /^D Mathématiques et sciences de la nature/ });
  await d.waitFor({ timeout: 30000 });
  await page.getByText('Tout le catalogue est proposé.').waitFor();
  assert.equal(await d.isChecked(), true);

  // Seconde D, Première D and Terminale D carry it.
  await d.click();
  await page.getByText('3 classe(s) utilisent D : impossible de la retirer.').waitFor();
  assert.equal(await d.isChecked(), true);

  await page.getByRole('checkbox', { name: /^F4 Génie civil/ }).click();
  await page.getByRole('button', { name: 'Enregistrer' }).click();
  await page.getByText('Séries / filières enregistrées').waitFor();
  const series = await read('/series');
  assert.equal(series.allEnabled, false);
  assert.ok(series.enabledCodes.includes('D'));
  assert.ok(!series.enabledCodes.includes('F4'));
  assert.equal(series.enabledCodes.length, series.items.length - 1);
});

test('applies a rate to every level of a cycle and sends only the rates above 0', async () => {
  await page.goto(`${service.url}/parametres?tab=payroll`);
  const heading = page.getByRole('button', { name: 'Lycée (3 niveaux, 3 configures)' });
  await heading.waitFor({ timeout: 30000 });
  const lycee = page.locator('section').filter({ has: heading });
  await lycee.getByLabel('Appliquer a tous :').fill('2500');
  await lycee.getByLabel('Appliquer a tous :').press('Enter');
  for (const level of ['Seconde', 'Première', 'Terminale']) assert.equal(await lycee.getByLabel(level).inputValue(), '2500');
  await lycee.getByLabel('Seconde').fill('0');
  await page.getByRole('button', { name: 'Lycée (3 niveaux, 2 configures)' }).waitFor();
  await page.getByRole('button', { name: 'Enregistrer' }).click();
  await page.getByText('Parametres de remuneration enregistres').waitFor();

  const year = (await read('/academic-periods')).year.id;
  const { settings } = await read(`/payroll-settings?yearId=${year}`);
  const rates = Object.fromEntries(settings.defaultHourlyRates.map((r) => [r.level, r.rate]));
  assert.equal(rates['2nde'], undefined);
  assert.equal(rates['1ere'], 2500);
  assert.equal(rates.Tle, 2500);
  assert.equal(rates['6e'], 3000);
  assert.equal(settings.extraSessionCoefficient, 1.5);
});

test('adds and deletes a document asked of teacher candidates', async () => {
  await page.goto(`${service.url}/parametres?tab=recruitment`);
  await page.getByRole('region', { name: 'Lien de recrutement en ligne' }).getByText(/\/recrutement\//).waitFor({ timeout: 30000 });
  const table = page.getByRole('table', { name: 'Documents requis pour les enseignants' });
  await table.getByRole('cell', { name: 'Casier judiciaire', exact: true }).waitFor();
  await page.getByRole('button', { name: 'Mettre a jour' }).waitFor();

  await page.getByRole('button', { name: 'Ajouter un document' }).click();
  const dialog = page.getByRole('dialog', { name: 'Ajouter un document requis' });
  await dialog.getByLabel('Nom du document').fill('Attestation de service');
  await dialog.getByRole('switch', { name: 'Document obligatoire' }).click();
  await dialog.getByRole('button', { name: 'Ajouter' }).click();
  await page.getByText('Document ajoute avec succes').waitFor();
  await table.getByRole('row').filter({ hasText: 'Attestation de service' }).getByText('Optionnel').waitFor();

  await page.getByRole('button', { name: 'Supprimer CV' }).click();
  const confirm = page.getByRole('dialog', { name: 'Confirmer la suppression' });
  await confirm.getByText('Etes-vous sur de vouloir supprimer le document "CV"? Cette action est irreversible.').waitFor();
  await confirm.getByRole('button', { name: 'Supprimer' }).click();
  await page.getByText('Document supprime avec succes').waitFor();

  const documents = await read('/teacher-required-documents');
  assert.deepEqual(documents.items.map((d) => [d.name, d.isRequired]).sort(), [
    ['Attestation de service', false],
    ['Casier judiciaire', true],
    ['Diplôme', true],
  ]);
});
