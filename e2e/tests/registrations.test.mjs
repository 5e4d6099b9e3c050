// The registrations and class list screens in Chromium against the real service and its
// demo school: the secretary registers a pupil with a parent and finds the pupil in the
// list; the class list of a class shows its pupils and its exports download.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { after, before, test } from 'node:test';
import { readOwnSchool, SERVER_BIN, startSignedInPage } from '../lib/harness.mjs';

// The class list routes come with their own part of the service; until the service
// carries them, the class list test says so instead of running.
const serviceRoutes = execFileSync(SERVER_BIN, ['routes'], { encoding: 'utf8' });
const CLASS_LIST_ROUTES = ['/student-list ', '/student-list/export ', '/student-list/export-all '].every((path) =>
  serviceRoutes.split('\n').some((line) => line.includes(`/api/schools/{schoolId}${path}`)),
);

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

async function choose(combobox, option) {
  await combobox.click();
  await page.getByRole('option', { name: option, exact: true }).click();
}

test('the secretary registers a pupil with a parent and finds the pupil in the list', async () => {
  await page.goto(`${service.url}/inscriptions`);
  const table = page.getByRole('table', { name: 'Inscriptions' });
  // The demo year's registrations are listed with their counters.
  await table.getByRole('link', { name: 'Voir le detail' }).first().waitFor({ timeout: 30000 });
  const totalBefore = Number((await page.getByText('Total', { exact: true }).locator('xpath=following-sibling::p').textContent()).replace(/\s/g, ''));
  assert.ok(totalBefore > 0);

  await page.getByRole('button', { name: 'Nouvelle inscription' }).click();
  const dialog = page.getByRole('dialog', { name: 'Nouvelle inscription' });
  await dialog.getByRole('button', { name: "Inscrire l'élève" }).click();
  await dialog.getByText('Veuillez sélectionner une classe').waitFor();

  const unique = String(Date.now()).slice(-10);
  await choose(dialog.getByRole('combobox', { name: 'Classe' }), '5ème A');
  await dialog.getByRole('textbox', { name: 'Nom', exact: true }).fill('Zinsou');
  await dialog.getByRole('textbox', { name: 'Prénom', exact: true }).fill('Aurore');
  await dialog.getByLabel(/^Date de naissance/).fill('2013-09-14');
  await dialog.getByRole('textbox', { name: 'Lieu de naissance' }).fill('Porto-Novo, Bénin');
  await dialog.getByLabel('Ajouter les informations du parent').check();
  await dialog.getByRole('textbox', { name: 'Numéro NPI', exact: true }).fill('12345');
  await dialog.getByRole('button', { name: "Inscrire l'élève" }).click();
  await dialog.getByText('Le NPI doit contenir exactement 10 chiffres').waitFor();
  await dialog.getByRole('textbox', { name: 'Numéro NPI', exact: true }).fill(unique);
  await dialog.getByRole('textbox', { name: 'Nom du parent', exact: true }).fill('Zinsou');
  await dialog.getByRole('textbox', { name: 'Prénom du parent' }).fill('Marcel');
  await dialog.getByRole('textbox', { name: 'Téléphone du parent' }).fill('22996112233');
  await choose(dialog.getByRole('combobox', { name: 'Le parent possède-t-il un smartphone ?' }), 'Non');
  await dialog.getByRole('button', { name: "Inscrire l'élève" }).click();
  await page.getByText('Inscription créée').waitFor();
  await dialog.waitFor({ state: 'detached' });

  await page.getByPlaceholder('Rechercher un eleve...').fill('Zinsou');
  const row = table.getByRole('row', { name: /Zinsou Aurore/i });
  await row.waitFor({ timeout: 15000 });
  assert.match(await row.textContent(), /5ème A/);
  assert.match(await row.textContent(), /Active/);

  const listed = await readOwnSchool(page, service.url, '/registrations?search=Zinsou', { withYear: true });
  const created = listed.items.find((r) => /aurore/i.test(r.student.fullname));
  assert.ok(created, 'the registration reached the service');
  assert.equal(created.classroom.fullName, '5ème A');
  assert.match(created.student.idNumber, /^\d{10}$/);

  // The eye button opens the registration.
  await row.getByRole('link', { name: 'Voir le detail' }).click();
  await page.waitForURL(new RegExp(`/inscriptions/${created.id}$`));
});

test('the class list of a class shows its pupils, and the class PDF and the school CSV download', {
  skip: CLASS_LIST_ROUTES ? false : 'the service has no class list routes yet',
}, async () => {
  await page.goto(`${service.url}/eleves`);
  await page.getByText('Sélectionnez une classe').waitFor({ timeout: 30000 });
  await choose(page.getByRole('combobox', { name: 'Classe' }), '6ème (2 groupes)');
  await page.getByText('Sélectionnez un groupe').waitFor();
  await choose(page.getByRole('combobox', { name: 'Groupe' }), 'Groupe A');

  const table = page.getByRole('table', { name: 'Élèves de 6ème A' });
  await table.getByRole('row').nth(1).waitFor({ timeout: 15000 });
  const expected = await readOwnSchool(page, service.url, '/student-list?classroomId=' + (await classId('6ème A')) + '&limit=20', {
    withYear: true,
  });
  assert.ok(expected.view.totalItems > 0, 'the demo class has pupils');
  await page.getByText(`sur ${expected.view.totalItems} élève(s)`).waitFor();
  const first = table.getByRole('row').nth(1);
  assert.match(await first.textContent(), new RegExp(`^1${escape(expected.items[0].fullname)}`));

  const [pdf] = await Promise.all([page.waitForEvent('download'), page.getByRole('button', { name: 'Exporter PDF' }).click()]);
  assert.equal(pdf.suggestedFilename(), 'liste-eleves-6ème-a.pdf');
  assert.equal(readFileSync(await pdf.path()).subarray(0, 5).toString(), '%PDF-');
  await page.getByText('Liste des élèves exportée').waitFor();

  const [csv] = await Promise.all([page.waitForEvent('download'), page.getByRole('button', { name: 'Exporter tout (CSV)' }).click()]);
  assert.equal(csv.suggestedFilename(), 'liste-eleves-complexe-scolaire-les-lauréats.csv');
  const text = readFileSync(await csv.path(), 'utf8');
  assert.ok(text.includes(expected.items[0].fullname.split(' ')[0]), 'the CSV lists the pupils');
  assert.ok(text.includes(';'), 'the CSV is separated by semicolons');
  await page.getByText('Liste complète exportée (CSV)').waitFor();
});

async function classId(fullName) {
  const classes = await readOwnSchool(page, service.url, '/classrooms?limit=200');
  return classes.items.find((c) => c.fullName === fullName).id;
}

function escape(text) {
  return text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
}
