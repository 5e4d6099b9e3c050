import { describe, expect, it, vi } from 'vitest';
import { configure, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { QueryClientProvider } from '@tanstack/react-query';
import { MemoryRouter } from 'react-router';
import { installFetch, json, type FakeRequest } from '@/test/fakes';
import { recordedToasts } from '@/test/toasts';
import { queryClient } from '@/core/query-cache';
import type { GradingPolicies, GradingPolicy } from '@/services/grading.service';
import GradingPolicyPage from './GradingPolicyPage';
import { setUpScreenTests } from '@/test/screen-setup';

vi.mock('sonner', () => import('@/test/toasts'));
configure({ asyncUtilTimeout: 5000 });
vi.setConfig({ testTimeout: 30000 });

const SCHOOL = 'school-1';
const S = `/api/schools/${SCHOOL}`;
const YEARS = [
  { id: 'y-old', startYear: 2025, endYear: 2026, inProgress: false },
  { id: 'y-now', startYear: 2026, endYear: 2027, inProgress: true },
];

const college: GradingPolicy = {
  id: 'p-a',
  name: 'Collège',
  gradeScale: 'numerical_20',
  formula: '(AVG(interro) + EACH(devoir)) / (1 + COUNT(devoir))',
  passingGrade: 10,
  categories: [
    { id: 'c1', name: 'Interrogation', slug: 'interro', defaultMaxGrade: 20, defaultCoefficient: 1 },
    { id: 'c2', name: 'Devoir', slug: 'devoir', defaultMaxGrade: 20, defaultCoefficient: 2 },
  ],
  levels: ['6e', '5e'],
};
const lycee: GradingPolicy = {
  id: 'p-b',
  name: 'Lycée',
  gradeScale: 'competency',
  formula: 'AVG(ALL)',
  passingGrade: null,
  categories: [{ id: 'c3', name: 'Composition', slug: 'compo', defaultMaxGrade: 20, defaultCoefficient: 1 }],
  levels: [],
};

const answer = (policies: GradingPolicy[]): GradingPolicies => ({
  policies,
  assignedLevels: policies.flatMap((p) => p.levels),
  availableLevels: ['6e', '5e', '4e', '3e', '2nde'],
  levelLabels: {
    '6e': 'Sixième',
    '5e': 'Cinquième',
    '4e': 'Quatrième',
    '3e': 'Troisième',
    '2nde': 'Seconde',
    '1ere': 'Première',
  },
  levelsByCycle: { premier: ['6e', '5e', '4e', '3e'], second: ['2nde', '1ere'] },
  cycleLabels: { premier: 'Premier cycle', second: 'Second cycle' },
});

function serve({
  policies = [college, lycee],
  periods = [{ id: 't1', name: 'Trimestre 1' }],
  save = () => json(201, { id: 'p-new' }),
  remove = () => json(200, { message: 'Politique supprimée' }),
  tester = () => json(200, { valid: true, result: 13.5, errors: [] }),
}: {
  policies?: GradingPolicy[];
  periods?: object[];
  save?: (req: FakeRequest) => Response;
  remove?: (req: FakeRequest) => Response;
  tester?: (req: FakeRequest) => Response;
} = {}) {
  return installFetch({
    'GET /api/dashboard/director': () =>
      json(200, {
        hasAccess: true,
        school: { id: SCHOOL, name: 'École Démo' },
        availableSchools: [{ id: SCHOOL, name: 'École Démo' }],
      }),
    'GET /api/academic-years': () => json(200, { items: YEARS }),
    [`GET ${S}/grading-policy`]: () => json(200, answer(policies)),
    [`GET ${S}/academic-periods`]: () =>
      json(200, { year: { label: '2026-2027' }, items: periods, types: {}, defaultSchedules: {} }),
    [`POST ${S}/grading-policy`]: save,
    'DELETE /api/grading-policies/p-b': remove,
    'POST /api/grading/test-formula': tester,
  });
}

function renderPage() {
  queryClient.clear();
  queryClient.setQueryDefaults(['grading-policies'], { retry: false });
  return render(
    <QueryClientProvider client={queryClient}>
      <MemoryRouter>
        <GradingPolicyPage />
      </MemoryRouter>
    </QueryClientProvider>,
  );
}

const saveButton = (name: 'Enregistrer' | 'Mettre à jour') => screen.getByRole('button', { name });
const levelBox = (name: string) => screen.getByRole('checkbox', { name });

setUpScreenTests({ schoolId: SCHOOL });

describe('grading policies page', () => {
  it('lists the policies of the year in progress in French keywords', async () => {
    const fetch = serve();
    renderPage();
    const list = await screen.findByRole('list', { name: 'Politiques de notation' });
    expect(fetch.callsTo(`GET ${S}/grading-policy`)[0].url).toContain('yearId=y-now');
    expect(screen.getByText('2 politique(s) definie(s)')).toBeInTheDocument();
    const [first, second] = within(list).getAllByRole('listitem');
    expect(within(first).getByText('(MOY(interro) + CHAQUE(devoir)) / (1 + NB(devoir))')).toBeInTheDocument();
    expect(within(first).getByText('Moyenne: 10')).toBeInTheDocument();
    expect(within(first).getByText('Devoir (devoir)')).toBeInTheDocument();
    expect(within(first).getByText('Sixième')).toBeInTheDocument();
    expect(within(second).getByText('Par competences')).toBeInTheDocument();
    expect(within(second).getByText('MOY(TOUT)')).toBeInTheDocument();
    expect(within(second).getByText('Aucun niveau assigne')).toBeInTheDocument();
    expect(within(second).queryByText(/^Moyenne:/)).not.toBeInTheDocument();
    expect(screen.queryByText('Aucune période définie pour cette année')).not.toBeInTheDocument();
  });

  it('warns when the year has no period and shows the empty list', async () => {
    serve({ policies: [], periods: [] });
    renderPage();
    expect(await screen.findByText('Aucune période définie pour cette année')).toBeInTheDocument();
    expect(await screen.findByText('Aucune politique de notation definie.')).toBeInTheDocument();
    expect(screen.getByText('Aucune politique definie pour cette annee.')).toBeInTheDocument();
  });

  it('creates a policy: slugs from names, duplicates refused, numbers read, keywords stored, a cycle ticked', async () => {
    const fetch = serve();
    renderPage();
    await userEvent.click(await screen.findByRole('button', { name: 'Nouvelle politique' }));
    expect(screen.getByText('Nouvelle politique', { selector: 'span' })).toBeInTheDocument();
    expect(screen.getByLabelText('Identifiant de la catégorie 1')).toHaveValue('interro');
    expect(saveButton('Enregistrer')).toBeDisabled();

    await userEvent.type(
      screen.getByLabelText(/^Nom/, { selector: 'input[placeholder="Ex: Notation college"]' }),
      'Premier cycle',
    );
    fireEvent.change(screen.getByLabelText('Nom de la catégorie 1'), { target: { value: 'Devoir surveillé n°1' } });
    expect(screen.getByLabelText('Identifiant de la catégorie 1')).toHaveValue('devoir_surveille_n_1');

    await userEvent.click(screen.getByRole('button', { name: 'Ajouter' }));
    fireEvent.change(screen.getByLabelText('Nom de la catégorie 2'), { target: { value: 'Devoir' } });
    await userEvent.click(screen.getByRole('button', { name: 'Ajouter' }));
    fireEvent.change(screen.getByLabelText('Nom de la catégorie 3'), { target: { value: 'devoir' } });
    expect(screen.getByText('Les identifiants de categories doivent etre uniques.')).toBeInTheDocument();
    expect(saveButton('Enregistrer')).toBeDisabled();

    // A typed slug follows the same rule, and may not be a keyword.
    const third = screen.getByLabelText('Identifiant de la catégorie 3');
    fireEvent.change(third, { target: { value: 'Devoir-2' } });
    expect(screen.getByText(/^Identifiant invalide/)).toBeInTheDocument();
    expect(saveButton('Enregistrer')).toBeDisabled();
    fireEvent.change(third, { target: { value: 'tout' } });
    expect(screen.getByText(/^Identifiant réservé/)).toBeInTheDocument();
    fireEvent.change(third, { target: { value: 'examen' } });
    expect(screen.queryByText('Les identifiants de categories doivent etre uniques.')).not.toBeInTheDocument();

    const coefficient = screen.getByLabelText('Coefficient de la catégorie 2');
    fireEvent.change(coefficient, { target: { value: '0' } });
    fireEvent.blur(coefficient);
    expect(coefficient).toHaveValue(1);
    const max = screen.getByLabelText('Note max de la catégorie 3');
    fireEvent.change(max, { target: { value: '0' } });
    fireEvent.blur(max);
    await userEvent.click(screen.getByRole('button', { name: 'Retirer la catégorie 1' }));

    const formula = screen.getByPlaceholderText('AVG(ALL)');
    fireEvent.change(formula, { target: { value: 'MOY(devoir) + NB(examen) + MOY(TOUTES)' } });

    // Levels 6e and 5e belong to another policy: greyed; the cycle ticks the two free ones.
    expect(levelBox('Sixième')).toBeDisabled();
    await userEvent.click(levelBox('Premier cycle'));
    expect(levelBox('Quatrième')).toBeChecked();
    expect(levelBox('Troisième')).toBeChecked();
    expect(levelBox('Sixième')).not.toBeChecked();
    expect(levelBox('Premier cycle')).toBeChecked();
    expect(screen.getByText('2 niveau(x) selectionne(s)')).toBeInTheDocument();
    expect(screen.queryByRole('checkbox', { name: 'Première' })).not.toBeInTheDocument();

    await userEvent.click(saveButton('Enregistrer'));
    await waitFor(() => expect(fetch.callsTo(`POST ${S}/grading-policy`)).toHaveLength(1));
    expect(fetch.callsTo(`POST ${S}/grading-policy`)[0].body).toEqual({
      yearId: 'y-now',
      name: 'Premier cycle',
      gradeScale: 'numerical_20',
      formula: 'AVG(devoir) + COUNT(examen) + AVG(TOUTES)',
      passingGrade: null,
      categories: [
        { name: 'Devoir', slug: 'devoir', defaultMaxGrade: 20, defaultCoefficient: 1 },
        { name: 'devoir', slug: 'examen', defaultMaxGrade: 0, defaultCoefficient: 1 },
      ],
      levels: ['4e', '3e'],
    });
    await waitFor(() =>
      expect(recordedToasts).toContainEqual(expect.objectContaining({ kind: 'success', text: 'Politique créée' })),
    );
    expect(await screen.findByRole('list', { name: 'Politiques de notation' })).toBeInTheDocument();
    await waitFor(() => expect(fetch.callsTo(`GET ${S}/grading-policy`).length).toBeGreaterThan(1));
  });

  it('keeps an edited policy’s own levels tickable and stays open on a refusal', async () => {
    const fetch = serve({
      save: () => json(409, { message: 'Le niveau Sixième est déjà couvert par la politique « Autre ».' }),
    });
    renderPage();
    await userEvent.click(await screen.findByRole('button', { name: 'Modifier Collège' }));
    expect(screen.getByPlaceholderText('AVG(ALL)')).toHaveValue('(MOY(interro) + CHAQUE(devoir)) / (1 + NB(devoir))');
    expect(levelBox('Sixième')).toBeEnabled();
    expect(levelBox('Sixième')).toBeChecked();
    await userEvent.click(levelBox('Sixième'));
    await userEvent.click(saveButton('Mettre à jour'));
    await waitFor(() => expect(fetch.callsTo(`POST ${S}/grading-policy`)).toHaveLength(1));
    expect(fetch.callsTo(`POST ${S}/grading-policy`)[0].body).toMatchObject({
      id: 'p-a',
      formula: '(AVG(interro) + EACH(devoir)) / (1 + COUNT(devoir))',
      passingGrade: 10,
      categories: [{ id: 'c1' }, { id: 'c2', defaultCoefficient: 2 }],
      levels: ['5e'],
    });
    await waitFor(() =>
      expect(recordedToasts).toContainEqual(
        expect.objectContaining({ kind: 'error', text: 'Le niveau Sixième est déjà couvert par la politique « Autre ».' }),
      ),
    );
    expect(screen.getByText('Modifier la politique', { selector: 'span' })).toBeInTheDocument();
    expect(levelBox('Sixième')).not.toBeChecked();

    // The editor of the other policy greys the levels of this one.
    await userEvent.click(screen.getByRole('button', { name: 'Annuler' }));
    await userEvent.click(await screen.findByRole('button', { name: 'Modifier Lycée' }));
    expect(levelBox('Sixième')).toBeDisabled();
    expect(levelBox('Cinquième')).toBeDisabled();
    expect(levelBox('Seconde')).toBeEnabled();
  });

  it('tests the formula with the readable values and shows the result or the errors', async () => {
    let verdict = { valid: true, result: 13.5 as number | null, errors: [] as string[] };
    const fetch = serve({ tester: () => json(200, verdict) });
    renderPage();
    await userEvent.click(await screen.findByRole('button', { name: 'Modifier Collège' }));
    await userEvent.click(screen.getByRole('button', { name: 'Moyenne simple' }));
    const tester = screen.getByRole('group', { name: 'Tester la formule' });
    fireEvent.change(within(tester).getByLabelText('Interrogation (separees par des virgules)'), {
      target: { value: '12, abc, 15' },
    });
    await userEvent.click(within(tester).getByRole('button', { name: 'Tester' }));
    await waitFor(() => expect(fetch.callsTo('POST /api/grading/test-formula')).toHaveLength(1));
    expect(fetch.callsTo('POST /api/grading/test-formula')[0].body).toEqual({
      formula: 'AVG(ALL)',
      testData: { interro: [12, 15] },
      categorySlugs: ['interro', 'devoir'],
      gradeScale: 'numerical_20',
    });
    expect(await within(tester).findByText('Resultat : 13.5')).toBeInTheDocument();
    expect(within(tester).getByText('Formule valide')).toBeInTheDocument();

    // Typing in the formula clears the last result.
    fireEvent.change(screen.getByPlaceholderText('AVG(ALL)'), { target: { value: 'MOY(interro) + NB(x,' } });
    expect(within(tester).queryByText('Formule valide')).not.toBeInTheDocument();

    verdict = { valid: false, result: null, errors: ['Identifiant inconnu : x', 'Parenthèse fermante attendue'] };
    await userEvent.click(within(tester).getByRole('button', { name: 'Tester' }));
    expect(await within(tester).findByText('Identifiant inconnu : x, Parenthèse fermante attendue')).toBeInTheDocument();

    // A formula that yields nothing is valid without a result.
    verdict = { valid: true, result: null, errors: [] };
    await userEvent.click(within(tester).getByRole('button', { name: 'Tester' }));
    expect(await within(tester).findByText('Formule valide')).toBeInTheDocument();
    expect(within(tester).queryByText(/^Resultat/)).not.toBeInTheDocument();

    fireEvent.change(screen.getByPlaceholderText('AVG(ALL)'), { target: { value: '  ' } });
    expect(within(tester).getByRole('button', { name: 'Tester' })).toBeDisabled();
  });

  it.each([
    ['accepted', () => json(200, { message: 'Politique supprimée' }), { kind: 'success', text: 'Politique supprimee' }, false],
    [
      'refused',
      () => json(409, { message: 'Politique utilisée' }),
      { kind: 'error', text: 'Erreur lors de la suppression' },
      true,
    ],
  ])('deletes after confirmation (%s)', async (_, remove, toastSeen, stillOpen) => {
    const fetch = serve({ remove });
    renderPage();
    await userEvent.click(await screen.findByRole('button', { name: 'Supprimer Lycée' }));
    const dialog = await screen.findByRole('dialog', { name: 'Supprimer la politique "Lycée" ?' });
    await userEvent.click(within(dialog).getByRole('button', { name: 'Supprimer' }));
    await waitFor(() => expect(recordedToasts).toContainEqual(expect.objectContaining(toastSeen)));
    expect(fetch.callsTo('DELETE /api/grading-policies/p-b')).toHaveLength(1);
    if (stillOpen) expect(screen.getByRole('dialog')).toBeInTheDocument();
    else await waitFor(() => expect(screen.queryByRole('dialog')).not.toBeInTheDocument());
  });
});
