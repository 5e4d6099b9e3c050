// The classes screens in Chromium against the real service and its demo school: the class
// table, creating a class, renaming a group, and saving a class syllabus on the report-cards page.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { startSignedInPage } from '../lib/harness.mjs';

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

const table = () => page.getByRole('table', { name: 'Classes' });

test('the class table lists the demo classes and searches them', async () => {
  await page.goto(`${service.url}/classes`);
  await table().getByRole('cell', { name: 'Terminale D 1', exact: true }).waitFor({ timeout: 30000 });
  await page.getByText('Gestion des classes').waitFor();
  const row = table().getByRole('row').filter({ hasText: 'Terminale D 1' });
  assert.deepEqual(
    (await row.getByRole('cell').allInnerTexts()).slice(0, 6).map((t) => t.trim()),
    ['Tle D 1', 'Terminale D 1', 'Lycée', 'Terminale', 'D', '1'],
  );

  await page.getByPlaceholder('Rechercher une classe...').fill('Terminale');
  await page.waitForFunction(() => !document.body.innerText.includes('CM2 A'));
  assert.equal(await table().getByRole('cell', { name: 'Terminale A2 1', exact: true }).count(), 1);
  await page.getByRole('button', { name: 'Réinitialiser' }).click();
  await table().getByRole('cell', { name: 'CM2 A', exact: true }).first().waitFor();

  // The column menu hides a column and shows it again.
  const header = table().getByRole('columnheader', { name: 'Nom complet' });
  for (const state of ['detached', 'visible']) {
    await page.getByRole('button', { name: 'Colonnes' }).click();
    await page.getByRole('menuitemcheckbox', { name: 'Nom complet' }).click();
    await page.keyboard.press('Escape');
    await header.waitFor({ state });
  }
});

test('creates a class from the form', async () => {
  await page.getByRole('button', { name: 'Ajouter une classe' }).click();
  const dialog = page.getByRole('dialog', { name: 'Nouvelle classe' });
  await dialog.getByRole('combobox', { name: 'Niveau' }).click();
  await page.getByRole('option', { name: '5ème', exact: true }).click();
  // Collège levels take no series.
  assert.equal(await dialog.getByText('Série / Filière').count(), 0);
  await dialog.getByLabel('Groupe').fill('C');
  await dialog.getByRole('button', { name: 'Créer' }).click();
  await page.getByText('Classe créée avec succès').waitFor();
  await dialog.waitFor({ state: 'detached' });
  await table().getByRole('cell', { name: '5ème C', exact: true }).waitFor();
});

test('a class created offline shows as queued, then exists once after reconnection', async () => {
  await page.goto(`${service.url}/classes`);
  await table().getByRole('cell', { name: 'Terminale D 1', exact: true }).waitFor({ timeout: 30000 });
  // Only the installed service worker lets the page work with the network cut.
  await page.waitForFunction(() => navigator.serviceWorker?.controller != null, null, { timeout: 20000 });
  const before = service.requestsTo('POST', '/classrooms').length;
  await stack.context.setOffline(true);

  await page.getByRole('button', { name: 'Ajouter une classe' }).click();
  const dialog = page.getByRole('dialog', { name: 'Nouvelle classe' });
  await dialog.getByRole('combobox', { name: 'Niveau' }).click();
  await page.getByRole('option', { name: '4ème', exact: true }).click();
  await dialog.getByLabel('Groupe').fill('E');
  await dialog.getByRole('button', { name: 'Créer' }).click();
  await page.getByText('Classe créée avec succès').waitFor();
  const row = table().getByRole('row').filter({ hasText: '4ème E' });
  await row.getByText('À synchroniser').waitFor();

  await stack.context.setOffline(false);
  await page.getByText('1 modification synchronisée').waitFor({ timeout: 45000 });
  await row.getByText('À synchroniser').waitFor({ state: 'detached' });
  assert.equal(await table().getByRole('cell', { name: '4ème E', exact: true }).count(), 1);
  assert.equal(service.requestsTo('POST', '/classrooms').length - before, 1, 'the creation reaches the service once');
  const token = await page.evaluate(() => localStorage.getItem('jwt_token'));
  const classes = await (await fetch(`${service.url}/api/schools/${await schoolId(token)}/classrooms?search=4`, auth(token))).json();
  assert.equal(classes.items.filter((c) => c.fullName === '4ème E').length, 1);
});

test('renames a group of a class', async () => {
  await page.getByRole('button', { name: 'Groupes de Tle D 1' }).click();
  const dialog = page.getByRole('dialog', { name: 'Groupes de la classe Terminale D 1' });
  await dialog.getByText('Groupe Espagnol', { exact: true }).waitFor();
  await dialog.getByRole('button', { name: 'Renommer Groupe Espagnol' }).click();
  const field = dialog.getByLabel('Nouveau nom de Groupe Espagnol');
  await field.fill('  Groupe Espagnol LV2 ');
  await dialog.getByRole('button', { name: 'Valider le nom' }).click();
  await page.getByText('Groupe renommé').waitFor();
  await dialog.getByText('Groupe Espagnol LV2', { exact: true }).waitFor();

  // The service keeps the trimmed name.
  const token = await page.evaluate(() => localStorage.getItem('jwt_token'));
  const classes = await (await fetch(`${service.url}/api/schools/${await schoolId(token)}/classrooms?search=Terminale%20D`, auth(token))).json();
  const tle = classes.items.find((c) => c.fullName === 'Terminale D 1');
  const groups = await (await fetch(`${service.url}/api/classrooms/${tle.id}/groups`, auth(token))).json();
  assert.deepEqual(groups.items.map((g) => g.name).sort(), ['Groupe Allemand', 'Groupe Espagnol LV2']);
  await dialog.getByRole('button', { name: 'Fermer' }).first().click();
});

test('moves a pupil into a group of the class and the service keeps it', async () => {
  await page.goto(`${service.url}/classes`);
  await page.getByRole('button', { name: 'Groupes de 6e A' }).click({ timeout: 30000 });
  const dialog = page.getByRole('dialog', { name: 'Groupes de la classe 6ème A' });
  // The demo leaves one pupil of the class in no group.
  await dialog.getByText('1 élève(s) sans groupe').waitFor();
  const selects = dialog.getByRole('combobox', { name: /^Groupe de / });
  const last = selects.last();
  const pupil = (await last.getAttribute('aria-label')).replace('Groupe de ', '');
  await last.click();
  await page.getByRole('option', { name: 'Groupe 1', exact: true }).click();
  await dialog.getByRole('button', { name: 'Enregistrer la répartition (1)' }).click();
  await page.getByText('Répartition enregistrée').waitFor();
  await dialog.getByText('élève(s) sans groupe').waitFor({ state: 'detached' });

  const token = await page.evaluate(() => localStorage.getItem('jwt_token'));
  const classes = await (await fetch(`${service.url}/api/schools/${await schoolId(token)}/classrooms`, auth(token))).json();
  const sixth = classes.items.find((c) => c.name === '6e A');
  const groups = await (await fetch(`${service.url}/api/classrooms/${sixth.id}/groups`, auth(token))).json();
  const rows = await (await fetch(`${service.url}/api/classrooms/${sixth.id}/group-students`, auth(token))).json();
  const row = rows.items.find((r) => r.student.fullname === pupil);
  assert.equal(row.groupId, groups.items.find((g) => g.name === 'Groupe 1').id);
  await dialog.getByRole('button', { name: 'Fermer' }).first().click();
});

test('saves a class syllabus on the report-cards page', async () => {
  await page.goto(`${service.url}/bulletins`);
  await page.getByRole('combobox', { name: 'Classe' }).click();
  await page.getByRole('option', { name: 'Terminale D 1', exact: true }).click();
  await page.getByRole('tab', { name: 'Matières et coefficients' }).click();
  const list = page.getByRole('list', { name: 'Matières du bulletin' });
  const maths = list.getByLabel('Coefficient de Mathématiques');
  await maths.waitFor({ timeout: 30000 });

  await maths.fill('0');
  await page.getByRole('button', { name: 'Enregistrer' }).click();
  await page.getByText('Le coefficient de « Mathématiques » doit être supérieur à 0 et au plus 99').waitFor();

  await maths.fill('4.5');
  await page.getByRole('button', { name: 'Enregistrer' }).click();
  await page.getByText('Les matières et coefficients ont été enregistrés.').waitFor();

  await page.reload();
  await page.getByRole('combobox', { name: 'Classe' }).click();
  await page.getByRole('option', { name: 'Terminale D 1', exact: true }).click();
  await page.getByRole('tab', { name: 'Matières et coefficients' }).click();
  assert.equal(await page.getByRole('list', { name: 'Matières du bulletin' }).getByLabel('Coefficient de Mathématiques').inputValue(), '4.5');
});

function auth(token) {
  return { headers: { Authorization: `Bearer ${token}` } };
}

async function schoolId(token) {
  const context = await (await fetch(`${service.url}/api/dashboard/director`, auth(token))).json();
  return context.school.id;
}
