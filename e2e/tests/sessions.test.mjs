// Class sessions in Chromium against the real service and its demo school: the demo
// teacher runs one session online and another with the service stopped, whose one
// queued entry reaches the service exactly once when it comes back; the dean then finds
// both in the monitoring, and the teacher in their history.
//
// The dean gives the teacher two evening slots on today's weekday, after the demo week's
// hours, and the teacher's browser clock is held at 10:00 today, so that both slots are
// still to come whatever the hour the test runs at.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { DEMO_PASSWORD, demoEmail, signIn, startStack } from '../lib/harness.mjs';

let stack;
let service;
let teacher; // { context, page }
let today; // YYYY-MM-DD, the browser's date
let school;
const slots = {}; // online / offline: { id, classroomId, classroomName, courseName, start, end }

async function apiToken(local) {
  const answer = await fetch(`${service.url}/api/login`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ username: demoEmail(local), password: DEMO_PASSWORD }),
  });
  assert.equal(answer.status, 200);
  return (await answer.json()).token;
}

async function api(token, method, path, body) {
  const answer = await fetch(`${service.url}${path}`, {
    method,
    headers: { Authorization: `Bearer ${token}`, 'Content-Type': 'application/json' },
    body: body ? JSON.stringify(body) : undefined,
  });
  const text = await answer.text();
  return { status: answer.status, body: text ? JSON.parse(text) : null };
}

const pad = (n) => String(n).padStart(2, '0');

before(async () => {
  stack = await startStack();
  ({ service } = stack);
  const now = new Date();
  today = `${now.getFullYear()}-${pad(now.getMonth() + 1)}-${pad(now.getDate())}`;
  const weekday = now.getDay() === 0 ? 7 : now.getDay();

  const teacherToken = await apiToken('enseignant');
  const dashboard = (await api(teacherToken, 'GET', '/api/dashboard/teacher')).body;
  school = dashboard.school.id;
  // Two of the teacher's classes with pupils, with a course each, taken from the demo week.
  const byClass = new Map();
  for (const entry of dashboard.timetable) {
    if (!entry.classroom || entry.group || byClass.has(entry.classroom.id)) continue;
    const pupils = await api(teacherToken, 'GET', `/api/classrooms/${entry.classroom.id}/students`);
    if (pupils.body.items.length > 0) byClass.set(entry.classroom.id, entry);
  }
  const [first, second] = [...byClass.values()];
  assert.ok(first && second, 'the demo teacher teaches two classes with pupils');

  const deanToken = await apiToken('censeur');
  const make = async (entry, start, end) => {
    const created = await api(deanToken, 'POST', `/api/schools/${school}/teacher-assignments`, {
      membershipId: dashboard.membership.id,
      classroomId: entry.classroom.id,
      courseId: entry.course.id,
      dayOfWeek: weekday,
      startTime: start,
      endTime: end,
    });
    assert.equal(created.status, 201, JSON.stringify(created.body));
    const week = (await api(teacherToken, 'GET', `/api/memberships/${dashboard.membership.id}/timetables`)).body;
    const slot = week.items.find((s) => s.dayOfWeek === weekday && s.startTime === start);
    assert.ok(slot, 'the new slot is in the week');
    return {
      id: slot.id,
      classroomId: entry.classroom.id,
      classroomName: entry.classroom.fullName ?? entry.classroom.name,
      courseName: entry.course.name,
      start,
      end,
    };
  };
  slots.online = await make(first, '20:00', '20:45');
  slots.offline = await make(second, '21:00', '21:45');

  const context = await stack.newContext();
  await context.clock.setFixedTime(new Date(`${today}T10:00:00`));
  const page = await context.newPage();
  await signIn(page, stack.client.url, demoEmail('enseignant'));
  await page.waitForURL(/\/enseignant\/dashboard/, { timeout: 30000 });
  // The dashboard keeps the week, the classes' pupils and the sessions' needs for offline use.
  await page.getByText('Prêt pour le hors-ligne').waitFor({ timeout: 90000 });
  teacher = { context, page };
});

after(async () => {
  await teacher?.context.close();
  await stack?.close();
});

/** From today's tab of the teacher's week, opens the session of the slot that starts at `start`. */
async function openFromWeek(page, start) {
  await page.goto(`${stack.client.url}/enseignant/emploi-du-temps`);
  const card = page.getByRole('listitem').filter({ hasText: start });
  await card.getByRole('link', { name: 'Démarrer' }).click({ timeout: 30000 });
  await page.waitForURL(/\/enseignant\/seance/);
  await page.getByRole('list', { name: 'Élèves' }).waitFor({ timeout: 30000 });
}

/** Marks every pupil present but the first, absent; fills the times and the lesson; closes. */
async function runSession(page, slot, lesson) {
  const lines = page.getByRole('list', { name: 'Élèves' }).getByRole('listitem');
  const count = await lines.count();
  assert.ok(count > 0, 'the roll call lists the pupils');
  await lines.nth(0).getByRole('button', { name: 'Absent' }).click();
  for (let i = 1; i < count; i += 1) await lines.nth(i).getByRole('button', { name: 'Présent' }).click();
  await page.getByLabel("Heure d'arrivée", { exact: true }).fill(slot.start);
  await page.getByLabel('Heure de départ').fill(slot.end);
  await page.getByLabel('Notions abordées').fill(lesson);
  await page.getByRole('button', { name: 'Terminer le cours' }).click();
  await page.getByRole('dialog').getByRole('button', { name: 'Terminer le cours' }).click();
  return count;
}

/** The sessions of the slot today, as the dean's monitoring lists them. */
async function sessionsOf(slot) {
  const dean = await apiToken('censeur');
  const listed = await api(dean, 'GET', `/api/schools/${school}/sessions?from=${today}&to=${today}&classroomId=${slot.classroomId}`);
  assert.equal(listed.status, 200, JSON.stringify(listed.body));
  const mine = listed.body.items.filter((s) => s.timetableId === slot.id);
  const details = [];
  for (const s of mine) details.push((await api(dean, 'GET', `/api/sessions/${s.id}`)).body);
  return details;
}

function marksOf(session) {
  const counts = {};
  for (const a of session.attendances) counts[a.status] = (counts[a.status] ?? 0) + 1;
  return counts;
}

test('the teacher runs a session online: start, roll call, times, lesson, close', async () => {
  const { page } = teacher;
  await openFromWeek(page, slots.online.start);
  const pupils = await runSession(page, slots.online, 'Fractions : addition et soustraction');
  await page.getByText('Séance terminée avec succès').waitFor({ timeout: 30000 });

  const [session, ...others] = await sessionsOf(slots.online);
  assert.equal(others.length, 0);
  assert.equal(session.status, 'completed');
  assert.equal(session.lessonContent, 'Fractions : addition et soustraction');
  assert.equal(session.attendances.length, pupils);
  assert.deepEqual(marksOf(session), { absent: 1, present: pupils - 1 });
});

test('with the service stopped, the session is kept as one queued entry and reaches the service once', async () => {
  const { page } = teacher;
  await service.stop();
  try {
    await openFromWeek(page, slots.offline.start);
    const pupils = await runSession(page, slots.offline, 'Équations du premier degré');
    await page.getByText('Séance terminée hors-ligne. Elle sera synchronisée au retour du réseau.').waitFor({ timeout: 30000 });

    // A reload, still without the service, finds the session as one waiting entry.
    await page.reload();
    await page.goto(`${stack.client.url}/enseignant/file-attente`);
    const rows = page.getByTestId('queue-row');
    await rows.first().waitFor({ timeout: 30000 });
    assert.equal(await rows.count(), 1);
    await rows.filter({ hasText: `Seance hors-ligne - ${slots.offline.classroomName} (${today})` }).waitFor();

    await service.start();
    let sessions = [];
    for (let waited = 0; waited < 120000; waited += 2000) {
      sessions = await sessionsOf(slots.offline);
      if (sessions.some((s) => s.status === 'completed')) break;
      await new Promise((r) => setTimeout(r, 2000));
    }
    assert.equal(sessions.length, 1, 'exactly one session for the slot and date');
    const [session] = sessions;
    assert.equal(session.status, 'completed');
    assert.equal(session.lessonContent, 'Équations du premier degré');
    assert.equal(session.attendances.length, pupils);
    assert.deepEqual(marksOf(session), { absent: 1, present: pupils - 1 });
    await page.getByText('Tout est synchronisé').waitFor({ timeout: 60000 });
  } finally {
    if (!service.proc) await service.start();
  }
});

test("the dean's monitoring and the teacher's history show both sessions", async () => {
  const context = await stack.newContext();
  try {
    const page = await context.newPage();
    await signIn(page, stack.client.url, demoEmail('censeur'));
    await page.waitForURL(/\/dashboard/, { timeout: 30000 });
    await page.goto(`${stack.client.url}/suivi-seances`);
    for (const slot of [slots.online, slots.offline]) {
      await page
        .getByRole('row')
        .filter({ hasText: slot.classroomName })
        .filter({ hasText: slot.courseName })
        .first()
        .waitFor({ timeout: 30000 });
    }
  } finally {
    await context.close();
  }

  const { page } = teacher;
  await page.goto(`${stack.client.url}/enseignant/historique-seances`);
  for (const [slot, lesson] of [
    [slots.online, 'Fractions : addition et soustraction'],
    [slots.offline, 'Équations du premier degré'],
  ]) {
    const card = page.getByRole('listitem').filter({ hasText: `${slot.start} - ${slot.end}` });
    await card.getByRole('button').click({ timeout: 30000 });
    await card.getByText(lesson).waitFor();
  }
});
