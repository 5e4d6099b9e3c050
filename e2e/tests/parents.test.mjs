// The parents screen in Chromium against the real service and its demo school: the secretary
// finds a pupil by its matricule, records a parent for it, finds the parent in the list,
// changes its smartphone answer and links a second child.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { readOwnSchool, startSignedInPage } from '../lib/harness.mjs';

let stack;
let service;
let page;

before(async () => {
  stack = await startSignedInPage('secretaire');
  ({ service, page } = stack);
});

after(async () => {
  await stack?.close();
});

/** The parents of the demo school whose name holds `search`, read with the secretary's token. */
async function parentsNamed(search) {
  return (await readOwnSchool(page, service.url, `/parents?search=${encodeURIComponent(search)}`)).items;
}

test('creates a parent for a pupil found by matricule, sets its smartphone and links another child', async () => {
  // Two pupils of the year in progress, each with its matricule.
  const registrations = (await readOwnSchool(page, service.url, '/registrations?limit=5', { withYear: true })).items;
  const [first, second] = registrations.map((r) => r.student).filter((s) => s.idNumber);
  assert.ok(first && second, 'the demo school has pupils with a matricule');
  // A fresh NPI and family name, so that the parent is new to the demo data.
  const npi = String(9000000000 + Math.floor(Math.random() * 999999999));
  const lastname = `PARENTTEST${npi.slice(-4)}`;

  await page.goto(`${service.url}/parents`);
  await page.getByRole('table', { name: 'Parents' }).waitFor({ timeout: 30000 });
  await page.getByText(/^Page 1 sur \d+ \(\d+ resultats\)$/).waitFor();

  await page.getByRole('button', { name: 'Nouveau parent' }).click();
  const dialog = page.getByRole('dialog', { name: 'Nouveau parent' });
  await dialog.getByLabel(/Numéro matricule ou Educmaster de l'élève/).fill(first.idNumber);
  await dialog.getByRole('button', { name: 'Rechercher' }).click();
  await dialog.getByText(`${first.lastname} ${first.firstname} - ${first.idNumber}`).waitFor();

  await dialog.getByLabel(/Numéro NPI/).fill(npi);
  await dialog.getByLabel(/Nom du parent/).fill(lastname);
  await dialog.getByLabel(/Prénom du parent/).fill('Océane');
  await dialog.getByLabel(/Téléphone du parent/).fill('22997112233');
  await dialog.getByRole('combobox', { name: /smartphone/ }).click();
  await page.getByRole('option', { name: 'Oui' }).click();
  await dialog.getByRole('button', { name: 'Enregistrer le parent' }).click();
  await page.getByText('Parent enregistré').waitFor();
  await dialog.waitFor({ state: 'detached' });

  const [created] = await parentsNamed(lastname);
  assert.equal(created.npi, npi);
  assert.equal(created.hasSmartphone, true);
  assert.deepEqual(created.students.map((s) => s.id), [first.id]);

  await page.getByPlaceholder('Rechercher un parent...').fill(lastname);
  const row = page.getByRole('row', { name: new RegExp(`${lastname} Océane`) });
  await row.getByText(`${first.lastname} ${first.firstname}`).waitFor();
  await page.getByText('Page 1 sur 1 (1 resultats)').waitFor();

  await row.getByRole('combobox', { name: `Smartphone de ${lastname} Océane` }).click();
  await page.getByRole('option', { name: 'Non' }).click();
  await page.getByText('Information mise a jour').waitFor();
  // Choosing in the cell never opens the details.
  assert.equal(await page.getByRole('dialog').count(), 0);
  assert.equal((await parentsNamed(lastname))[0].hasSmartphone, false);

  await row.getByRole('button', { name: `Détails de ${lastname} Océane` }).click();
  const details = page.getByRole('dialog', { name: `${lastname} Océane` });
  await details.getByText('Enfants (1)').waitFor();
  await details.getByLabel('N° matricule ou Educmaster').fill(second.idNumber);
  await details.getByRole('button', { name: 'Rattacher' }).click();
  await details.getByText('Enfants (2)').waitFor();
  await details.getByText(`${second.lastname} ${second.firstname}`).waitFor();
  await details.getByText('2 enfants').waitFor();

  const [linked] = await parentsNamed(lastname);
  assert.deepEqual(linked.students.map((s) => s.id).sort(), [first.id, second.id].sort());
});
