import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { configure, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { QueryClientProvider } from '@tanstack/react-query';
import { MemoryRouter } from 'react-router';
import { freshStorage, installFetch, json, setNetwork, signIn, type FakeRequest } from '@/test/fakes';
import { recordedToasts } from '@/test/toasts';
import { queueStore } from '@/core/offline-queue';
import { queryClient } from '@/core/query-cache';
import { useSelectedSchoolStore } from '@/core/navigation/selected-school.store';
import type { Classroom, ClassroomConfig, ClassroomGroup } from '@/services/classrooms.service';
import ClassroomsPage from './ClassroomsPage';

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

function serve({ totalPages = 1, groups = [] as ClassroomGroup[] } = {}) {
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

beforeEach(() => {
  freshStorage();
  setNetwork(true);
  signIn('tok');
  useSelectedSchoolStore.getState().setSchoolId(SCHOOL);
  recordedToasts.length = 0;
});

afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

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
