// The dean's grading and report-card pages in Chromium against the real service and its demo
// school: a new grading policy with its formula tested by the service's evaluator, then the
// report cards of a class computed, published and printed as one PDF.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { readOwnSchool, startSignedInPage } from '../lib/harness.mjs';

let stack;
let service;
let page;

before(async () => {
  stack = await startSignedInPage('censeur');
  ({ service, page } = stack);
});

after(async () => {
  await stack?.close();
});

function read(path, withYear = false) {
  return readOwnSchool(page, service.url, path, { withYear });
}

test('the dean creates a grading policy after testing its formula', async () => {
  await page.goto(`${service.url}/notation`);
  await page.getByRole('button', { name: 'Nouvelle politique' }).click({ timeout: 30000 });
  await page.getByPlaceholder('Ex: Notation college').fill('Politique des ateliers');
  await page.getByRole('button', { name: 'Ajouter', exact: true }).click();
  await page.getByLabel('Nom de la catégorie 2').fill('Devoir surveillé');
  assert.equal(await page.getByLabel('Identifiant de la catégorie 2').inputValue(), 'devoir_surveille');

  // The service's evaluator answers in the tester: the mean of every grade.
  await page.getByRole('button', { name: 'Moyenne simple' }).click();
  const tester = page.getByRole('group', { name: 'Tester la formule' });
  await tester.getByLabel('Interrogation (separees par des virgules)').fill('12, 15');
  await tester.getByLabel('Devoir surveillé (separees par des virgules)').fill('8, abc, 14');
  await tester.getByRole('button', { name: 'Tester' }).click();
  await tester.getByText('Resultat : 12.25').waitFor();

  // An unknown word is refused with the evaluator's message.
  await page.getByPlaceholder('AVG(ALL)').fill('MOY(interro) + NB(devoir)');
  await tester.getByRole('button', { name: 'Tester' }).click();
  await tester.getByText(/devoir/).waitFor();
  assert.equal(await tester.getByText('Formule valide').count(), 0);

  await page.getByPlaceholder('AVG(ALL)').fill('MOY(interro) * 0.4 + MOY(devoir_surveille) * 0.6');
  await page.getByRole('button', { name: 'Enregistrer', exact: true }).click();
  await page.getByText('Politique créée').waitFor();
  const item = page.getByRole('listitem').filter({ hasText: 'Politique des ateliers' });
  await item.getByText('MOY(interro) * 0.4 + MOY(devoir_surveille) * 0.6').waitFor();

  const saved = (await read('/grading-policy', true)).policies.find((p) => p.name === 'Politique des ateliers');
  assert.ok(saved, 'the policy is stored');
  assert.equal(saved.formula, 'AVG(interro) * 0.4 + AVG(devoir_surveille) * 0.6');
  assert.deepEqual(
    saved.categories.map((c) => [c.slug, c.defaultMaxGrade, c.defaultCoefficient]),
    [['interro', 20, 1], ['devoir_surveille', 20, 1]],
  );
});

/** The demo class whose report cards of the first period were computed and left as drafts. */
async function draftClass() {
  const classes = (await read('/classrooms', true)).items;
  const periods = (await read('/academic-periods', true)).items;
  for (const classroom of classes) {
    const cards = await read(`/report-cards?classroomId=${classroom.id}&periodId=${periods[0].id}`);
    if (cards.summary.drafts > 0) return { classroom, period: periods[0], cards };
  }
  throw new Error('no demo class with draft report cards');
}

test('the dean computes and publishes the report cards of a class and opens the class PDF', async () => {
  const { classroom, period, cards } = await draftClass();
  await page.goto(`${service.url}/bulletins`);
  await page.getByRole('combobox', { name: 'Classe' }).click({ timeout: 30000 });
  await page.getByRole('option', { name: classroom.fullName, exact: true }).click();
  await page.getByRole('combobox', { name: 'Période' }).click();
  await page.getByRole('option', { name: period.name, exact: true }).click();

  const table = page.getByRole('table', { name: `Bulletins — ${period.name}` });
  await table.waitFor({ timeout: 30000 });
  await page.getByRole('button', { name: 'Recalculer' }).click();
  await page.getByText(new RegExp(`^${cards.items.length} bulletins? calculés?$`)).waitFor();

  // A pupil's detail: the subjects of the class with their averages in French.
  const first = cards.items[0];
  await table.getByRole('button', { name: `${first.lastname} ${first.firstname}`, exact: true }).click();
  const subjects = page.getByRole('table', { name: `Matières de ${first.lastname} ${first.firstname}` });
  assert.equal(await subjects.getByRole('row').count(), first.lines.length + 1);
  await subjects.getByText(/^\d+,\d{2,3}$/).first().waitFor();

  await page.getByRole('button', { name: 'Publier' }).click();
  await page.getByRole('button', { name: 'Dépublier' }).waitFor();
  const after = await read(`/report-cards?classroomId=${classroom.id}&periodId=${period.id}`);
  assert.equal(after.summary.drafts, after.items.filter((c) => !c.lines.some((l) => l.average !== null)).length);
  assert.ok(after.summary.published > 0);
  assert.equal(await page.getByLabel('Appréciation du conseil de classe').isDisabled(), true);

  const pdfAnswer = page.waitForResponse((res) => res.url().includes('/report-cards/pdf'));
  const popup = page.waitForEvent('popup');
  await page.getByRole('button', { name: 'PDF de la classe' }).click();
  const answer = await pdfAnswer;
  assert.equal(answer.status(), 200);
  assert.match(answer.headers()['content-type'], /^application\/pdf/);
  assert.match(answer.request().headers()['authorization'] ?? '', /^Bearer /);
  assert.equal(new URL(answer.url()).searchParams.get('studentId'), null);
  const opened = await popup;
  await opened.waitForURL(/^blob:/, { timeout: 15000 });
  // The window shows the document fetched with the token, kept in memory.
  const start = await opened.evaluate(async () => {
    const bytes = new Uint8Array(await (await fetch(location.href)).arrayBuffer());
    return { head: String.fromCharCode(...bytes.subarray(0, 5)), size: bytes.length };
  });
  assert.equal(start.head, '%PDF-');
  assert.ok(start.size > 1000, `a PDF of ${start.size} bytes`);
  await opened.close();
});
