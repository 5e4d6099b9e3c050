import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, configure, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { QueryClientProvider } from '@tanstack/react-query';
import { MemoryRouter, Route, Routes, useLocation } from 'react-router';
import { installFetch, json, setNetwork, type Handler } from '@/test/fakes';
import { setUpScreenTests } from '@/test/screen-setup';
import { recordedToasts } from '@/test/toasts';
import { markReachable } from '@/core/connectivity';
import { queueStore } from '@/core/offline-queue';
import { queryClient } from '@/core/query-cache';
import { teacherAreaKeys } from '@/services/teacher-area-keys';
import { writeSyncEntry, type Attendance, type ClassSession } from '@/services/sessions.service';
import ClassSessionPage from './ClassSessionPage';
import { NO_CACHED_PUPILS } from './session-opening';

vi.mock('sonner', () => import('@/test/toasts'));
configure({ asyncUtilTimeout: 5000 });
vi.setConfig({ testTimeout: 20000 });

setUpScreenTests();

const DATE = '2026-12-16';
const QUERY = new URLSearchParams({
  timetableId: 't1',
  classroomId: 'c1',
  courseId: 'math',
  courseName: 'Mathématiques',
  classroomName: 'Sixième A',
  date: DATE,
  startTime: '08:00',
  endTime: '09:00',
});

const pupil = (id: string, lastname: string, firstname: string) => ({ id, lastname, firstname, registrationId: `r-${id}` });
const PUPILS = [pupil('p1', 'ADJO', 'Ama'), pupil('p2', 'MENSAH', 'Kofi'), pupil('p3', 'KONE', 'Awa')];
const attendance = (p: (typeof PUPILS)[number], status: Attendance['status']): Attendance => ({
  id: `a-${p.id}`,
  studentId: p.id,
  student: { id: p.id, firstname: p.firstname, lastname: p.lastname },
  status,
  lateArrivalTime: null,
  comment: null,
});

function serverSession(extra: Partial<ClassSession> = {}): ClassSession {
  return {
    id: 's1',
    timetableId: 't1',
    classroomId: 'c1',
    sessionDate: DATE,
    status: 'in_progress',
    lessonContent: '',
    teacherArrivalTime: null,
    teacherDepartureTime: null,
    scheduledStartTime: '08:00:00',
    scheduledEndTime: '09:00:00',
    startTimeLocked: false,
    course: { id: 'math', name: 'Mathématiques' },
    classroom: { id: 'c1', name: '6A', fullName: 'Sixième A' },
    // The class gained KONE Awa since the session started.
    attendances: [attendance(PUPILS[0], 'present'), attendance(PUPILS[1], 'unmarked')],
    ...extra,
  };
}

function Probe() {
  const location = useLocation();
  return <output aria-label="adresse">{location.pathname}</output>;
}

function renderPage(search: URLSearchParams = QUERY) {
  return render(
    <QueryClientProvider client={queryClient}>
      <MemoryRouter initialEntries={[`/enseignant/seance?${search}`]}>
        <Routes>
          <Route path="/enseignant/seance" element={<ClassSessionPage />} />
          <Route path="/enseignant/emploi-du-temps" element={<p>Emploi du temps</p>} />
        </Routes>
        <Probe />
      </MemoryRouter>
    </QueryClientProvider>,
  );
}

const cachePupils = (items = PUPILS) => queryClient.setQueryData(teacherAreaKeys.classroomStudents('c1'), { items });
const line = (name: string) => screen.getByRole('listitem', { name });
const markLine = (name: string, title: string) => fireEvent.click(within(line(name)).getByRole('button', { name: title }));
const typeInto = (label: string | RegExp, value: string) => fireEvent.change(screen.getByLabelText(label), { target: { value } });
const closeButton = () => screen.getByRole('button', { name: 'Terminer le cours' });
const syncEntries = async () => (await queueStore.getAll()).filter((entry) => entry.endpoint === '/api/sessions/sync');
const summary = () => within(screen.getByRole('list', { name: "Résumé de l'appel" })).getAllByRole('listitem').map((li) => li.textContent);

async function confirmClose() {
  fireEvent.click(closeButton());
  const dialog = await screen.findByRole('dialog');
  expect(dialog).toHaveTextContent('Êtes-vous sûr de vouloir terminer cette séance ?');
  fireEvent.click(within(dialog).getByRole('button', { name: 'Terminer le cours' }));
}

beforeEach(() => {
  queryClient.clear();
  markReachable();
  vi.useFakeTimers({ toFake: ['Date'] });
  vi.setSystemTime(new Date(2026, 11, 16, 8, 12));
});
afterEach(() => vi.useRealTimers());

function onlineRoutes(session: ClassSession = serverSession(), program: Handler = () => json(404, { message: 'Introuvable' })) {
  return installFetch({
    'POST /api/sessions/start': () => json(200, session),
    'GET /api/sessions/s1': () => json(200, session),
    'GET /api/classrooms/c1/students': () => json(200, { items: PUPILS }),
    'GET /api/classrooms/c1/courses/math/program': program,
    'PATCH /api/sessions/s1': () => json(200, {}),
    'PATCH /api/sessions/s1/attendances': () => json(200, {}),
  });
}

describe('class session online', () => {
  it('starts the slot, completes the roll call from the class, saves each change, and closes', async () => {
    const fetch = onlineRoutes();
    renderPage();
    expect(await screen.findByRole('heading', { name: 'Mathématiques' })).toBeInTheDocument();
    expect(fetch.callsTo('POST /api/sessions/start')[0].body).toEqual({ timetableId: 't1', sessionDate: DATE });
    expect(screen.getByText('Sixième A • 08:00 - 09:00')).toBeInTheDocument();
    expect(screen.getByText('En cours')).toBeInTheDocument();
    expect(screen.queryByText('Hors-ligne')).not.toBeInTheDocument();
    expect(summary()).toEqual(['2 non marqués', '1 P', '0 A', '0 R', '3 élèves']);
    expect(closeButton()).toBeDisabled();

    // 815 is not a time and is not saved; 0815 is.
    typeInto("Heure d'arrivée", '815');
    expect(screen.getByLabelText("Heure d'arrivée")).toHaveValue('81:5');
    typeInto("Heure d'arrivée", '0815');
    typeInto('Heure de départ', '0900');
    expect(fetch.callsTo('PATCH /api/sessions/s1').map((c) => c.body)).toEqual([
      { teacherArrivalTime: `${DATE}T08:15:00` },
      { teacherDepartureTime: `${DATE}T09:00:00` },
    ]);

    markLine('MENSAH Kofi', 'Absent');
    markLine('KONE Awa', 'Retard');
    expect(screen.getByLabelText("Heure d'arrivée de KONE Awa")).toHaveValue('08:12');
    typeInto("Heure d'arrivée de KONE Awa", '0810');
    await waitFor(() => expect(fetch.callsTo('PATCH /api/sessions/s1/attendances')).toHaveLength(3));
    expect(fetch.callsTo('PATCH /api/sessions/s1/attendances').map((c) => c.body)).toEqual([
      { attendances: [{ studentId: 'p2', status: 'absent' }] },
      { attendances: [{ studentId: 'p3', status: 'late', lateArrivalTime: '08:12' }] },
      { attendances: [{ studentId: 'p3', status: 'late', lateArrivalTime: '08:10' }] },
    ]);
    expect(summary()).toEqual(['1 P', '1 A', '1 R', '3 élèves']);
    expect(closeButton()).toBeDisabled();

    typeInto('Notions abordées', 'Les fractions');
    expect(closeButton()).toBeEnabled();
    await confirmClose();

    expect(await screen.findByText('Emploi du temps')).toBeInTheDocument();
    expect(fetch.callsTo('PATCH /api/sessions/s1/attendances').at(-1)?.body).toEqual({
      attendances: [
        { studentId: 'p1', status: 'present' },
        { studentId: 'p2', status: 'absent' },
        { studentId: 'p3', status: 'late', lateArrivalTime: '08:10' },
      ],
    });
    expect(fetch.callsTo('PATCH /api/sessions/s1').at(-1)?.body).toEqual({
      lessonContent: 'Les fractions',
      status: 'completed',
      teacherArrivalTime: `${DATE}T08:15:00`,
      teacherDepartureTime: `${DATE}T09:00:00`,
    });
    expect(recordedToasts.map((t) => t.text)).toContain('Séance terminée avec succès');
    expect(await syncEntries()).toEqual([]);
  });

  it('keeps the roster of a group slot as the session gives it', async () => {
    onlineRoutes(serverSession({ group: { id: 'g1', name: 'Groupe 1' } }));
    renderPage();
    await screen.findByRole('heading', { name: 'Mathématiques' });
    expect(screen.getAllByRole('listitem', { name: /ADJO|MENSAH|KONE/ }).map((li) => li.getAttribute('aria-label'))).toEqual([
      'ADJO Ama',
      'MENSAH Kofi',
    ]);
  });

  it('refuses the close with the service message and stays', async () => {
    const fetch = onlineRoutes(
      serverSession({
        lessonContent: 'Fractions',
        teacherArrivalTime: `${DATE}T08:00:00`,
        teacherDepartureTime: '09:00',
        attendances: PUPILS.map((p) => attendance(p, 'present')),
      }),
    );
    fetch.routes['PATCH /api/sessions/s1'] = () => json(422, { message: 'Les heures de la séance sont invalides.' });
    renderPage();
    await screen.findByRole('heading', { name: 'Mathématiques' });
    expect(screen.getByLabelText('Heure de départ')).toHaveValue('09:00');
    await confirmClose();
    await waitFor(() => expect(recordedToasts.map((t) => t.text)).toContain('Les heures de la séance sont invalides.'));
    expect(screen.getByLabelText('adresse')).toHaveTextContent('/enseignant/seance');
  });

  it('shows a load refusal as an error, and a completed session read-only', async () => {
    const fetch = onlineRoutes(serverSession({ status: 'completed', startTimeLocked: true }));
    fetch.routes['POST /api/sessions/start'] = () => json(403, { message: "Ce créneau n'est pas le vôtre." });
    const first = renderPage();
    expect(await screen.findByRole('alert')).toHaveTextContent("ErreurCe créneau n'est pas le vôtre.");
    first.unmount();

    renderPage(new URLSearchParams({ ...Object.fromEntries(QUERY), sessionId: 's1' }));
    expect(await screen.findByText('Terminé')).toBeInTheDocument();
    expect(screen.getByText("Heure d'arrivée · définie par le scan")).toBeInTheDocument();
    expect(screen.getByLabelText(/Heure d'arrivée/)).toBeDisabled();
    expect(screen.queryByRole('button', { name: 'Terminer le cours' })).not.toBeInTheDocument();
    expect(within(line('ADJO Ama')).getByRole('button', { name: 'Présent' })).toBeDisabled();
  });

  it('saves the content 3 s after the last keystroke, and at once when leaving the page', async () => {
    const fetch = onlineRoutes();
    const view = renderPage();
    await screen.findByRole('heading', { name: 'Mathématiques' });
    typeInto('Notions abordées', 'Les frac');
    typeInto('Notions abordées', 'Les fractions');
    expect(fetch.callsTo('PATCH /api/sessions/s1')).toHaveLength(0);
    await waitFor(() => expect(fetch.callsTo('PATCH /api/sessions/s1')).toHaveLength(1), { timeout: 4500 });
    expect(fetch.callsTo('PATCH /api/sessions/s1')[0].body).toEqual({ lessonContent: 'Les fractions' });

    typeInto('Notions abordées', 'Les fractions et les décimaux');
    view.unmount();
    // Well before the 3 s: the content goes out as the page goes away.
    await waitFor(() => expect(fetch.callsTo('PATCH /api/sessions/s1')).toHaveLength(2), { timeout: 1000 });
    expect(fetch.callsTo('PATCH /api/sessions/s1')[1].body).toEqual({ lessonContent: 'Les fractions et les décimaux' });
  });
});

describe('programme panel', () => {
  const leaf = (id: string, status: string, covering: string[], sessionCount = covering.length) => ({
    id,
    title: `Leçon ${id}`,
    isLeaf: true,
    status,
    coveringSessionIds: covering,
    sessionCount,
  });
  const program = (items: unknown[]) => ({
    program: { items, progressPercent: 40, pacing: { status: 'behind', realHours: 6, plannedHours: 10 } },
  });

  it('shows what is left, ticks a leaf and replaces the tree by the answer', async () => {
    const fetch = onlineRoutes(serverSession(), () =>
      json(200, program([
        { id: 'ch1', title: 'Chapitre 1', isLeaf: false, children: [leaf('1a', 'done', ['old']), leaf('1b', 'in_progress', ['old'])] },
        { id: 'ch2', title: 'Chapitre 2', isLeaf: false, children: [leaf('2a', 'done', ['old'])] },
      ])),
    );
    fetch.routes['PUT /api/sessions/s1/program-items'] = () =>
      json(200, program([{ id: 'ch1', title: 'Chapitre 1', isLeaf: false, children: [leaf('1a', 'done', ['old']), leaf('1b', 'in_progress', ['old', 's1'])] }]));
    renderPage();
    expect(await screen.findByText('En retard')).toBeInTheDocument();
    expect(screen.getByText('40%')).toBeInTheDocument();
    expect(screen.getByText('6h passées / 10h prévues')).toBeInTheDocument();
    expect(screen.queryByText('Chapitre 2')).not.toBeInTheDocument();
    fireEvent.click(screen.getByRole('button', { name: /Chapitre 1/ }));
    expect(screen.getByRole('button', { name: /Chapitre 1/ })).toHaveTextContent('1 à traiter');
    expect(screen.queryByText('Leçon 1a')).not.toBeInTheDocument();
    const box = screen.getByRole('checkbox', { name: /Leçon 1b/ });
    expect(box).toHaveTextContent('en cours · 1 séance(s)');
    fireEvent.click(box);
    await waitFor(() => expect(screen.getByRole('checkbox', { name: /Leçon 1b/ })).toBeChecked());
    expect(fetch.callsTo('PUT /api/sessions/s1/program-items')[0].body).toEqual({ itemIds: ['1b'] });
  });

  it.each([
    { name: 'empty programme', items: [], text: 'Aucun élément dans le programme de cette matière.' },
    { name: 'all treated elsewhere', items: [leaf('x', 'done', ['old'])], text: 'Tout le programme a déjà été traité.' },
  ])('$name', async ({ items, text }) => {
    onlineRoutes(serverSession(), () => json(200, program(items)));
    renderPage();
    expect(await screen.findByText(text)).toBeInTheDocument();
  });
});

describe('class session offline', () => {
  it('creates one offline session from the cached pupils, rewrites its entry, and closes it queued', async () => {
    const fetch = installFetch({});
    setNetwork(false);
    cachePupils();
    renderPage(new URLSearchParams({ ...Object.fromEntries(QUERY), sessionId: 's1' }));
    expect(await screen.findByText('Hors-ligne')).toBeInTheDocument();
    await waitFor(async () => expect(await syncEntries()).toHaveLength(1));
    expect(recordedToasts).toContainEqual(expect.objectContaining({ text: 'Seance creee hors-ligne', options: expect.objectContaining({ duration: 2000 }) }));
    expect(screen.queryByRole('heading', { name: 'Programme' })).not.toBeInTheDocument();
    const [created] = await syncEntries();
    expect(created.meta.description).toBe(`Seance hors-ligne - Sixième A (${DATE})`);

    for (const p of PUPILS) markLine(`${p.lastname} ${p.firstname}`, p.id === 'p2' ? 'Absent' : 'Présent');
    markLine('KONE Awa', 'Retard');
    markLine('KONE Awa', 'Présent');
    vi.setSystemTime(new Date(2026, 11, 16, 8, 20));
    markLine('KONE Awa', 'Retard');
    expect(screen.getByLabelText("Heure d'arrivée de KONE Awa")).toHaveValue('08:20');
    typeInto("Heure d'arrivée", '0805');
    typeInto('Heure de départ', '2460');
    typeInto('Notions abordées', 'Les fractions');
    expect(closeButton()).toBeDisabled();
    typeInto('Heure de départ', '0900');
    await confirmClose();

    expect(await screen.findByText('Emploi du temps')).toBeInTheDocument();
    const entries = await syncEntries();
    expect(entries).toHaveLength(1);
    expect(entries[0].id).toBe(created.id);
    expect(entries[0].body).toEqual({
      sessions: [
        {
          clientId: created.id,
          timetableId: 't1',
          sessionDate: DATE,
          status: 'completed',
          lessonContent: 'Les fractions',
          teacherArrivalTime: `${DATE}T08:05:00`,
          teacherDepartureTime: `${DATE}T09:00:00`,
          attendances: [
            { studentId: 'p1', status: 'present' },
            { studentId: 'p2', status: 'absent' },
            { studentId: 'p3', status: 'late', lateArrivalTime: '08:20' },
          ],
        },
      ],
    });
    expect(recordedToasts).toContainEqual(
      expect.objectContaining({
        text: 'Séance terminée hors-ligne. Elle sera synchronisée au retour du réseau.',
        options: expect.objectContaining({ duration: 4000 }),
      }),
    );
    expect(fetch.calls.filter((c) => c.method !== 'GET')).toEqual([]);
  });

  it('cannot start offline without the pupils, and queues nothing', async () => {
    installFetch({});
    setNetwork(false);
    renderPage();
    expect(await screen.findByRole('alert')).toHaveTextContent(NO_CACHED_PUPILS);
    expect(await queueStore.getAll()).toEqual([]);
  });

  it('resumes the queued session of the slot and date over the cached session copy, whatever the session id', async () => {
    installFetch({});
    cachePupils();
    queryClient.setQueryData(teacherAreaKeys.classSession('t1', DATE), serverSession({ group: { id: 'g1' }, startTimeLocked: true, teacherArrivalTime: `${DATE}T07:58:00` }));
    await writeSyncEntry(
      {
        clientId: 'queued-1',
        timetableId: 't1',
        sessionDate: DATE,
        status: 'in_progress',
        lessonContent: 'Début du chapitre',
        attendances: [{ studentId: 'p2', status: 'late', lateArrivalTime: '08:07' }],
      },
      { id: 'c1', name: '6A', fullName: 'Sixième A' },
    );
    setNetwork(false);
    renderPage(new URLSearchParams({ ...Object.fromEntries(QUERY), sessionId: 'another' }));
    expect(await screen.findByText('Hors-ligne')).toBeInTheDocument();
    // The group's roster from the copy: the class's third pupil is not added.
    expect(summary()).toEqual(['1 P', '0 A', '1 R', '2 élèves']);
    expect(screen.getByLabelText("Heure d'arrivée de MENSAH Kofi")).toHaveValue('08:07');
    expect(screen.getByLabelText('Notions abordées')).toHaveValue('Début du chapitre');
    expect(screen.getByLabelText(/Heure d'arrivée · définie par le scan/)).toHaveValue('07:58');
    expect(recordedToasts.map((t) => t.text)).not.toContain('Seance creee hors-ligne');

    markLine('MENSAH Kofi', 'Présent');
    await waitFor(async () => {
      const entries = await syncEntries();
      expect(entries.map((e) => e.id)).toEqual(['queued-1']);
      expect((entries[0].body as { sessions: { attendances: unknown[] }[] }).sessions[0].attendances).toEqual([
        { studentId: 'p1', status: 'present' },
        { studentId: 'p2', status: 'present' },
      ]);
    });
  });

  it('reopened offline, a session marked online starts from its last marks and gets one entry', async () => {
    onlineRoutes();
    const online = renderPage();
    await screen.findByRole('heading', { name: 'Mathématiques' });
    markLine('MENSAH Kofi', 'Absent');
    typeInto('Notions abordées', 'Les fractions');
    online.unmount();

    setNetwork(false);
    renderPage(new URLSearchParams({ ...Object.fromEntries(QUERY), sessionId: 's1' }));
    expect(await screen.findByText('Hors-ligne')).toBeInTheDocument();
    expect(summary()).toEqual(['1 non marqué', '1 P', '1 A', '0 R', '3 élèves']);
    expect(screen.getByLabelText('Notions abordées')).toHaveValue('Les fractions');
    await waitFor(async () => expect(await syncEntries()).toHaveLength(1));
    const [entry] = await syncEntries();
    expect((entry.body as { sessions: { attendances: unknown[] }[] }).sessions[0].attendances).toEqual([
      { studentId: 'p1', status: 'present' },
      { studentId: 'p2', status: 'absent' },
    ]);
  });

  it('opens once when two pages open the same slot at the same time', async () => {
    installFetch({});
    setNetwork(false);
    cachePupils();
    renderPage();
    renderPage();
    await waitFor(() => expect(screen.getAllByText('Hors-ligne')).toHaveLength(2));
    await act(async () => undefined);
    expect(await syncEntries()).toHaveLength(1);
    expect(recordedToasts.filter((t) => t.text === 'Seance creee hors-ligne')).toHaveLength(1);
  });
});
