import { describe, expect, it, vi } from 'vitest';
import { configure, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { QueryClientProvider } from '@tanstack/react-query';
import { MemoryRouter } from 'react-router';
import { installFetch, json, setNetwork, type FakeRequest } from '@/test/fakes';
import { recordedToasts } from '@/test/toasts';
import { queueStore } from '@/core/offline-queue';
import { queryClient } from '@/core/query-cache';
import type { Classroom, ClassroomConfig, ClassroomGroup, GroupStudentRow } from '@/services/classrooms.service';
import ClassroomsPage from './ClassroomsPage';
import { setUpScreenTests } from '@/test/screen-setup';

vi.mock('sonner', () => import('@/test/toasts'));
configure({ asyncUtilTimeout: 5000 });
vi.setConfig({ testTimeout: 20000 });

const SCHOOL = 'school-1';
const tle: Classroom = {
  id: 'k-tle',
  name: 'Tle G1 1',
  fullName: 'Terminale G1 1',
  cycle: 'LYCEE',
  level: 'Tle',
  levelLabel: 'Terminale',
  series: 'G1',
  section: '1',
};
const cm2: Classroom = {
  id: 'k-cm2',
  name: 'CM2 A',
  fullName: 'CM2 A',
  cycle: 'PRIMAIRE',
  level: 'CM2',
  series: null,
  section: 'A',
};
const config: ClassroomConfig = {
  levels: ['CM2', 'Tle'],
  levelsByCycle: { PRIMAIRE: ['CM2'], LYCEE: ['Tle'] },
  cycleLabels: { PRIMAIRE: 'Primaire', LYCEE: 'Lycée' },
  levelLabels: { CM2: 'CM2', Tle: 'Terminale' },
  levelsRequiringSeries: ['Tle'],
  seriesOptions: [{ code: 'D', label: 'Sciences', category: 'SCI', categoryLabel: 'Scientifique', levels: [] }],
  // G1 is no longer enabled but still used by the class.
  seriesInUse: [{ code: 'G1', label: 'Techniques administratives', category: 'TER', categoryLabel: 'Tertiaire', levels: [] }],
};

function serve({ totalPages = 1, groups = [] as ClassroomGroup[], students = [] as GroupStudentRow[] } = {}) {
  return installFetch({
    'GET /api/dashboard/director': () =>
      json(200, {
        hasAccess: true,
        school: { id: SCHOOL, name: 'École Démo' },
        availableSchools: [{ id: SCHOOL, name: 'École Démo' }],
      }),
    [`GET /api/schools/${SCHOOL}/classrooms`]: () => json(200, { items: [tle, cm2], view: { totalItems: 2, totalPages } }),
    [`GET /api/schools/${SCHOOL}/classrooms/config`]: () => json(200, config),
    [`PATCH /api/classrooms/${tle.id}`]: (req: FakeRequest) => json(200, { ...tle, ...(req.body as object) }),
    [`DELETE /api/classrooms/${tle.id}`]: () => json(200, { message: 'ok' }),
    [`GET /api/classrooms/${tle.id}/groups`]: () => json(200, { items: groups }),
    [`GET /api/classrooms/${tle.id}/group-students`]: () => json(200, { items: students }),
    [`PUT /api/classrooms/${tle.id}/group-students`]: (req: FakeRequest) => {
      const moved = new Map(
        (req.body as { assignments: { registrationId: string; groupId: string | null }[] }).assignments.map((a) => [
          a.registrationId,
          a.groupId,
        ]),
      );
      students = students.map((s) => (moved.has(s.registrationId) ? { ...s, groupId: moved.get(s.registrationId)! } : s));
      return json(200, { items: students, message: 'Répartition enregistrée' });
    },
    'DELETE /api/classroom-groups/g-free': () => json(200, { message: 'Groupe supprimé' }),
    'PATCH /api/classroom-groups/g-free': (req: FakeRequest) =>
      json(200, { id: 'g-free', ...(req.body as object), timetablesCount: 0 }),
  });
}

const listCalls = (fetch: ReturnType<typeof installFetch>) =>
  fetch.callsTo(`GET /api/schools/${SCHOOL}/classrooms`).map((c) => new URL(c.url, 'http://x').searchParams.toString());

// The app's own query client: queued changes mark the rows of its cached lists.
function renderPage() {
  queryClient.clear();
  // A refused read is not tried again here.
  queryClient.setQueryDefaults(['classrooms'], { retry: false });
  return render(
    <QueryClientProvider client={queryClient}>
      <MemoryRouter>
        <ClassroomsPage />
      </MemoryRouter>
    </QueryClientProvider>,
  );
}

setUpScreenTests({ schoolId: SCHOOL });

describe('class table', () => {
  it('shows the columns, sends the search on every change and follows a typed page number', async () => {
    const fetch = serve({ totalPages: 3 });
    renderPage();
    const table = await screen.findByRole('table', { name: 'Classes' });
    const row = await within(table).findByRole('row', { name: /Terminale G1 1/ });
    expect(
      within(row)
        .getAllByRole('cell')
        .map((c) => c.textContent),
    ).toEqual(['Tle G1 1', 'Terminale G1 1', 'Lycée', 'Terminale', 'G1', '1', expect.any(String)]);
    // Level label absent: the code; no series: "-".
    expect(within(within(table).getByRole('row', { name: /CM2 A CM2 A/ })).getAllByRole('cell')[4]).toHaveTextContent('-');
    expect(listCalls(fetch)).toEqual(['page=1&limit=50']);

    const field = screen.getByLabelText('Numéro de page');
    fireEvent.change(field, { target: { value: '9' } });
    fireEvent.blur(field);
    expect(field).toHaveValue(1);
    fireEvent.change(field, { target: { value: '3' } });
    fireEvent.blur(field);
    await waitFor(() => expect(listCalls(fetch)).toContain('page=3&limit=50'));
    await waitFor(() => expect(screen.getByRole('button', { name: /Suivant/ })).toBeDisabled());
    expect(screen.getByLabelText('Numéro de page')).toHaveValue(3);

    await userEvent.type(screen.getByPlaceholderText('Rechercher une classe...'), 'Tl');
    await waitFor(() => expect(listCalls(fetch)).toContain('page=1&limit=50&search=Tl'));
    expect(listCalls(fetch)).toContain('page=1&limit=50&search=T');
    await userEvent.click(screen.getByRole('button', { name: 'Réinitialiser' }));
    expect(screen.getByPlaceholderText('Rechercher une classe...')).toHaveValue('');
  });

  it('reports a failed read with a toast and the empty text', async () => {
    const fetch = serve();
    fetch.routes[`GET /api/schools/${SCHOOL}/classrooms`] = () => json(400, { message: 'non' });
    renderPage();
    await screen.findByText('Aucune classe trouvée');
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    await waitFor(() =>
      expect(recordedToasts).toContainEqual(
        expect.objectContaining({ kind: 'error', text: "Une erreur s'est produite lors du chargement des classes" }),
      ),
    );
  });

  it('deletes a class after confirmation and reads the list again', async () => {
    const fetch = serve();
    renderPage();
    await userEvent.click(await screen.findByRole('button', { name: 'Supprimer Tle G1 1' }));
    const dialog = await screen.findByRole('dialog', { name: 'Supprimer la classe' });
    expect(dialog).toHaveTextContent('Êtes-vous sûr de vouloir supprimer la classe Tle G1 1 ? Cette action est irréversible.');
    expect(fetch.callsTo(`DELETE /api/classrooms/${tle.id}`)).toHaveLength(0);
    await userEvent.click(within(dialog).getByRole('button', { name: 'Supprimer' }));
    await waitFor(() =>
      expect(recordedToasts).toContainEqual(expect.objectContaining({ kind: 'success', text: 'Classe supprimée avec succès' })),
    );
    expect(fetch.callsTo(`DELETE /api/classrooms/${tle.id}`)).toHaveLength(1);
    // The list is read again after the deletion.
    const order = () => fetch.calls.map((c) => `${c.method} ${c.path}`);
    await waitFor(() =>
      expect(order().lastIndexOf(`GET /api/schools/${SCHOOL}/classrooms`)).toBeGreaterThan(
        order().indexOf(`DELETE /api/classrooms/${tle.id}`),
      ),
    );
  });
});

describe('class form', () => {
  it('keeps a series no longer enabled when editing its class', async () => {
    const fetch = serve();
    renderPage();
    await userEvent.click(await screen.findByRole('button', { name: 'Modifier Tle G1 1' }));
    const dialog = await screen.findByRole('dialog', { name: 'Modifier la classe' });
    expect(dialog).toHaveTextContent('Modifiez les informations de la classe Tle G1 1.');
    await waitFor(() => expect(within(dialog).getAllByRole('combobox')[1]).toHaveTextContent('G1 - Techniques administratives'));
    expect(dialog).toHaveTextContent('Filière absente de la liste ? Activez-la dans Paramètres → Séries / Filières.');
    await userEvent.clear(within(dialog).getByPlaceholderText('Ex: A, B, 1, 2...'));
    await userEvent.click(within(dialog).getByRole('button', { name: 'Modifier' }));
    await waitFor(() => expect(fetch.callsTo(`PATCH /api/classrooms/${tle.id}`)).toHaveLength(1));
    expect(fetch.callsTo(`PATCH /api/classrooms/${tle.id}`)[0].body).toEqual({ level: 'Tle', series: 'G1', section: null });
    await waitFor(() => expect(screen.queryByRole('dialog')).not.toBeInTheDocument());
    expect(recordedToasts).toContainEqual(expect.objectContaining({ kind: 'success', text: 'Classe modifiée avec succès' }));
  });

  it('asks for the level before sending a new class', async () => {
    const fetch = serve();
    renderPage();
    await userEvent.click(await screen.findByRole('button', { name: 'Ajouter une classe' }));
    const dialog = await screen.findByRole('dialog', { name: 'Nouvelle classe' });
    await userEvent.click(await within(dialog).findByRole('button', { name: 'Créer' }));
    expect(await within(dialog).findByText('Le niveau est requis')).toBeInTheDocument();
    expect(fetch.callsTo(`POST /api/schools/${SCHOOL}/classrooms`)).toHaveLength(0);
  });

  it('offline, queues the change, still says so, closes and marks the row', async () => {
    const fetch = serve();
    renderPage();
    await userEvent.click(await screen.findByRole('button', { name: 'Modifier Tle G1 1' }));
    const dialog = await screen.findByRole('dialog', { name: 'Modifier la classe' });
    await waitFor(() => expect(within(dialog).getAllByRole('combobox')[1]).toHaveTextContent('G1 - Techniques administratives'));
    setNetwork(false);
    await userEvent.click(within(dialog).getByRole('button', { name: 'Modifier' }));
    await waitFor(() => expect(screen.queryByRole('dialog')).not.toBeInTheDocument());
    expect(recordedToasts).toContainEqual(expect.objectContaining({ kind: 'success', text: 'Classe modifiée avec succès' }));
    const queued = await queueStore.getAll();
    expect(queued.map((q) => [q.method, new URL(q.endpoint, 'http://x').pathname, q.body])).toEqual([
      ['PATCH', `/api/classrooms/${tle.id}`, { level: 'Tle', series: 'G1', section: '1' }],
    ]);
    expect(fetch.callsTo(`PATCH /api/classrooms/${tle.id}`)).toHaveLength(0);
    // The row waits for the replay, marked as such.
    const row = screen.getByRole('row', { name: /Terminale G1 1/ });
    expect(within(row).getByText('À synchroniser')).toBeInTheDocument();
  });
});

describe('group manager', () => {
  const groups: ClassroomGroup[] = [
    { id: 'g-used', name: 'Groupe Cuisine', timetablesCount: 2 },
    { id: 'g-free', name: 'Groupe Service', timetablesCount: 0 },
  ];

  it('refuses to delete a group with timetable slots, and confirms before deleting another', async () => {
    const fetch = serve({ groups });
    renderPage();
    await userEvent.click(await screen.findByRole('button', { name: 'Groupes de Tle G1 1' }));
    const dialog = await screen.findByRole('dialog', { name: 'Groupes de la classe Terminale G1 1' });
    expect(await within(dialog).findByText('2 créneau(x)')).toBeInTheDocument();

    await userEvent.click(within(dialog).getByRole('button', { name: 'Supprimer Groupe Cuisine' }));
    expect(recordedToasts).toContainEqual(
      expect.objectContaining({
        kind: 'error',
        text: "Ce groupe est utilisé par des créneaux d'emploi du temps. Supprimez d'abord ces créneaux.",
      }),
    );
    expect(screen.queryByRole('dialog', { name: 'Supprimer le groupe' })).not.toBeInTheDocument();

    await userEvent.click(within(dialog).getByRole('button', { name: 'Supprimer Groupe Service' }));
    const confirm = await screen.findByRole('dialog', { name: 'Supprimer le groupe' });
    expect(fetch.callsTo('DELETE /api/classroom-groups/g-free')).toHaveLength(0);
    await userEvent.click(within(confirm).getByRole('button', { name: 'Supprimer' }));
    await waitFor(() => expect(fetch.callsTo('DELETE /api/classroom-groups/g-free')).toHaveLength(1));
    expect(fetch.callsTo('DELETE /api/classroom-groups/g-used')).toHaveLength(0);
    await waitFor(() =>
      expect(recordedToasts).toContainEqual(expect.objectContaining({ kind: 'success', text: 'Groupe supprimé' })),
    );
  });

  it('renames with the trimmed name; an empty name cannot be confirmed', async () => {
    const fetch = serve({ groups });
    renderPage();
    await userEvent.click(await screen.findByRole('button', { name: 'Groupes de Tle G1 1' }));
    const dialog = await screen.findByRole('dialog', { name: 'Groupes de la classe Terminale G1 1' });
    await userEvent.click(await within(dialog).findByRole('button', { name: 'Renommer Groupe Service' }));
    const field = within(dialog).getByLabelText('Nouveau nom de Groupe Service');
    expect(field).toHaveFocus();
    await userEvent.clear(field);
    expect(within(dialog).getByRole('button', { name: 'Valider le nom' })).toBeDisabled();
    await userEvent.type(field, '  Groupe Salle {Enter}');
    await waitFor(() => expect(fetch.callsTo('PATCH /api/classroom-groups/g-free')).toHaveLength(1));
    expect(fetch.callsTo('PATCH /api/classroom-groups/g-free')[0].body).toEqual({ name: 'Groupe Salle' });
    await waitFor(() =>
      expect(recordedToasts).toContainEqual(expect.objectContaining({ kind: 'success', text: 'Groupe renommé' })),
    );
  });
});

describe('pupils distribution', () => {
  const groups: ClassroomGroup[] = [
    { id: 'g-cui', name: 'Groupe Cuisine', timetablesCount: 0 },
    { id: 'g-ser', name: 'Groupe Service', timetablesCount: 1 },
  ];
  const pupil = (registrationId: string, fullname: string, groupId: string | null): GroupStudentRow => ({
    registrationId,
    groupId,
    student: { fullname },
  });
  const pupils = () => [
    pupil('r-ada', 'ADJO Ada', 'g-cui'),
    pupil('r-bia', 'BIO Bia', 'g-ser'),
    pupil('r-cyr', 'CODJO Cyr', null),
  ];

  async function openManager() {
    await userEvent.click(await screen.findByRole('button', { name: 'Groupes de Tle G1 1' }));
    const dialog = await screen.findByRole('dialog', { name: 'Groupes de la classe Terminale G1 1' });
    await within(dialog).findByRole('combobox', { name: 'Groupe de ADJO Ada' });
    return dialog;
  }

  /** Opens a pupil's select with the keyboard and picks a group. */
  async function move(dialog: HTMLElement, fullname: string, option: string) {
    within(dialog)
      .getByRole('combobox', { name: `Groupe de ${fullname}` })
      .focus();
    await userEvent.keyboard('{Enter}');
    await userEvent.click(await screen.findByRole('option', { name: option }));
  }

  const groupLine = (dialog: HTMLElement, name: string) =>
    within(within(dialog).getByRole('list', { name: 'Groupes' }))
      .getByText(name)
      .closest('li')!;
  const saveButton = (dialog: HTMLElement) => within(dialog).getByRole('button', { name: /^Enregistrer la répartition/ });

  it('counts with the unsaved choices, sends only the moved pupils (one moved back included) and reads again', async () => {
    const fetch = serve({ groups, students: pupils() });
    renderPage();
    const dialog = await openManager();
    expect(groupLine(dialog, 'Groupe Cuisine')).toHaveTextContent('1 élève(s)');
    expect(groupLine(dialog, 'Groupe Service')).toHaveTextContent('1 élève(s)1 créneau(x)');
    expect(dialog).toHaveTextContent('1 élève(s) sans groupe');
    expect(saveButton(dialog)).toHaveTextContent('Enregistrer la répartition (0)');
    expect(saveButton(dialog)).toBeDisabled();

    await move(dialog, 'ADJO Ada', 'Groupe Service');
    expect(groupLine(dialog, 'Groupe Cuisine')).toHaveTextContent('0 élève(s)');
    expect(groupLine(dialog, 'Groupe Service')).toHaveTextContent('2 élève(s)');
    await move(dialog, 'ADJO Ada', 'Groupe Cuisine');
    expect(groupLine(dialog, 'Groupe Cuisine')).toHaveTextContent('1 élève(s)');
    await move(dialog, 'CODJO Cyr', 'Groupe Service');
    await move(dialog, 'BIO Bia', 'Aucun groupe');
    expect(dialog).toHaveTextContent('1 élève(s) sans groupe');
    await move(dialog, 'BIO Bia', 'Groupe Cuisine');
    expect(dialog).not.toHaveTextContent('élève(s) sans groupe');
    expect(saveButton(dialog)).toHaveTextContent('Enregistrer la répartition (3)');

    const readsBefore = fetch.callsTo(`GET /api/classrooms/${tle.id}/group-students`).length;
    const groupReadsBefore = fetch.callsTo(`GET /api/classrooms/${tle.id}/groups`).length;
    await userEvent.click(saveButton(dialog));
    await waitFor(() =>
      expect(recordedToasts).toContainEqual(expect.objectContaining({ kind: 'success', text: 'Répartition enregistrée' })),
    );
    expect(fetch.callsTo(`PUT /api/classrooms/${tle.id}/group-students`).map((c) => c.body)).toEqual([
      {
        assignments: [
          { registrationId: 'r-ada', groupId: 'g-cui' },
          { registrationId: 'r-bia', groupId: 'g-cui' },
          { registrationId: 'r-cyr', groupId: 'g-ser' },
        ],
      },
    ]);
    await waitFor(() => expect(saveButton(dialog)).toHaveTextContent('Enregistrer la répartition (0)'));
    expect(groupLine(dialog, 'Groupe Cuisine')).toHaveTextContent('2 élève(s)');
    await waitFor(() =>
      expect(fetch.callsTo(`GET /api/classrooms/${tle.id}/group-students`).length).toBeGreaterThan(readsBefore),
    );
    await waitFor(() => expect(fetch.callsTo(`GET /api/classrooms/${tle.id}/groups`).length).toBeGreaterThan(groupReadsBefore));
  });

  it("keeps the choices and toasts the service's message when the save is refused", async () => {
    const fetch = serve({ groups, students: pupils() });
    fetch.routes[`PUT /api/classrooms/${tle.id}/group-students`] = () =>
      json(422, { message: "Cet élève n'est pas inscrit dans cette classe." });
    renderPage();
    const dialog = await openManager();
    await move(dialog, 'CODJO Cyr', 'Groupe Cuisine');
    await userEvent.click(saveButton(dialog));
    await waitFor(() =>
      expect(recordedToasts).toContainEqual(
        expect.objectContaining({ kind: 'error', text: "Cet élève n'est pas inscrit dans cette classe." }),
      ),
    );
    expect(saveButton(dialog)).toHaveTextContent('Enregistrer la répartition (1)');
    expect(within(dialog).getByRole('combobox', { name: 'Groupe de CODJO Cyr' })).toHaveTextContent('Groupe Cuisine');
  });

  it('keeps a choice made while the save runs', async () => {
    const fetch = serve({ groups, students: pupils() });
    const answer = fetch.routes[`PUT /api/classrooms/${tle.id}/group-students`];
    let release!: () => void;
    const held = new Promise<void>((resolve) => (release = resolve));
    fetch.routes[`PUT /api/classrooms/${tle.id}/group-students`] = async (req) => {
      await held;
      return answer(req);
    };
    renderPage();
    const dialog = await openManager();
    await move(dialog, 'ADJO Ada', 'Groupe Service');
    await userEvent.click(saveButton(dialog));
    await waitFor(() => expect(fetch.callsTo(`PUT /api/classrooms/${tle.id}/group-students`)).toHaveLength(1));
    await move(dialog, 'CODJO Cyr', 'Groupe Cuisine');
    release();
    await waitFor(() =>
      expect(recordedToasts).toContainEqual(expect.objectContaining({ kind: 'success', text: 'Répartition enregistrée' })),
    );
    await waitFor(() => expect(saveButton(dialog)).toHaveTextContent('Enregistrer la répartition (1)'));
    expect(within(dialog).getByRole('combobox', { name: 'Groupe de CODJO Cyr' })).toHaveTextContent('Groupe Cuisine');
    expect(within(dialog).getByRole('combobox', { name: 'Groupe de ADJO Ada' })).toHaveTextContent('Groupe Service');
  });

  it('offline, queues the save with the queue toast only and shows the pupils as pending', async () => {
    const fetch = serve({ groups, students: pupils() });
    renderPage();
    const dialog = await openManager();
    await move(dialog, 'CODJO Cyr', 'Groupe Cuisine');
    setNetwork(false);
    await userEvent.click(saveButton(dialog));
    await waitFor(() => expect(saveButton(dialog)).toHaveTextContent('Enregistrer la répartition (0)'));
    // The queue outlives the tests: only this class's distribution is looked at.
    const queued = (await queueStore.getAll()).filter((q) => q.endpoint.endsWith('/group-students'));
    expect(queued.map((q) => [q.method, new URL(q.endpoint, 'http://x').pathname, q.body])).toEqual([
      ['PUT', `/api/classrooms/${tle.id}/group-students`, { assignments: [{ registrationId: 'r-cyr', groupId: 'g-cui' }] }],
    ]);
    expect(fetch.callsTo(`PUT /api/classrooms/${tle.id}/group-students`)).toHaveLength(0);
    expect(recordedToasts.map((t) => t.text)).toContain('Modification enregistrée hors-ligne');
    expect(recordedToasts.map((t) => t.text)).not.toContain('Répartition enregistrée');
    const row = within(dialog).getByRole('row', { name: /CODJO Cyr/ });
    expect(within(row).getByText('À synchroniser')).toBeInTheDocument();
    expect(within(row).getByRole('combobox')).toHaveTextContent('Groupe Cuisine');
    expect(groupLine(dialog, 'Groupe Cuisine')).toHaveTextContent('2 élève(s)');
  });

  it('closing the dialog discards the unsaved choices', async () => {
    serve({ groups, students: pupils() });
    renderPage();
    let dialog = await openManager();
    await move(dialog, 'ADJO Ada', 'Aucun groupe');
    expect(saveButton(dialog)).toHaveTextContent('(1)');
    // The footer's "Fermer" (the cross carries the same name).
    await userEvent.click(within(dialog).getAllByRole('button', { name: 'Fermer' }).at(-1)!);
    await waitFor(() => expect(screen.queryByRole('dialog')).not.toBeInTheDocument());
    dialog = await openManager();
    expect(saveButton(dialog)).toHaveTextContent('Enregistrer la répartition (0)');
    expect(within(dialog).getByRole('combobox', { name: 'Groupe de ADJO Ada' })).toHaveTextContent('Groupe Cuisine');
  });

  it.each([
    { name: 'with groups but no pupil, says so', groups, shows: 'Aucun élève inscrit dans cette classe.', saveShown: true },
    {
      name: 'without group, has neither the distribution nor its save',
      groups: [],
      shows: 'Aucun groupe pour cette classe.',
      saveShown: false,
    },
  ])('$name', async ({ groups: classGroups, shows, saveShown }) => {
    serve({ groups: classGroups, students: [] });
    renderPage();
    await userEvent.click(await screen.findByRole('button', { name: 'Groupes de Tle G1 1' }));
    const dialog = await screen.findByRole('dialog', { name: 'Groupes de la classe Terminale G1 1' });
    expect(await within(dialog).findByText(shows)).toBeInTheDocument();
    expect(within(dialog).queryByText('Répartition des élèves', { selector: 'h3' }) !== null).toBe(saveShown);
    expect(within(dialog).queryByRole('button', { name: /^Enregistrer la répartition/ }) !== null).toBe(saveShown);
  });
});
