import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { configure, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { QueryClientProvider } from '@tanstack/react-query';
import { freshStorage, installFetch, json, setNetwork, signIn, type FakeRequest } from '@/test/fakes';
import { recordedToasts } from '@/test/toasts';
import { queueStore } from '@/core/offline-queue';
import { queryClient } from '@/core/query-cache';
import { useSessionStore } from '@/core/session';
import type { AcademicPeriod, AcademicPeriodsAnswer, SaveAcademicPeriods } from '@/services/school-calendar.service';
import PeriodsTab from './PeriodsTab';

vi.mock('sonner', () => import('@/test/toasts'));
configure({ asyncUtilTimeout: 5000 });
vi.setConfig({ testTimeout: 20000 });

const SCHOOL = 'school-1';
const YEAR = { id: 'y1', startYear: 2024, endYear: 2025, inProgress: true };
const PATH = `/api/schools/${SCHOOL}/academic-periods`;

const semester1: AcademicPeriod = {
  id: 'p1',
  name: 'Semestre 1',
  type: 'semester',
  startDate: '2024-09-16',
  endDate: '2024-12-20',
  canDelete: true,
  assessmentsCount: 0,
  exercisesCount: 0,
};
const graded: AcademicPeriod = { ...semester1, canDelete: false, assessmentsCount: 3, exercisesCount: 1 };

/** A service holding the periods: a save replaces them, new ones get an id. */
function serve(items: AcademicPeriod[]) {
  let stored = items;
  let next = 1;
  const answer = (): AcademicPeriodsAnswer => ({
    year: { id: 'y1', label: '2024-2025', startDate: '2024-09-16', endDate: '2025-07-11' },
    items: stored,
    types: { semester: 'Semestre', trimester: 'Trimestre' },
    defaultSchedules: {
      semester: [
        { name: 'Semestre 1', type: 'semester', startDate: '2024-09-16', endDate: '2025-01-31' },
        { name: 'Semestre 2', type: 'semester', startDate: '2025-02-01', endDate: '2025-07-11' },
      ],
      trimester: [
        { name: 'Trimestre 1', type: 'trimester', startDate: '2024-09-16', endDate: '2024-12-20' },
        { name: 'Trimestre 2', type: 'trimester', startDate: '2024-12-21', endDate: '2025-03-28' },
        { name: 'Trimestre 3', type: 'trimester', startDate: '2025-03-29', endDate: '2025-07-11' },
      ],
    },
  });
  return installFetch({
    [`GET ${PATH}`]: () => json(200, answer()),
    [`PUT ${PATH}`]: (req: FakeRequest) => {
      const body = req.body as SaveAcademicPeriods;
      stored = body.periods.map((p) => ({
        ...p,
        id: p.id ?? `new-${next++}`,
        canDelete: true,
        assessmentsCount: 0,
        exercisesCount: 0,
      }));
      return json(200, { ...answer(), message: 'Découpage enregistré' });
    },
  });
}

function renderTab() {
  queryClient.clear();
  queryClient.setQueryDefaults(['academic-periods'], { retry: false });
  return render(
    <QueryClientProvider client={queryClient}>
      <PeriodsTab schoolId={SCHOOL} year={YEAR} />
    </QueryClientProvider>,
  );
}

const rows = () => within(screen.getByRole('list', { name: 'Périodes' })).getAllByRole('listitem');
const names = () => screen.getAllByLabelText('Nom').map((input) => (input as HTMLInputElement).value);
const saves = (fetch: ReturnType<typeof installFetch>) => fetch.callsTo(`PUT ${PATH}`).map((c) => c.body as SaveAcademicPeriods);
const toasts = (kind: string) => recordedToasts.filter((t) => t.kind === kind);

beforeEach(async () => {
  freshStorage();
  setNetwork(true);
  signIn('tok');
  useSessionStore.getState().publishUser({ token: 'tok', roles: ['ROLE_DIRECTOR'] });
  recordedToasts.length = 0;
  // The queue's store outlives the fresh IndexedDB: what an offline test queued is dropped here.
  await queueStore.clear();
});

afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe('periods tab', () => {
  it('adds a period from the day after the last end, saves the whole list and copies the saved one', async () => {
    const fetch = serve([semester1]);
    renderTab();
    expect(
      await screen.findByText(
        "Les dates doivent rester dans l'année académique (16/09/2024 → 11/07/2025) et ne pas se chevaucher : une date ne peut relever que d'une seule période.",
      ),
    ).toBeInTheDocument();
    expect(screen.getByText("Périodes de l'année 2024-2025")).toBeInTheDocument();
    await waitFor(() => expect(rows()).toHaveLength(1));

    await userEvent.click(screen.getByRole('button', { name: 'Ajouter une période' }));
    const added = rows()[1];
    expect(within(added).getByLabelText('Début')).toHaveValue('2024-12-21');
    expect(within(added).getByRole('combobox')).toHaveTextContent('Semestre');
    expect(within(added).getByLabelText('Fin')).toHaveAttribute('min', '2024-12-21');
    await userEvent.type(within(added).getByLabelText('Nom'), 'Semestre 2');
    fireEvent.change(within(added).getByLabelText('Fin'), { target: { value: '2025-07-11' } });

    await userEvent.click(screen.getByRole('button', { name: 'Enregistrer' }));
    await waitFor(() => expect(toasts('success').map((t) => t.text)).toContain('Découpage enregistré'));
    expect(saves(fetch)).toEqual([
      {
        yearId: 'y1',
        periods: [
          { id: 'p1', name: 'Semestre 1', type: 'semester', startDate: '2024-09-16', endDate: '2024-12-20' },
          { name: 'Semestre 2', type: 'semester', startDate: '2024-12-21', endDate: '2025-07-11' },
        ],
      },
    ]);

    // The answer read after the save becomes the working list: the new period has its id.
    await waitFor(() => expect(fetch.callsTo(`GET ${PATH}`).length).toBeGreaterThanOrEqual(2));
    await userEvent.click(screen.getByRole('button', { name: 'Retirer la période Semestre 1' }));
    await userEvent.click(screen.getByRole('button', { name: 'Enregistrer' }));
    await waitFor(() => expect(saves(fetch)).toHaveLength(2));
    expect(saves(fetch)[1].periods).toEqual([
      { id: 'new-1', name: 'Semestre 2', type: 'semester', startDate: '2024-12-21', endDate: '2025-07-11' },
    ]);
  });

  it('keeps edits in progress when the periods are read again', async () => {
    const fetch = serve([semester1]);
    renderTab();
    const name = await screen.findByLabelText('Nom');
    await userEvent.clear(name);
    await userEvent.type(name, 'Premier semestre');
    await queryClient.invalidateQueries({ queryKey: ['academic-periods'] });
    await waitFor(() => expect(fetch.callsTo(`GET ${PATH}`)).toHaveLength(2));
    expect(names()).toEqual(['Premier semestre']);
  });

  it('replaces the list by a ready-made schedule', async () => {
    serve([semester1]);
    renderTab();
    await screen.findByLabelText('Nom');
    await userEvent.click(screen.getByRole('button', { name: 'Proposer des trimestres' }));
    expect(names()).toEqual(['Trimestre 1', 'Trimestre 2', 'Trimestre 3']);
    await userEvent.click(screen.getByRole('button', { name: 'Proposer des semestres' }));
    expect(names()).toEqual(['Semestre 1', 'Semestre 2']);
    expect(toasts('error')).toEqual([]);
  });

  it('refuses a ready-made schedule and the removal of a period that holds grades', async () => {
    serve([graded]);
    renderTab();
    await screen.findByLabelText('Nom');
    const remove = screen.getByRole('button', { name: 'Retirer la période Semestre 1' });
    expect(remove).toBeDisabled();
    expect(remove.parentElement).toHaveAttribute(
      'title',
      'Cette période porte 3 évaluation(s) et 1 exercice(s) : la retirer effacerait des notes.',
    );

    await userEvent.click(screen.getByRole('button', { name: 'Proposer des trimestres' }));
    expect(toasts('error')).toEqual([
      expect.objectContaining({
        text: 'Découpage par défaut impossible',
        options: expect.objectContaining({ description: '« Semestre 1 » porte déjà des notes. Ajustez les dates à la main.' }),
      }),
    ]);
    expect(names()).toEqual(['Semestre 1']);
  });

  it('shows a refusal with the service message and keeps the list for correction', async () => {
    const fetch = serve([semester1]);
    fetch.routes[`PUT ${PATH}`] = () => json(422, { message: 'Les périodes « Semestre 1 » et « S2 » se chevauchent.' });
    renderTab();
    await screen.findByLabelText('Nom');
    await userEvent.click(screen.getByRole('button', { name: 'Ajouter une période' }));
    await userEvent.type(screen.getAllByLabelText('Nom')[1], 'S2');
    await userEvent.click(screen.getByRole('button', { name: 'Enregistrer' }));
    await waitFor(() =>
      expect(toasts('error')).toEqual([
        expect.objectContaining({
          text: 'Découpage refusé',
          options: expect.objectContaining({ description: 'Les périodes « Semestre 1 » et « S2 » se chevauchent.' }),
        }),
      ]),
    );
    expect(names()).toEqual(['Semestre 1', 'S2']);
  });

  it('offline, queues the whole list and keeps it on screen', async () => {
    const fetch = serve([semester1]);
    renderTab();
    await screen.findByLabelText('Nom');
    await userEvent.click(screen.getByRole('button', { name: 'Proposer des trimestres' }));
    setNetwork(false);
    await userEvent.click(screen.getByRole('button', { name: 'Enregistrer' }));
    await waitFor(() => expect(toasts('success').map((t) => t.text)).toEqual(['Modification enregistrée hors-ligne']));
    const queued = await queueStore.getAll();
    expect(
      queued.map((q) => [q.method, new URL(q.endpoint, 'http://x').pathname, (q.body as SaveAcademicPeriods).periods.length]),
    ).toEqual([['PUT', PATH, 3]]);
    expect(saves(fetch)).toEqual([]);
    expect(names()).toEqual(['Trimestre 1', 'Trimestre 2', 'Trimestre 3']);
  });

  it('shows the periods read-only to users outside the pedagogy management', async () => {
    useSessionStore.getState().publishUser({ token: 'tok', roles: ['ROLE_SECRETARY'] });
    serve([semester1]);
    renderTab();
    expect(
      await screen.findByText('Vous consultez le découpage. Sa modification est réservée à la direction et au censeur.'),
    ).toBeInTheDocument();
    expect(screen.getByLabelText('Nom')).toBeDisabled();
    expect(screen.getByLabelText('Fin')).toBeDisabled();
    for (const name of ['Enregistrer', 'Ajouter une période', 'Proposer des trimestres', 'Retirer la période Semestre 1']) {
      expect(screen.queryByRole('button', { name })).not.toBeInTheDocument();
    }
  });

  it.each([
    ['no period', () => serve([]), 'Aucune période définie pour cette année.'],
    [
      'a failed read',
      () => {
        const fetch = serve([]);
        fetch.routes[`GET ${PATH}`] = () => json(404, { message: 'Année académique introuvable.' });
      },
      'Impossible de charger les périodes : Année académique introuvable.',
    ],
  ])('says so for %s', async (_, setUp, text) => {
    setUp();
    renderTab();
    expect(await screen.findByText(text)).toBeInTheDocument();
  });
});
