import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { configure, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { QueryClientProvider } from '@tanstack/react-query';
import { MemoryRouter } from 'react-router';
import { installFetch, json, type FakeRequest } from '@/test/fakes';
import { recordedToasts } from '@/test/toasts';
import { setUpScreenTests } from '@/test/screen-setup';
import { queryClient } from '@/core/query-cache';
import { useSelectedSchoolStore } from '@/core/navigation/selected-school.store';
import type { MonitoredSession } from '@/services/session-monitoring.service';
import type { AssignmentSlot } from '@/services/teachers.service';
import SessionMonitoringPage from './SessionMonitoringPage';

vi.mock('sonner', () => import('@/test/toasts'));
configure({ asyncUtilTimeout: 5000 });
vi.setConfig({ testTimeout: 30000 });

const SCHOOL = 's1';
const OTHER = 's2';
const CONTEXT = { schools: [{ id: SCHOOL, name: 'École Démo' }], canStartOnBehalf: true };

const session = (over: Partial<MonitoredSession>): MonitoredSession => ({
  id: 'x1',
  timetableId: 't1',
  sessionDate: '2026-12-16',
  scheduledStartTime: '08:00:00',
  scheduledEndTime: '10:00:00',
  teacher: 'Afi Dossou',
  course: 'Mathématiques',
  classroom: '6e A',
  teacherArrivalTime: '2026-12-16T08:05:00',
  teacherDepartureTime: '2026-12-16T10:00:00',
  status: 'completed',
  startCheckStatus: 'qr_verified',
  startCheckLabel: 'QR vérifié',
  startedBy: null,
  ...over,
});

const slot = (over: Partial<AssignmentSlot>): AssignmentSlot => ({
  id: 't1',
  classroom: { id: 'c1', fullName: '6e A' },
  group: null,
  course: { name: 'Mathématiques' },
  dayOfWeek: 3,
  dayOfWeekLabel: 'Mercredi',
  startTime: '08:00:00',
  endTime: '10:00:00',
  hourlyRate: null,
  joint: null,
  ...over,
});

interface Served {
  context?: unknown;
  sessions?: MonitoredSession[];
  start?: () => Response;
}

function serve({ context = CONTEXT, sessions = [], start = () => json(201, { id: 'new' }) }: Served = {}) {
  return installFetch({
    'GET /api/session-monitoring/context': () => json(200, context),
    [`GET /api/schools/${SCHOOL}/classrooms`]: () => json(200, { items: [{ id: 'c1', fullName: '6e A' }] }),
    [`GET /api/schools/${OTHER}/classrooms`]: () => json(200, { items: [{ id: 'c9', fullName: 'Terminale D' }] }),
    [`GET /api/schools/${SCHOOL}/sessions`]: () => json(200, { items: sessions }),
    [`GET /api/schools/${OTHER}/sessions`]: () => json(200, { items: [] }),
    [`GET /api/schools/${SCHOOL}/teachers`]: () => json(200, { items: [{ id: 'm1', fullname: 'Afi Dossou' }] }),
    'GET /api/memberships/m1/timetables': () =>
      json(200, {
        items: [
          slot({ id: 't2', startTime: '10:00:00', endTime: '12:00:00', course: null, classroom: null }),
          slot({ id: 't1' }),
          slot({ id: 't3', dayOfWeek: 4 }),
        ],
      }),
    'POST /api/sessions/start-on-behalf': start,
  });
}

const sessionCalls = (calls: FakeRequest[]) =>
  calls
    .filter((c) => c.path.endsWith('/sessions') && c.method === 'GET')
    .map((c) => Object.fromEntries(new URL(c.url, 'http://x').searchParams));

function renderPage() {
  return render(
    <QueryClientProvider client={queryClient}>
      <MemoryRouter>
        <SessionMonitoringPage />
      </MemoryRouter>
    </QueryClientProvider>,
  );
}

async function choose(field: string, option: string) {
  (await screen.findByRole('combobox', { name: field })).focus();
  await userEvent.keyboard('{Enter}');
  await userEvent.click(await screen.findByRole('option', { name: option }));
}

async function pickTeacher() {
  await userEvent.click(await screen.findByRole('button', { name: 'Enseignant' }));
  await userEvent.click(await screen.findByRole('option', { name: /Afi Dossou/ }));
}

const bodyRows = async () => (await within(await screen.findByRole('table', { name: 'Séances' })).findAllByRole('row')).slice(1);

setUpScreenTests({ schoolId: SCHOOL });

beforeEach(() => {
  queryClient.clear();
  queryClient.setQueryDefaults(['school-sessions'], { retry: false });
  // Wednesday 16 December 2026, 09:30 on the device.
  vi.useFakeTimers({ toFake: ['Date'] });
  vi.setSystemTime(new Date(2026, 11, 16, 9, 30));
});
afterEach(() => vi.useRealTimers());

describe('session monitoring', () => {
  it.each([
    ['without the right to start', { schools: [{ id: SCHOOL, name: 'École' }], canStartOnBehalf: false }],
    ['without a school', { schools: [], canStartOnBehalf: true }],
  ])('shows only the refusal card %s', async (_case, context) => {
    const fetch = serve({ context });
    renderPage();
    expect(await screen.findByText('Accès non autorisé')).toBeInTheDocument();
    expect(screen.getByText("Vous n'avez pas les droits pour consulter ou démarrer les séances.")).toBeInTheDocument();
    expect(screen.queryByRole('table')).toBeNull();
    expect(sessionCalls(fetch.calls)).toEqual([]);
  });

  it('lists the sessions of the day with every column rule', async () => {
    const fetch = serve({
      sessions: [
        session({}),
        session({
          id: 'x2',
          teacher: null,
          course: null,
          classroom: null,
          teacherArrivalTime: '2026-12-16T10:07:00',
          teacherDepartureTime: null,
          status: 'in_progress',
          startCheckStatus: 'started_by_staff',
          startCheckLabel: 'Démarrée par le personnel',
          startedBy: 'Jean Censeur',
        }),
        session({
          id: 'x3',
          status: 'cancelled',
          startCheckStatus: 'not_checked',
          teacherArrivalTime: null,
          teacherDepartureTime: null,
        }),
      ],
    });
    renderPage();
    expect(await screen.findByTestId('period-label')).toHaveTextContent('16 Décembre 2026');
    const [done, running, cancelled] = await bodyRows();
    const cells = (row: HTMLElement) =>
      within(row)
        .getAllByRole('cell')
        .map((cell) => cell.textContent);
    expect(cells(done)).toEqual([
      '16/12/202608:00–10:00',
      'Afi Dossou',
      'Mathématiques',
      '6e A',
      '08:05 / 10:00',
      'Terminé',
      'QR vérifié',
    ]);
    expect(cells(running)).toEqual([
      '16/12/202608:00–10:00',
      '—',
      '—',
      '—',
      '10:07 / —',
      'En cours',
      'Démarrée par le personnelpar Jean Censeur',
    ]);
    expect(cells(cancelled)).toEqual(['16/12/202608:00–10:00', 'Afi Dossou', 'Mathématiques', '6e A', '— / —', 'Annulé', '—']);
    expect(sessionCalls(fetch.calls)).toEqual([{ from: '2026-12-16', to: '2026-12-16' }]);
  });

  it('keeps the anchor across modes, moves by the arrows and sends the class filter', async () => {
    const fetch = serve();
    renderPage();
    expect(await screen.findByText('Aucune séance sur cette période.')).toBeInTheDocument();
    await userEvent.click(screen.getByRole('button', { name: 'Semaine' }));
    expect(screen.getByTestId('period-label')).toHaveTextContent('14 Décembre – 20 Décembre');
    await userEvent.click(screen.getByRole('button', { name: 'Période suivante' }));
    expect(screen.getByTestId('period-label')).toHaveTextContent('21 Décembre – 27 Décembre');
    await userEvent.click(screen.getByRole('button', { name: 'Mois' }));
    expect(screen.getByTestId('period-label')).toHaveTextContent('Décembre 2026');
    await userEvent.click(screen.getByRole('button', { name: 'Période suivante' }));
    expect(screen.getByTestId('period-label')).toHaveTextContent('Janvier 2027');
    await choose('Classe', '6e A');
    await waitFor(() =>
      expect(sessionCalls(fetch.calls)).toEqual([
        { from: '2026-12-16', to: '2026-12-16' },
        { from: '2026-12-14', to: '2026-12-20' },
        { from: '2026-12-21', to: '2026-12-27' },
        { from: '2026-12-01', to: '2026-12-31' },
        { from: '2027-01-01', to: '2027-01-31' },
        { from: '2027-01-01', to: '2027-01-31', classroomId: 'c1' },
      ]),
    );
  });

  it('opens on the stored school when listed, and a chosen school is stored and clears the class filter', async () => {
    useSelectedSchoolStore.getState().setSchoolId(OTHER);
    const fetch = serve({
      context: {
        schools: [
          { id: SCHOOL, name: 'École Démo' },
          { id: OTHER, name: 'Lycée Nord' },
        ],
        canStartOnBehalf: true,
      },
    });
    renderPage();
    expect(await screen.findByRole('combobox', { name: 'École' })).toHaveTextContent('Lycée Nord');
    await choose('École', 'École Démo');
    await choose('Classe', '6e A');
    await choose('École', 'Lycée Nord');
    expect(useSelectedSchoolStore.getState().schoolId).toBe(OTHER);
    expect(await screen.findByRole('combobox', { name: 'Classe' })).toHaveTextContent('Toutes les classes');
    // Back on the first school, its unfiltered list is the one already read.
    const reads = fetch.calls
      .filter((c) => c.path.endsWith('/sessions'))
      .map((c) => [c.path, new URL(c.url, 'http://x').searchParams.get('classroomId')]);
    expect(reads).toEqual([
      [`/api/schools/${OTHER}/sessions`, null],
      [`/api/schools/${SCHOOL}/sessions`, null],
      [`/api/schools/${SCHOOL}/sessions`, 'c1'],
    ]);
  });

  it("lists the teacher's slots of the day and starts one on the teacher's behalf", async () => {
    const sessions = [session({ timetableId: 't1', status: 'in_progress' })];
    const fetch = serve({
      sessions,
      start: () => {
        sessions.push(session({ id: 'x2', timetableId: 't2', status: 'in_progress' }));
        return json(201, { id: 'x2' });
      },
    });
    renderPage();
    await pickTeacher();
    const list = await screen.findByRole('list', { name: 'Créneaux du jour' });
    await waitFor(() => expect(within(list).getAllByRole('listitem')).toHaveLength(2));
    const [first, second] = within(list).getAllByRole('listitem');
    // Sorted by start time; the slot already started shows its status instead of the button.
    expect(first).toHaveTextContent('08:00 – 10:00 · Mathématiques6e AEn cours');
    expect(within(first).queryByRole('button', { name: 'Démarrer' })).toBeNull();
    expect(second).toHaveTextContent('10:00 – 12:00 · ——');

    await userEvent.click(within(second).getByRole('button', { name: 'Démarrer' }));
    const dialog = await screen.findByRole('dialog', { name: 'Démarrer la séance' });
    expect(dialog).toHaveTextContent('10:00–12:00 · — · —');
    const field = within(dialog).getByLabelText("Heure réelle d'arrivée de l'enseignant");
    expect(field).toHaveValue('09:30');
    await userEvent.clear(field);
    await userEvent.type(field, '8:15');
    await userEvent.click(within(dialog).getByRole('button', { name: 'Démarrer' }));
    expect(within(dialog).getByText("Heure d'arrivée invalide (format HH:MM)")).toBeInTheDocument();
    expect(fetch.calls.filter((c) => c.method === 'POST')).toEqual([]);

    await userEvent.clear(field);
    await userEvent.type(field, '09:05');
    await userEvent.click(within(dialog).getByRole('button', { name: 'Démarrer' }));
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    expect(fetch.calls.filter((c) => c.method === 'POST').map((c) => c.body)).toEqual([
      { timetableId: 't2', sessionDate: '2026-12-16', teacherArrivalTime: '2026-12-16T09:05:00' },
    ]);
    expect(recordedToasts.map((t) => [t.kind, t.text])).toEqual([['success', "Séance démarrée pour l'enseignant"]]);
    // The list is read again: the new session replaces the button by its status.
    await waitFor(() => expect(within(list).queryByRole('button', { name: 'Démarrer' })).toBeNull());
  });

  it.each([
    [
      'the service message',
      () => json(409, { message: 'Une séance existe déjà pour ce créneau.' }),
      'Une séance existe déjà pour ce créneau.',
    ],
    ['the fallback', () => json(422, {}), 'Impossible de démarrer la séance'],
  ])('a refused start keeps the dialog open with %s', async (_case, start, text) => {
    serve({ start });
    renderPage();
    await pickTeacher();
    const buttons = await screen.findAllByRole('button', { name: 'Démarrer' });
    await userEvent.click(buttons[0]);
    const dialog = await screen.findByRole('dialog', { name: 'Démarrer la séance' });
    await userEvent.click(within(dialog).getByRole('button', { name: 'Démarrer' }));
    await waitFor(() => expect(recordedToasts.map((t) => [t.kind, t.text])).toEqual([['error', text]]));
    expect(screen.getByRole('dialog', { name: 'Démarrer la séance' })).toBeInTheDocument();
  });

  it('offers the day slots only in day mode, and says when the teacher has none that day', async () => {
    vi.setSystemTime(new Date(2026, 11, 19, 9, 30));
    serve();
    renderPage();
    await pickTeacher();
    expect(await screen.findByText('Aucun créneau planifié ce jour pour cet enseignant.')).toBeInTheDocument();
    await userEvent.click(screen.getByRole('button', { name: 'Semaine' }));
    expect(screen.queryByText('Créneaux du jour')).toBeNull();
  });
});
