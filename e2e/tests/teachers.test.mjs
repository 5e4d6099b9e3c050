// Teachers and timetables in Chromium against the real service and its demo school: the
// director adds a teacher, the dean gives the demo teacher a new weekly slot that the
// teacher then finds in their week, the class timetable downloads as a PDF, and the
// teacher's dashboard prepares the teacher pages so that they open without a network.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { demoEmail, readOwnSchool, signIn, startServedPage } from '../lib/harness.mjs';

let stack;
let service;

before(async () => {
  stack = await startServedPage();
  ({ service } = stack);
});

after(async () => {
  await stack?.close();
});

/** A fresh browser context signed in as a demo account, on its landing page. */
async function signedIn(local, landing) {
  const context = await stack.browser.newContext({ viewport: { width: 1440, height: 900 } });
  const page = await context.newPage();
  await signIn(page, service.url, demoEmail(local));
  await page.waitForURL(landing, { timeout: 30000 });
  return { context, page };
}

test('the director adds a new teacher with a permanent contract', async () => {
  const { context, page } = await signedIn('directeur', /\/dashboard/);
  try {
    const npi = String(7000000000 + Math.floor(Math.random() * 999999999));
    const lastname = `ENSEIGNANT${npi.slice(-4)}`;
    await page.goto(`${service.url}/enseignants`);
    await page.getByText('Liste des enseignants').waitFor({ timeout: 30000 });
    await page.getByText(/^Année \d{4}-\d{4} - \d+ enseignant\(s\)$/).waitFor();

    await page.getByRole('button', { name: 'Ajouter un enseignant' }).click();
    const dialog = page.getByRole('dialog');
    await dialog.getByText('Nouvel enseignant').first().click();
    await dialog.getByLabel(/^Prénom/).fill('Sévérin');
    await dialog.getByLabel(/^Nom/).fill(lastname);
    await dialog.getByLabel(/^Email/).fill(`${lastname.toLowerCase()}@exemple.bj`);
    await dialog.getByLabel(/^Téléphone/).fill('0196112233');
    await dialog.getByLabel(/^NPI/).fill(npi);
    await dialog.getByRole('button', { name: 'Suivant' }).click();

    await dialog.getByRole('combobox', { name: /Niveau d'études/ }).click();
    await page.getByRole('option', { name: 'Licence (BAC+3)' }).click();
    await dialog.getByLabel(/^Diplôme/).fill('Licence en Mathématiques');
    await dialog.getByLabel(/^Matières enseignées/).fill('Mathématiques');
    await dialog.getByLabel(/^Années d'expérience/).fill('4');
    await dialog.getByRole('combobox', { name: /Type de contrat/ }).click();
    await page.getByRole('option', { name: 'Permanent' }).click();
    await dialog.getByLabel(/Salaire mensuel/).fill('150000');
    await dialog.getByRole('button', { name: 'Enregistrer' }).click();
    await page.getByText('Enseignant enregistré. Un lien pour définir son mot de passe lui a été envoyé par email.').waitFor();
    await page.getByRole('cell', { name: `Sévérin ${lastname}` }).or(page.getByRole('cell', { name: `${lastname} Sévérin` })).first().waitFor();

    const [teacher] = (await readOwnSchool(page, service.url, `/teachers?search=${lastname}`)).items;
    assert.equal(teacher.npi, npi);
    assert.equal(teacher.phone, '2290196112233');
    assert.equal(teacher.contractType, 'permanent');
  } finally {
    await context.close();
  }
});

test('the dean assigns a Saturday evening slot that the teacher then sees in their week', async () => {
  const dean = await signedIn('censeur', /\/dashboard/);
  let className;
  try {
    const { page } = dean;
    await page.goto(`${service.url}/enseignants/affectations`);
    await page.getByText('Selectionnez un enseignant pour voir ses affectations.').waitFor({ timeout: 30000 });
    await page.getByRole('button', { name: 'Rechercher un enseignant' }).click();
    await page.getByPlaceholder('Tapez pour rechercher...').fill('Kpadonou');
    await page.getByRole('option', { name: /Kpadonou/ }).click();
    await page.getByRole('button', { name: 'Nouvelle affectation' }).click();

    const dialog = page.getByRole('dialog', { name: 'Nouvelle affectation' });
    await dialog.getByRole('combobox', { name: /^Classe/ }).click();
    const firstClass = page.getByRole('option').first();
    className = (await firstClass.textContent()).trim();
    await firstClass.click();
    await dialog.getByRole('combobox', { name: /^Matiere/ }).click();
    await page.getByRole('option', { name: 'Mathématiques', exact: true }).click();
    await dialog.getByRole('combobox', { name: /^Jour de la semaine/ }).click();
    await page.getByRole('option', { name: 'Samedi' }).click();
    await dialog.getByLabel(/^Heure de debut/).fill('19:00');
    await dialog.getByLabel(/^Heure de fin/).fill('20:00');
    await dialog.getByRole('button', { name: "Creer l'affectation" }).click();
    await page.getByText('Affectation creee avec succes').waitFor();
    await page.getByRole('row').filter({ hasText: '19:00 - 20:00' }).filter({ hasText: className }).waitFor();
  } finally {
    await dean.context.close();
  }

  const teacher = await signedIn('enseignant', /\/enseignant\/dashboard/);
  try {
    const { page } = teacher;
    await page.goto(`${service.url}/enseignant/emploi-du-temps`);
    await page.getByRole('tab', { name: /^Samedi/ }).click();
    const saturday = page.getByRole('list', { name: 'Samedi' });
    const card = saturday.getByRole('listitem').filter({ hasText: '20:00' });
    await card.getByText('Mathématiques').waitFor({ timeout: 30000 });
    await card.getByText(className).waitFor();
  } finally {
    await teacher.context.close();
  }
});

test("a class's week shows as a grid and downloads as a PDF", async () => {
  const { context, page } = await signedIn('directeur', /\/dashboard/);
  try {
    const classes = (await readOwnSchool(page, service.url, '/classrooms?limit=100')).items;
    const chosen = classes[0];
    await page.goto(`${service.url}/emplois-du-temps`);
    await page.getByRole('combobox', { name: 'Sélectionner une classe' }).click({ timeout: 30000 });
    await page.getByRole('option', { name: chosen.fullName, exact: true }).click();
    await page.getByText(`Emploi du temps de la classe ${chosen.fullName}`).waitFor();
    await page.getByText(`Emploi du temps - ${chosen.fullName}`).waitFor();
    const [download] = await Promise.all([
      page.waitForEvent('download', { timeout: 60000 }),
      page.getByRole('button', { name: 'Télécharger PDF' }).click(),
    ]);
    assert.equal(download.suggestedFilename(), `emploi-du-temps-${chosen.fullName.replace(/\s+/g, '-')}.pdf`);
    const bytes = await (await download.createReadStream()).toArray();
    assert.equal(Buffer.concat(bytes).subarray(0, 5).toString(), '%PDF-');
  } finally {
    await context.close();
  }
});

test("the teacher's dashboard prepares the teacher pages, which then open without a network", async () => {
  const { context, page } = await signedIn('enseignant', /\/enseignant\/dashboard/);
  try {
    const studentsBefore = service.requestsTo('GET', '/students').length;
    await page.getByText('Prêt pour le hors-ligne').waitFor({ timeout: 60000 });
    assert.ok(service.requestsTo('GET', '/students').length > studentsBefore, "the classes' pupils were fetched ahead");
    await page.getByRole('navigation', { name: 'Accès rapides' }).getByRole('link', { name: 'Mes classes' }).click();
    await page.waitForURL(/\/enseignant\/classes/);
    await page.getByText(/^\d+ classes?$/).waitFor();
    const shown = await page.getByText(/h \/ semaine$/).count();
    assert.ok(shown > 0, 'the teacher has classes');

    // Only the installed service worker lets the page load with the network cut.
    await page.waitForFunction(() => navigator.serviceWorker?.controller != null, null, { timeout: 30000 });
    await context.setOffline(true);
    await page.reload();
    await page.getByText(/^\d+ classes?$/).waitFor({ timeout: 30000 });
    assert.equal(await page.getByText(/h \/ semaine$/).count(), shown);
    await context.setOffline(false);
  } finally {
    await context.close();
  }
});
