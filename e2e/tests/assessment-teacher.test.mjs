// The teacher's assessments in Chromium against the real service and its demo school: with the
// network cut, the teacher creates an assessment and enters its grades in two saves; once the
// network is back, the offline queue replays them and the service holds the assessment once,
// with every pupil's latest grade.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { demoEmail, signIn, startServedPage } from '../lib/harness.mjs';

let stack;
let service;

before(async () => {
  stack = await startServedPage();
  ({ service } = stack);
});

after(async () => {
  await stack?.close();
});

/** A read of the service with the page's own token. */
async function readAs(page, path) {
  const token = await page.evaluate(() => localStorage.getItem('jwt_token'));
  const answer = await fetch(`${service.url}${path}`, { headers: { Authorization: `Bearer ${token}`, Accept: 'application/json' } });
  if (answer.status !== 200) throw new Error(`GET ${path} answered ${answer.status}`);
  return answer.json();
}

/** A class and course the teacher teaches whose class has a grading policy and pupils. */
async function gradedTeaching(page) {
  const dashboard = await readAs(page, '/api/dashboard/teacher');
  for (const slot of dashboard.timetable ?? []) {
    if (!slot.classroom || !slot.course) continue;
    const policy = await readAs(page, `/api/classrooms/${slot.classroom.id}/grading-policy`);
    if (!policy.policy?.categories?.length) continue;
    const students = await readAs(page, `/api/classrooms/${slot.classroom.id}/students`);
    if (students.items.length < 3) continue;
    const periodId = policy.currentPeriodId ?? policy.periods[0].id;
    return { classroom: slot.classroom, course: slot.course, periodId, students: students.items };
  }
  throw new Error('the demo teacher teaches no class with a grading policy');
}

test('an assessment and its grades made offline reach the service once, with every latest grade', async () => {
  const context = await stack.browser.newContext({ viewport: { width: 1440, height: 900 } });
  const page = await context.newPage();
  try {
    await signIn(page, service.url, demoEmail('enseignant'));
    await page.waitForURL(/\/enseignant\/dashboard/, { timeout: 30000 });
    await page.getByText('Prêt pour le hors-ligne').waitFor({ timeout: 60000 });
    const { classroom, course, periodId, students } = await gradedTeaching(page);
    const title = `Interro hors-ligne ${Date.now()}`;

    await page.waitForFunction(() => navigator.serviceWorker?.controller != null, null, { timeout: 30000 });
    await page.goto(`${service.url}/enseignant/evaluations`);
    await page.getByRole('combobox', { name: 'Classe' }).click();
    await page.getByRole('option', { name: classroom.fullName }).click();
    await page.getByRole('combobox', { name: 'Cours' }).click();
    await page.getByRole('option', { name: course.name }).click();
    await page.getByRole('button', { name: 'Nouvelle évaluation' }).waitFor({ timeout: 30000 });

    await context.setOffline(true);
    await page.getByRole('button', { name: 'Nouvelle évaluation' }).click();
    const dialog = page.getByRole('dialog', { name: 'Nouvelle évaluation' });
    await dialog.getByLabel('Titre').fill(title);
    await dialog.getByLabel('Note max').fill('20');
    await dialog.getByRole('button', { name: 'Créer' }).click();
    await page.getByText('Évaluation créée (en attente de synchronisation). Vous pouvez saisir les notes.').waitFor();
    const line = page.getByRole('listitem').filter({ hasText: title });
    await line.getByText('À synchroniser').waitFor();

    await line.getByRole('button', { name: 'Saisir notes' }).click();
    await page.waitForURL(/\/enseignant\/evaluations\/offline-[^/]+\/notes/);
    const [first, second, third] = students;
    const gradeOf = (student) => page.getByRole('textbox', { name: `Note de ${student.lastname} ${student.firstname}` });
    await gradeOf(first).fill('12.5');
    await gradeOf(second).fill('8');
    await page.getByRole('button', { name: 'Enregistrer 2 notes' }).click();
    await page.getByText('Notes enregistrées hors-ligne').first().waitFor();

    // A second save of the same assessment: one pupil's grade changes, another is absent.
    await gradeOf(second).fill('9.75');
    await page.getByRole('button', { name: `Marquer absent ${third.lastname} ${third.firstname}` }).click();
    await page.getByRole('button', { name: 'Enregistrer 2 notes' }).click();
    await page.getByRole('button', { name: 'Aucune modification' }).waitFor();

    await context.setOffline(false);
    const listPath = `/api/courses/${course.id}/classrooms/${classroom.id}/assessments?periodId=${periodId}`;
    let created = [];
    for (let attempt = 0; attempt < 60; attempt++) {
      created = (await readAs(page, listPath)).items.filter((item) => item.title === title);
      if (created.length > 0 && created[0].gradesCount === 3) break;
      await new Promise((resolve) => setTimeout(resolve, 1000));
    }
    assert.equal(created.length, 1, 'the assessment is on the service once');
    const grades = (await readAs(page, `/api/assessments/${created[0].id}/grades`)).items;
    const byStudent = new Map(grades.map((row) => [row.studentId, row]));
    assert.deepEqual(
      [first, second, third].map((student) => {
        const row = byStudent.get(student.id);
        return [row.value, row.isAbsent];
      }),
      [
        [12.5, false],
        [9.75, false],
        [null, true],
      ],
    );
    assert.equal(grades.filter((row) => row.value !== null || row.isAbsent).length, 3, 'no other pupil was graded');
  } finally {
    await context.close();
  }
});
