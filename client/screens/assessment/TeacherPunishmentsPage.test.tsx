import { beforeEach, describe, expect, it, vi } from 'vitest';
import { configure, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { QueryClientProvider } from '@tanstack/react-query';
import { MemoryRouter } from 'react-router';
import { installFetch, json, setNetwork, type FakeRequest, type Handler } from '@/test/fakes';
import { setUpScreenTests } from '@/test/screen-setup';
import { recordedToasts } from '@/test/toasts';
import { MEMBERSHIP, TEACHER_SCHOOL, teacherDashboard } from '@/test/teacher-fixtures';
import { queueStore } from '@/core/offline-queue';
import { queryClient } from '@/core/query-cache';
import { useTeacherSchoolStore } from '@/core/navigation/teacher-school.store';
import type { Punishment } from '@/services/punishments.service';
import { teacherAreaKeys } from '@/services/teacher-area-keys';
import TeacherPunishmentsPage from './TeacherPunishmentsPage';

vi.mock('sonner', () => import('@/test/toasts'));
configure({ asyncUtilTimeout: 5000 });
vi.setConfig({ testTimeout: 20000 });

setUpScreenTests();

beforeEach(() => {
  useTeacherSchoolStore.getState().selectSchool(TEACHER_SCHOOL);
  queryClient.clear();
  queryClient.setQueryDefaults(['teacher-dashboard'], { retry: false, staleTime: 0 });
  queryClient.setQueryDefaults(['punishments'], { retry: false });
  queryClient.setQueryDefaults(['classroom-students'], { retry: false });
  vi.useFakeTimers({ toFake: ['Date'] });
  vi.setSystemTime(new Date(2026, 11, 16, 9, 30));
  return () => vi.useRealTimers();
});

const koffi = { id: 'st1', firstname: 'Koffi', lastname: 'AGBO', registrationId: 'r1' };
const ama = { id: 'st2', firstname: 'Ama', lastname: 'DOSSOU', registrationId: 'r2' };

const punishment = (fields: Partial<Punishment> = {}): Punishment => ({
  id: 'p1',
  type: 'detention',
  typeLabel: 'Retenue',
  status: 'pending',
  statusLabel: 'En attente',
  reason: 'Bavardage en classe',
  description: 'A perturbé le cours trois fois',
  date: '2026-12-14',
  dueDate: '2026-12-19',
  pointsToDeduct: 3,
  student: { id: koffi.id, firstname: koffi.firstname, lastname: koffi.lastname },
  course: { id: 'k1', name: 'Mathématiques' },
  ...fields,
});

const LABELS: Record<string, string> = {
  warning: 'Avertissement',
  detention: 'Retenue',
  temporary_exclusion: 'Exclusion temporaire',
  extra_work: 'Travail supplémentaire',
  other: 'Autre',
};

/**
 * A service holding the punishments of each class: the list reads what the changes made,
 * so a reload after a change shows the service's state.
 */
function serve(initial: Record<string, Punishment[]> = { c1: [punishment()] }, overrides: Record<string, Handler> = {}) {
  const byClass: Record<string, Punishment[]> = structuredClone(initial);
  let next = 100;
  const find = (id: string) =>
    Object.values(byClass)
      .flat()
      .find((p) => p.id === id);
  const routes: Record<string, Handler> = {
    'GET /api/dashboard/teacher': () => json(200, teacherDashboard()),
    'GET /api/classrooms/c1/students': () => json(200, { items: [koffi, ama] }),
    'GET /api/classrooms/c2/students': () => json(200, { items: [ama] }),
    'POST /api/punishments': (req: FakeRequest) => {
      const body = req.body as Record<string, string & number>;
      const student = [koffi, ama].find((s) => s.id === body.studentId)!;
      const row = punishment({
        id: `p${next++}`,
        type: body.type as Punishment['type'],
        typeLabel: LABELS[body.type],
        reason: body.reason,
        description: body.description ?? null,
        date: body.date,
        dueDate: body.dueDate ?? null,
        pointsToDeduct: body.pointsToDeduct ?? null,
        student: { id: student.id, firstname: student.firstname, lastname: student.lastname },
        course: body.courseId === 'k2' ? { id: 'k2', name: 'SVT' } : { id: 'k1', name: 'Mathématiques' },
      });
      (byClass[body.classroomId] ??= []).unshift(row);
      return json(201, row);
    },
    ...overrides,
  };
  for (const classroomId of ['c1', 'c2']) {
    routes[`GET /api/classrooms/${classroomId}/punishments`] ??= () => json(200, { items: byClass[classroomId] ?? [] });
  }
  const fetch = installFetch(routes);
  // Changes of any punishment, present or created later.
  const original = fetch.routes;
  const handleChange: Handler = (req) => {
    const id = req.path.split('/').pop()!;
    const row = find(id);
    if (!row) return json(404, { message: 'Punition introuvable' });
    if (req.method === 'DELETE') {
      for (const list of Object.values(byClass)) list.splice(list.indexOf(row), list.includes(row) ? 1 : 0);
      return json(200, { message: 'Punition supprimée' });
    }
    const body = req.body as Partial<Punishment>;
    Object.assign(row, body);
    if (body.status) row.statusLabel = body.status === 'completed' ? 'Effectuée' : 'En attente';
    if (body.type) row.typeLabel = LABELS[body.type];
    return json(200, row);
  };
  for (const id of ['p1', 'p2', 'p100', 'p101']) {
    original[`PATCH /api/punishments/${id}`] ??= handleChange;
    original[`DELETE /api/punishments/${id}`] ??= handleChange;
  }
  return { ...fetch, byClass };
}

function renderPage() {
  return render(
    <QueryClientProvider client={queryClient}>
      <MemoryRouter>
        <TeacherPunishmentsPage />
      </MemoryRouter>
    </QueryClientProvider>,
  );
}

async function choose(trigger: HTMLElement, option: string) {
  trigger.focus();
  await userEvent.keyboard('{Enter}');
  await userEvent.click(await screen.findByRole('option', { name: option }));
}

async function chooseClass(name: string) {
  await choose(await screen.findByRole('combobox', { name: 'Classe' }), name);
}

const cards = () => within(screen.getByRole('list', { name: 'Punitions' })).getAllByRole('listitem');
const card = (name: string) => screen.findByRole('listitem', { name });
const toastTexts = () => recordedToasts.map((t) => `${t.kind}: ${t.text}`);

async function openNew() {
  await userEvent.click(await screen.findByRole('button', { name: 'Nouvelle punition' }));
  return screen.findByRole('dialog', { name: 'Nouvelle punition' });
}

const save = (dialog: HTMLElement, name = 'Enregistrer') => userEvent.click(within(dialog).getByRole('button', { name }));

describe('punishments list', () => {
  it('lists the classes by full name, then the chosen class punishments as cards', async () => {
    const fetch = serve({
      c1: [
        punishment(),
        punishment({
          id: 'p2',
          type: 'warning',
          typeLabel: 'Avertissement',
          status: 'completed',
          statusLabel: 'Effectuée',
          description: null,
          dueDate: null,
          pointsToDeduct: null,
          course: null,
          student: { id: ama.id, firstname: ama.firstname, lastname: ama.lastname },
        }),
      ],
    });
    renderPage();
    const select = await screen.findByRole('combobox', { name: 'Classe' });
    expect(select).toHaveTextContent('Sélectionner une classe');
    expect(screen.queryByRole('button', { name: 'Nouvelle punition' })).toBeNull();
    select.focus();
    await userEvent.keyboard('{Enter}');
    expect((await screen.findAllByRole('option')).map((o) => o.textContent)).toEqual(['Cinquième B', 'Sixième A']);
    await userEvent.click(screen.getByRole('option', { name: 'Sixième A' }));

    const first = await card('AGBO Koffi');
    for (const text of [
      'Retenue',
      'Mathématiques',
      'En attente',
      'Bavardage en classe',
      'A perturbé le cours trois fois',
      '14 déc. 2026',
      'Date limite : 19 déc. 2026',
      '-3 pts',
    ])
      expect(within(first).getByText(text)).toBeInTheDocument();
    expect(within(first).getByText('-3 pts')).toHaveClass('text-red-600');
    expect(within(first).getByRole('button', { name: 'Effectuée' })).toBeInTheDocument();
    expect(within(first).queryByText('À synchroniser')).toBeNull();

    const second = await card('DOSSOU Ama');
    expect(within(second).getByRole('button', { name: 'En cours' })).toBeInTheDocument();
    expect(second).not.toHaveTextContent('pts');
    expect(second).not.toHaveTextContent('Date limite');
    expect(second).not.toHaveTextContent('Mathématiques');
    expect(fetch.callsTo('GET /api/classrooms/c1/punishments')[0].url).toContain(`membershipId=${MEMBERSHIP}`);
  });

  it.each<[string, Handler, string]>([
    ['an empty class', () => json(200, { items: [] }), 'Aucune punition enregistrée pour cette classe'],
    [
      'a refused read',
      () => json(403, { message: "Vous n'enseignez pas dans cette classe" }),
      "Vous n'enseignez pas dans cette classe",
    ],
  ])('shows %s', async (_case, handler, text) => {
    serve({}, { 'GET /api/classrooms/c2/punishments': handler });
    renderPage();
    await chooseClass('Cinquième B');
    expect(await screen.findByText(text)).toBeInTheDocument();
  });
});

describe('punishment dialog', () => {
  it('checks the fields in order, drops the points of a former detention, and records the punishment', async () => {
    const fetch = serve();
    renderPage();
    await chooseClass('Sixième A');
    await card('AGBO Koffi');
    const dialog = await openNew();
    // The only course of the class is chosen at once; today is the date.
    expect(within(dialog).getByRole('combobox', { name: 'Matière' })).toHaveTextContent('Mathématiques');
    expect(within(dialog).getByLabelText('Date')).toHaveValue('2026-12-16');
    expect(within(dialog).getByRole('combobox', { name: 'Type' })).toHaveTextContent('Avertissement');

    await save(dialog);
    expect(toastTexts()).toEqual(['error: Veuillez sélectionner un élève']);
    await choose(within(dialog).getByRole('combobox', { name: 'Élève' }), 'DOSSOU Ama');
    await save(dialog);
    expect(toastTexts()).toContain('error: Le motif est requis');

    expect(within(dialog).queryByLabelText('Points à retenir (optionnel)')).toBeNull();
    await choose(within(dialog).getByRole('combobox', { name: 'Type' }), 'Retenue');
    await userEvent.type(within(dialog).getByPlaceholderText('Ex: 5'), '5');
    await choose(within(dialog).getByRole('combobox', { name: 'Type' }), 'Avertissement');
    expect(within(dialog).queryByPlaceholderText('Ex: 5')).toBeNull();
    await userEvent.type(within(dialog).getByPlaceholderText('Ex: Bavardage en classe'), 'Insolence');
    await userEvent.type(within(dialog).getByPlaceholderText('Détails supplémentaires...'), 'Devant toute la classe');
    expect(fetch.callsTo('POST /api/punishments')).toHaveLength(0);
    await save(dialog);

    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    expect(fetch.callsTo('POST /api/punishments').map((c) => c.body)).toEqual([
      {
        classroomId: 'c1',
        courseId: 'k1',
        studentId: 'st2',
        membershipId: MEMBERSHIP,
        type: 'warning',
        reason: 'Insolence',
        date: '2026-12-16',
        description: 'Devant toute la classe',
      },
    ]);
    expect(fetch.callsTo('POST /api/punishments')[0].headers['content-type']).toBe('application/json');
    expect(toastTexts()).toContain('success: Punition enregistrée');
    const added = await card('DOSSOU Ama');
    expect(within(added).getByText('Insolence')).toBeInTheDocument();
    expect(cards()).toHaveLength(2);
  });

  it('starts with no course when the teacher gives two in the class, and sends whole points', async () => {
    const fetch = serve();
    renderPage();
    await chooseClass('Cinquième B');
    await screen.findByText('Aucune punition enregistrée pour cette classe');
    const dialog = await openNew();
    const course = within(dialog).getByRole('combobox', { name: 'Matière' });
    expect(course).toHaveTextContent('Sélectionner la matière');
    await choose(within(dialog).getByRole('combobox', { name: 'Élève' }), 'DOSSOU Ama');
    await userEvent.type(within(dialog).getByPlaceholderText('Ex: Bavardage en classe'), 'Retard');
    await save(dialog);
    expect(toastTexts()).toEqual(['error: Veuillez sélectionner la matière']);

    await choose(course, 'SVT');
    await choose(within(dialog).getByRole('combobox', { name: 'Type' }), 'Retenue');
    await userEvent.type(within(dialog).getByPlaceholderText('Ex: 5'), '2.7');
    await userEvent.type(within(dialog).getByLabelText('Date limite'), '2026-12-20');
    await save(dialog);
    await waitFor(() => expect(fetch.callsTo('POST /api/punishments')).toHaveLength(1));
    expect(fetch.callsTo('POST /api/punishments')[0].body).toMatchObject({
      courseId: 'k2',
      type: 'detention',
      pointsToDeduct: 2,
      dueDate: '2026-12-20',
    });
    const added = await card('DOSSOU Ama');
    expect(within(added).getByText('-2 pts')).toBeInTheDocument();
    expect(within(added).getByText('SVT')).toBeInTheDocument();
  });

  it('keeps the dialog open with the service message when saving fails', async () => {
    serve({ c1: [] }, { 'POST /api/punishments': () => json(422, { message: 'La date limite précède la date' }) });
    renderPage();
    await chooseClass('Sixième A');
    const dialog = await openNew();
    await choose(within(dialog).getByRole('combobox', { name: 'Élève' }), 'AGBO Koffi');
    await userEvent.type(within(dialog).getByPlaceholderText('Ex: Bavardage en classe'), 'Retard');
    await save(dialog);
    await waitFor(() => expect(toastTexts()).toEqual(['error: La date limite précède la date']));
    expect(screen.getByRole('dialog', { name: 'Nouvelle punition' })).toBeInTheDocument();
    expect(within(dialog).getByPlaceholderText('Ex: Bavardage en classe')).toHaveValue('Retard');
  });

  it('edits a punishment with the pupil and course read-only and sends every field', async () => {
    const fetch = serve();
    renderPage();
    await chooseClass('Sixième A');
    await userEvent.click(within(await card('AGBO Koffi')).getByRole('button', { name: 'Modifier la punition de AGBO Koffi' }));
    const dialog = await screen.findByRole('dialog', { name: 'Modifier la punition' });
    expect(within(dialog).getByLabelText('Élève')).toHaveValue('AGBO Koffi');
    expect(within(dialog).getByLabelText('Matière')).toHaveValue('Mathématiques');
    expect(within(dialog).queryByRole('combobox', { name: 'Élève' })).toBeNull();
    expect(within(dialog).getByPlaceholderText('Ex: 5')).toHaveValue(3);
    const reason = within(dialog).getByPlaceholderText('Ex: Bavardage en classe');
    await userEvent.clear(reason);
    await save(dialog, 'Modifier');
    expect(toastTexts()).toEqual(['error: Le motif est requis']);
    await userEvent.type(reason, 'Bavardage répété');
    await userEvent.clear(within(dialog).getByPlaceholderText('Détails supplémentaires...'));
    await userEvent.clear(within(dialog).getByLabelText('Date limite'));
    await save(dialog, 'Modifier');

    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    expect(fetch.callsTo('PATCH /api/punishments/p1').map((c) => c.body)).toEqual([
      { type: 'detention', reason: 'Bavardage répété', description: null, date: '2026-12-14', dueDate: null, pointsToDeduct: 3 },
    ]);
    expect(toastTexts()).toContain('success: Punition modifiée');
    expect(await within(await card('AGBO Koffi')).findByText('Bavardage répété')).toBeInTheDocument();
    // A second opening starts from the punishment again.
    await userEvent.click(within(await card('AGBO Koffi')).getByRole('button', { name: 'Modifier la punition de AGBO Koffi' }));
    const again = await screen.findByRole('dialog', { name: 'Modifier la punition' });
    expect(within(again).getByPlaceholderText('Ex: Bavardage en classe')).toHaveValue('Bavardage répété');
  });
});

describe('status and removal', () => {
  it('marks a pending punishment done, then puts the completed one back to pending', async () => {
    const fetch = serve();
    renderPage();
    await chooseClass('Sixième A');
    await userEvent.click(within(await card('AGBO Koffi')).getByRole('button', { name: 'Effectuée' }));
    await waitFor(() => expect(toastTexts()).toEqual(['success: Marquée comme effectuée']));
    const done = await card('AGBO Koffi');
    await within(done).findByRole('button', { name: 'En cours' });
    expect(within(done).getByText('Effectuée')).toBeInTheDocument();

    await userEvent.click(within(done).getByRole('button', { name: 'En cours' }));
    await waitFor(() => expect(toastTexts()).toContain('success: Remise en attente'));
    await within(await card('AGBO Koffi')).findByRole('button', { name: 'Effectuée' });
    expect(fetch.callsTo('PATCH /api/punishments/p1').map((c) => c.body)).toEqual([
      { status: 'completed' },
      { status: 'pending' },
    ]);
  });

  it('shows the message of a refused status change', async () => {
    serve(undefined, { 'PATCH /api/punishments/p1': () => json(409, { message: 'Punition annulée' }) });
    renderPage();
    await chooseClass('Sixième A');
    await userEvent.click(within(await card('AGBO Koffi')).getByRole('button', { name: 'Effectuée' }));
    await waitFor(() => expect(toastTexts()).toEqual(['error: Punition annulée']));
    expect(within(await card('AGBO Koffi')).getByText('En attente')).toBeInTheDocument();
  });

  it('asks before deleting, then deletes and reloads', async () => {
    const fetch = serve();
    renderPage();
    await chooseClass('Sixième A');
    await userEvent.click(within(await card('AGBO Koffi')).getByRole('button', { name: 'Supprimer la punition de AGBO Koffi' }));
    const confirm = await screen.findByRole('dialog', { name: 'Supprimer la punition de AGBO Koffi ?' });
    await userEvent.click(within(confirm).getByRole('button', { name: 'Supprimer' }));
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    expect(fetch.callsTo('DELETE /api/punishments/p1')).toHaveLength(1);
    expect(toastTexts()).toEqual(['success: Punition supprimée']);
    expect(await screen.findByText('Aucune punition enregistrée pour cette classe')).toBeInTheDocument();
  });

  it('keeps the confirmation open with the message of a refused deletion', async () => {
    serve(undefined, { 'DELETE /api/punishments/p1': () => json(403, { message: 'Punition d’un autre enseignant' }) });
    renderPage();
    await chooseClass('Sixième A');
    await userEvent.click(within(await card('AGBO Koffi')).getByRole('button', { name: 'Supprimer la punition de AGBO Koffi' }));
    const confirm = await screen.findByRole('dialog', { name: 'Supprimer la punition de AGBO Koffi ?' });
    await userEvent.click(within(confirm).getByRole('button', { name: 'Supprimer' }));
    await waitFor(() => expect(toastTexts()).toEqual(['error: Punition d’un autre enseignant']));
    expect(confirm).toBeInTheDocument();
    await userEvent.click(within(confirm).getByRole('button', { name: 'Annuler' }));
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    expect(cards()).toHaveLength(1);
  });
});

describe('offline', () => {
  it('queues a new punishment as a pending card whose status toggle and removal stay local', async () => {
    const fetch = serve();
    renderPage();
    await chooseClass('Sixième A');
    await card('AGBO Koffi');
    // The dashboard's offline preparation keeps the pupils of each class.
    queryClient.setQueryData(teacherAreaKeys.classroomStudents('c1'), { items: [koffi, ama] });
    setNetwork(false);
    const dialog = await openNew();
    await choose(within(dialog).getByRole('combobox', { name: 'Élève' }), 'DOSSOU Ama');
    await userEvent.type(within(dialog).getByPlaceholderText('Ex: Bavardage en classe'), 'Triche');
    await save(dialog);
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    expect(toastTexts()).toContain('success: Punition enregistrée (en attente de synchronisation)');

    const pending = await card('DOSSOU Ama');
    expect(within(pending).getByText('À synchroniser')).toBeInTheDocument();
    expect(within(pending).getByText('Avertissement')).toBeInTheDocument();
    expect(within(pending).getByText('Mathématiques')).toBeInTheDocument();
    let queued = await queueStore.getAll();
    expect(queued.map((q) => [q.method, q.endpoint, q.meta.description])).toEqual([
      ['POST', '/api/punishments', 'Creation punition - Triche'],
    ]);

    // Marked done before it ever reached the service: the queued creation carries the status.
    await userEvent.click(within(pending).getByRole('button', { name: 'Effectuée' }));
    await within(await card('DOSSOU Ama')).findByRole('button', { name: 'En cours' });
    queued = await queueStore.getAll();
    expect(queued).toHaveLength(1);
    expect(queued[0].body).toMatchObject({ studentId: 'st2', reason: 'Triche', status: 'completed' });

    await userEvent.click(within(await card('DOSSOU Ama')).getByRole('button', { name: 'Supprimer la punition de DOSSOU Ama' }));
    const confirm = await screen.findByRole('dialog', { name: 'Supprimer la punition de DOSSOU Ama ?' });
    await userEvent.click(within(confirm).getByRole('button', { name: 'Supprimer' }));
    await waitFor(() => expect(screen.queryByRole('listitem', { name: 'DOSSOU Ama' })).toBeNull());
    expect(await queueStore.getAll()).toEqual([]);
    expect(fetch.calls.filter((c) => c.method !== 'GET')).toEqual([]);
    expect(toastTexts()).not.toContain('success: Punition supprimée');
  });

  it('queues the status toggle of a recorded punishment with its status, so the card turns at once', async () => {
    serve();
    renderPage();
    await chooseClass('Sixième A');
    await card('AGBO Koffi');
    setNetwork(false);
    await userEvent.click(within(await card('AGBO Koffi')).getByRole('button', { name: 'Effectuée' }));
    const turned = await card('AGBO Koffi');
    await within(turned).findByRole('button', { name: 'En cours' });
    expect(within(turned).getByText('Effectuée')).toBeInTheDocument();
    expect(within(turned).getByText('À synchroniser')).toBeInTheDocument();
    const queued = await queueStore.getAll();
    expect(queued.map((q) => [q.method, q.endpoint, q.body, q.meta.description])).toEqual([
      ['PATCH', '/api/punishments/p1', { status: 'completed' }, 'Modification punition'],
    ]);
    expect(toastTexts()).not.toContain('success: Marquée comme effectuée');

    // Offline, the pupils' list of another class is not there: the dialog says so.
    await chooseClass('Cinquième B');
    const dialog = await openNew();
    expect(await within(dialog).findByText('Liste des élèves indisponible.')).toBeInTheDocument();
  });
});
