// The teacher's punishments and averages pages in Chromium against the real service and the
// demo school: a punishment recorded then marked done, and the averages of a class with grades.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { startSignedInPage } from '../lib/harness.mjs';

let stack;
let service;
let page;

before(async () => {
  stack = await startSignedInPage('enseignant', /\/enseignant\/dashboard/);
  ({ service, page } = stack);
});

after(async () => {
  await stack?.close();
});

async function read(path) {
  const token = await page.evaluate(() => localStorage.getItem('jwt_token'));
  const answer = await fetch(`${service.url}${path}`, { headers: { Authorization: `Bearer ${token}` } });
  assert.equal(answer.status, 200, `GET ${path}`);
  return answer.json();
}

/** The teacher's classes and, for each, the courses given there, from the dashboard's week. */
async function teaching() {
  const dashboard = await read('/api/dashboard/teacher');
  const classes = new Map();
  for (const slot of dashboard.timetable ?? []) {
    if (!slot.classroom?.id || !slot.course?.id) continue;
    const entry = classes.get(slot.classroom.id) ?? { classroom: slot.classroom, courses: new Map() };
    entry.courses.set(slot.course.id, slot.course);
    classes.set(slot.classroom.id, entry);
  }
  return { membershipId: dashboard.membership.id, classes: [...classes.values()] };
}

test('records a punishment with its points, then marks it done', async () => {
  const { membershipId, classes } = await teaching();
  assert.ok(classes.length > 0, 'the demo teacher has classes');
  const { classroom, courses } = classes[0];
  const students = await read(`/api/classrooms/${classroom.id}/students`);
  const pupil = students.items[0];
  const pupilName = `${pupil.lastname} ${pupil.firstname}`;

  await page.goto(`${service.url}/enseignant/punitions`);
  await page.getByRole('combobox', { name: 'Classe' }).click({ timeout: 30000 });
  await page.getByRole('option', { name: classroom.fullName || classroom.name, exact: true }).click();
  await page.getByRole('button', { name: 'Nouvelle punition' }).click();
  const dialog = page.getByRole('dialog', { name: 'Nouvelle punition' });
  await dialog.getByRole('combobox', { name: 'Élève' }).click();
  await page.getByRole('option', { name: pupilName, exact: true }).click();
  if (courses.size > 1) {
    await dialog.getByRole('combobox', { name: 'Matière' }).click();
    await page.getByRole('option').first().click();
  }
  await dialog.getByRole('combobox', { name: 'Type' }).click();
  await page.getByRole('option', { name: 'Retenue', exact: true }).click();
  await dialog.getByPlaceholder('Ex: 5').fill('2.7');
  await dialog.getByPlaceholder('Ex: Bavardage en classe').fill('Bavardage pendant le contrôle');
  await dialog.getByRole('button', { name: 'Enregistrer' }).click();
  await page.getByText('Punition enregistrée', { exact: true }).waitFor();
  await dialog.waitFor({ state: 'detached' });

  const card = page.getByRole('listitem').filter({ hasText: 'Bavardage pendant le contrôle' });
  await card.getByText('-2 pts').waitFor();
  await card.getByText('En attente', { exact: true }).waitFor();
  await card.getByRole('button', { name: 'Effectuée' }).click();
  await page.getByText('Marquée comme effectuée').waitFor();
  await card.getByRole('button', { name: 'En cours' }).waitFor();

  const list = await read(`/api/classrooms/${classroom.id}/punishments?membershipId=${membershipId}`);
  const kept = list.items.filter((p) => p.reason === 'Bavardage pendant le contrôle');
  assert.equal(kept.length, 1);
  assert.equal(kept[0].status, 'completed');
  assert.equal(kept[0].pointsToDeduct, 2);
  assert.equal(kept[0].student.id, pupil.id);
  assert.equal(kept[0].type, 'detention');
});

test('shows the averages and ranking of a class with demo grades', async () => {
  const { classes } = await teaching();
  let found = null;
  for (const { classroom, courses } of classes) {
    const policy = await read(`/api/classrooms/${classroom.id}/grading-policy`);
    const periodId = policy.currentPeriodId ?? policy.periods?.[0]?.id;
    if (!periodId) continue;
    for (const course of courses.values()) {
      const averages = await read(`/api/courses/${course.id}/classrooms/${classroom.id}/averages?periodId=${periodId}`);
      if (averages.statistics.gradedStudents > 0) {
        found = { classroom, course, periodId, averages };
        break;
      }
    }
    if (found) break;
  }
  assert.ok(found, 'a class of the demo teacher has grades');
  const { classroom, course, periodId, averages } = found;

  await page.goto(`${service.url}/enseignant/evaluations/moyennes?courseId=${course.id}&classroomId=${classroom.id}&periodId=${periodId}`);
  await page.getByRole('heading', { name: 'Moyennes des élèves' }).waitFor({ timeout: 30000 });
  const ranking = page.getByRole('list', { name: 'Classement des élèves' });
  await ranking.waitFor();
  const { gradedStudents, totalStudents } = averages.statistics;
  await page.getByText(`${gradedStudents}/${totalStudents}`, { exact: true }).waitFor();

  const best = averages.students.filter((s) => s.average !== null).sort((a, b) => b.average - a.average)[0];
  const lines = await ranking.getByRole('listitem').allInnerTexts();
  assert.equal(lines.length, averages.students.length);
  const first = lines[0].replace(/\s+/g, ' ');
  assert.match(first, /^1 /);
  assert.ok(first.includes(best.average.toFixed(2)), `${first} shows ${best.average.toFixed(2)}`);
  // Pupils without average close the list without a position.
  const ungraded = averages.students.filter((s) => s.average === null).length;
  for (const line of lines.slice(lines.length - ungraded)) assert.match(line, /^—/);
});

test('offline, the status button turns the card at once and the change reaches the service on reconnection', async () => {
  const { membershipId, classes } = await teaching();
  // The class of the demo punishment already done.
  let classroom = null;
  for (const c of classes) {
    const list = await read(`/api/classrooms/${c.classroom.id}/punishments?membershipId=${membershipId}`);
    if (list.items.some((p) => p.reason === 'Bavardage pendant le contrôle')) classroom = c.classroom;
  }
  assert.ok(classroom, 'a demo punishment is done');
  await page.goto(`${service.url}/enseignant/punitions`);
  await page.waitForFunction(() => navigator.serviceWorker?.controller != null, null, { timeout: 20000 });
  await page.getByRole('combobox', { name: 'Classe' }).click({ timeout: 30000 });
  await page.getByRole('option', { name: classroom.fullName || classroom.name, exact: true }).click();
  const card = page.getByRole('listitem').filter({ hasText: 'Bavardage pendant le contrôle' });
  await card.getByRole('button', { name: 'En cours' }).waitFor().catch(async (error) => {
    // What the page shows instead, for the report.
    const shown = await page.locator('main').innerText().catch(() => '(no main element)');
    throw new Error(`${error.message}\n--- page at ${page.url()}:\n${shown.slice(0, 1500)}`);
  });

  await stack.context.setOffline(true);
  await card.getByRole('button', { name: 'En cours' }).click();
  await card.getByText('À synchroniser').waitFor();
  await card.getByText('En attente', { exact: true }).waitFor();
  await card.getByRole('button', { name: 'Effectuée' }).waitFor();

  await stack.context.setOffline(false);
  await page.getByText('1 modification synchronisée').waitFor({ timeout: 45000 });
  const list = await read(`/api/classrooms/${classroom.id}/punishments?membershipId=${membershipId}`);
  assert.equal(list.items.find((p) => p.reason === 'Bavardage pendant le contrôle').status, 'pending');
});
