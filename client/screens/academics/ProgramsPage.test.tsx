import { beforeEach, describe, expect, it, vi } from 'vitest';
import { configure, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { QueryClientProvider } from '@tanstack/react-query';
import { MemoryRouter } from 'react-router';
import { installFetch, json, networkError, setNetwork, type FakeRequest, type Handler } from '@/test/fakes';
import { recordedToasts } from '@/test/toasts';
import { setUpScreenTests } from '@/test/screen-setup';
import { queryClient } from '@/core/query-cache';
import { queueStore } from '@/core/offline-queue';
import { useSessionStore } from '@/core/session';
import type { ProgramItem, SubjectProgram, SubjectProgramSummary } from '@/services/programs.service';
import ProgramsPage from './ProgramsPage';

vi.mock('sonner', () => import('@/test/toasts'));
configure({ asyncUtilTimeout: 5000 });
vi.setConfig({ testTimeout: 30000 });

const SCHOOL = 's1';
const S = `/api/schools/${SCHOOL}`;
const CLASS = { id: 'c1', fullName: '6e A' };

const summary = (id: string, name: string, program: Partial<NonNullable<SubjectProgramSummary['program']>> | null) => ({
  course: { id, name, code: id.toUpperCase() },
  program: program && {
    id: `p-${id}`,
    itemCount: 0,
    progressPercent: 0,
    doneLeafCount: 0,
    leafCount: 0,
    totalExpectedDuration: null,
    totalRealHours: 0,
    sessionCount: 0,
    pacingStatus: null,
    ...program,
  },
});

const leaf = (id: string, title: string, over: Partial<ProgramItem> = {}): ProgramItem => ({
  id,
  title,
  isLeaf: true,
  status: 'pending',
  statusLabel: 'À faire',
  children: [],
  ...over,
});

/** A small service holding one programme: each change answers the whole programme. */
function programService(initial: ProgramItem[] = []) {
  const state: SubjectProgram = {
    id: 'p-math',
    description: 'Objectifs',
    progressPercent: 50,
    doneLeafCount: 1,
    leafCount: 2,
    pacing: {
      realHours: 6,
      plannedHours: 10,
      sessionCount: 3,
      contentDonePercent: 50,
      budgetConsumedPercent: 60,
      status: 'behind',
    },
    items: initial,
  };
  let next = 1;
  const find = (id: string, items = state.items): ProgramItem | undefined =>
    items.map((i) => (i.id === id ? i : find(id, i.children))).find(Boolean);
  const answer = () => json(200, state);
  const routes: Record<string, Handler> = {
    'GET /api/subject-programs/p-math': answer,
    'PATCH /api/subject-programs/p-math': (req) => {
      state.description = (req.body as { description: string | null }).description;
      return answer();
    },
    'POST /api/subject-programs/p-math/items': (req) => {
      const { title, parentId } = req.body as { title: string; parentId: string | null };
      const item = leaf(`n${next++}`, title);
      if (parentId) {
        const parent = find(parentId)!;
        parent.isLeaf = false;
        parent.children.push(item);
      } else state.items.push(item);
      return answer();
    },
    'DELETE /api/subject-programs/p-math': () => json(200, {}),
  };
  const itemRoute = (req: FakeRequest) => {
    const id = req.path.split('/').pop()!;
    if (req.method === 'DELETE') {
      state.items = state.items.filter((i) => i.id !== id);
      for (const i of state.items) i.children = i.children.filter((c) => c.id !== id);
    } else Object.assign(find(id)!, req.body);
    return answer();
  };
  return { state, routes, itemRoute };
}

const SUBJECTS = [
  summary('math', 'Mathématiques', {
    itemCount: 3,
    progressPercent: 50,
    doneLeafCount: 1,
    leafCount: 2,
    totalExpectedDuration: 10,
    totalRealHours: 6,
    sessionCount: 3,
    pacingStatus: 'behind',
  }),
  summary('svt', 'SVT', { itemCount: 0 }),
  summary('hist', 'Histoire', null),
];

function serve({ items = [] as ProgramItem[], subjects = SUBJECTS, extra = {} as Record<string, Handler> } = {}) {
  const service = programService(items);
  let listReads = 0;
  const fetch = installFetch({
    'GET /api/dashboard/director': () =>
      json(200, {
        hasAccess: true,
        school: { id: SCHOOL, name: 'École Démo' },
        availableSchools: [{ id: SCHOOL, name: 'École Démo', roles: ['ROLE_DEAN'] }],
      }),
    [`GET ${S}/classrooms`]: () => json(200, { items: [CLASS, { id: 'c2', fullName: '5e B' }] }),
    [`GET ${S}/classrooms/c1/subject-programs`]: () => {
      listReads++;
      return json(200, { classroom: CLASS, subjects });
    },
    [`GET ${S}/classrooms/c2/subject-programs`]: () => json(200, { classroom: { id: 'c2', fullName: '5e B' }, subjects: [] }),
    [`POST ${S}/classrooms/c1/courses/hist/program`]: () =>
      json(201, { ...service.state, id: 'p-math', items: [], pacing: null }),
    ...service.routes,
    ...Object.fromEntries(
      ['PATCH', 'DELETE'].flatMap((m) =>
        ['n1', 'n2', 'ch1', 'ch2', 'sub1'].map((id) => [`${m} /api/program-items/${id}`, service.itemRoute]),
      ),
    ),
    ...extra,
  });
  return { fetch, service, listReads: () => listReads };
}

function renderPage() {
  queryClient.clear();
  queryClient.setQueryDefaults(['director-dashboard'], { retry: false, staleTime: 0 });
  queryClient.setQueryDefaults(['classroom-subject-programs'], { retry: false });
  return render(
    <QueryClientProvider client={queryClient}>
      <MemoryRouter>
        <ProgramsPage />
      </MemoryRouter>
    </QueryClientProvider>,
  );
}

async function chooseClass(name: string) {
  const select = await screen.findByRole('combobox', { name: 'Classe' });
  await waitFor(() => expect(select).toBeEnabled());
  select.focus();
  await userEvent.keyboard('{Enter}');
  await userEvent.click(await screen.findByRole('option', { name }));
}

async function openEditor(subject: string) {
  await chooseClass('6e A');
  const row = await screen.findByRole('listitem', { name: subject });
  await userEvent.click(within(row).getByRole('button'));
  return screen.findByRole('dialog', { name: `Programme — ${subject}` });
}

const changes = (calls: FakeRequest[]) => calls.filter((c) => c.method !== 'GET').map((c) => [c.method, c.path, c.body]);
const toasts = () =>
  recordedToasts.map((t) => [t.kind, t.text, (t.options as { description?: string } | undefined)?.description]);

setUpScreenTests({ schoolId: SCHOOL });
beforeEach(() => {
  setNetwork(true);
  useSessionStore.getState().publishUser({ token: 'tok', roles: ['ROLE_DEAN'] });
});

describe('programmes page', () => {
  it('lists the subjects of the chosen class with their progress and buttons', async () => {
    serve();
    renderPage();
    expect(await screen.findByText('Sélectionnez une classe pour voir ses matières.')).toBeInTheDocument();
    await chooseClass('6e A');
    const math = await screen.findByRole('listitem', { name: 'Mathématiques' });
    expect(math).toHaveTextContent(
      'MathématiquesMATH50%1/2 élément(s) traité(s)6h / 10h prévu(s) · 3 séance(s)En retardModifier',
    );
    // A programme without items counts as none.
    expect(screen.getByRole('listitem', { name: 'SVT' })).toHaveTextContent('SVTSVTAucun programme définiDéfinir le programme');
    expect(screen.getByRole('listitem', { name: 'Histoire' })).toHaveTextContent('Aucun programme définiDéfinir le programme');

    await chooseClass('5e B');
    expect(
      await screen.findByText(
        "Aucune matière n'est encore affectée à cette classe. Ajoutez des affectations d'enseignants pour définir les matières.",
      ),
    ).toBeInTheDocument();
  });

  it('shows the progress without the editing buttons to managers outside the pedagogy management', async () => {
    useSessionStore.getState().publishUser({ token: 'tok', roles: ['ROLE_SECRETARY'] });
    serve();
    renderPage();
    await chooseClass('6e A');
    const math = await screen.findByRole('listitem', { name: 'Mathématiques' });
    expect(math).toHaveTextContent('1/2 élément(s) traité(s)');
    expect(screen.queryByRole('button', { name: 'Modifier' })).not.toBeInTheDocument();
    expect(screen.queryByRole('button', { name: 'Définir le programme' })).not.toBeInTheDocument();
  });

  it.each([
    ['reads an existing programme without items', 'SVT', []],
    [
      'opens (creates) the programme of a subject without one',
      'Histoire',
      [['POST', `${S}/classrooms/c1/courses/hist/program`, { description: null }]],
    ],
  ])('%s', async (_case, subject, posted) => {
    const { fetch } = serve({
      extra: { 'GET /api/subject-programs/p-svt': () => json(200, { ...programService().state, id: 'p-svt', pacing: null }) },
    });
    renderPage();
    const dialog = await openEditor(subject);
    expect(await within(dialog).findByText('Aucun chapitre. Ajoutez-en un ci-dessous.')).toBeInTheDocument();
    expect(dialog).toHaveTextContent('6e A');
    expect(changes(fetch.calls)).toEqual(posted);
  });

  it('adds chapters and sub-items, renames and sets durations, sending only real changes', async () => {
    const { fetch, listReads } = serve({
      items: [{ ...leaf('ch1', 'Nombres'), expectedDuration: 4, realHours: 2, sessionCount: 1, pacing: { status: 'ahead' } }],
    });
    renderPage();
    const dialog = await openEditor('Mathématiques');
    const chapter = await within(dialog).findByRole('group', { name: 'Nombres' });
    expect(dialog).toHaveTextContent('Temps réel: 6h / 10h prévu(s) · 3 séance(s)');
    expect(dialog).toHaveTextContent('Contenu traité 50% · temps consommé 60%');
    expect(chapter).toHaveTextContent('Réel 2h · 1 séance(s)En avance');
    const readsBefore = listReads();

    // A new chapter, by Enter; the field empties.
    const newChapter = within(dialog).getByRole('textbox', { name: 'Nouveau chapitre...' });
    expect(within(dialog).getByRole('button', { name: 'Ajouter — Nouveau chapitre...' })).toBeDisabled();
    await userEvent.type(newChapter, '  Géométrie  {Enter}');
    expect(await within(dialog).findByRole('group', { name: 'Géométrie' })).toBeInTheDocument();
    expect(newChapter).toHaveValue('');

    // A sub-item of the first chapter.
    await userEvent.type(within(chapter).getByRole('textbox', { name: 'Nouveau sous-élément...' }), 'Fractions');
    await userEvent.click(within(chapter).getByRole('button', { name: 'Ajouter — Nouveau sous-élément...' }));
    expect(await within(chapter).findByRole('group', { name: 'Fractions' })).toBeInTheDocument();

    // Renaming to the same title, or to blanks, sends nothing; Escape restores.
    const rename = async (text: string, key: string) => {
      await userEvent.click(within(dialog).getByRole('button', { name: 'Renommer Géométrie' }));
      const field = within(dialog).getByRole('textbox', { name: 'Titre — Géométrie' });
      expect(field).toHaveFocus();
      await userEvent.clear(field);
      await userEvent.type(field, `${text}${key}`);
    };
    await rename('Géométrie', '{Enter}');
    await rename('   ', '{Enter}');
    await rename('Autre', '{Escape}');
    expect(within(dialog).getByRole('group', { name: 'Géométrie' })).toBeInTheDocument();
    await rename(' Espace ', '{Enter}');
    expect(await within(dialog).findByRole('group', { name: 'Espace' })).toBeInTheDocument();

    // Durations: 2.5 is 2; the same value again sends nothing; empty clears it.
    const duration = () => within(dialog).getByRole('spinbutton', { name: 'Durée prévue — Nombres' });
    await userEvent.clear(duration());
    await userEvent.type(duration(), '2.5{Enter}');
    await waitFor(() => expect(duration()).toHaveValue(2));
    await userEvent.clear(duration());
    await userEvent.type(duration(), '2{Enter}');
    await userEvent.clear(duration());
    await userEvent.tab();
    await waitFor(() => expect(duration()).toHaveValue(null));

    // The description is saved on leaving the field, trimmed, only when it changed.
    const description = within(dialog).getByRole('textbox', { name: 'Description (optionnel)' });
    await userEvent.click(description);
    await userEvent.tab();
    await userEvent.type(description, ' et méthodes ');
    await userEvent.tab();

    await waitFor(() =>
      expect(changes(fetch.calls)).toEqual([
        ['POST', '/api/subject-programs/p-math/items', { title: 'Géométrie', parentId: null }],
        ['POST', '/api/subject-programs/p-math/items', { title: 'Fractions', parentId: 'ch1' }],
        ['PATCH', '/api/program-items/n1', { title: 'Espace' }],
        ['PATCH', '/api/program-items/ch1', { expectedDuration: 2 }],
        ['PATCH', '/api/program-items/ch1', { expectedDuration: null }],
        ['PATCH', '/api/subject-programs/p-math', { description: 'Objectifs et méthodes' }],
      ]),
    );
    // The subject list is read again after each change.
    await waitFor(() => expect(listReads()).toBeGreaterThanOrEqual(readsBefore + 6));
  });

  it('deletes an item, then the programme after their confirmations', async () => {
    const { fetch } = serve({
      items: [
        {
          ...leaf('ch1', 'Nombres'),
          isLeaf: false,
          children: [leaf('sub1', 'Entiers', { status: 'done', statusLabel: 'Traité' })],
        },
        leaf('ch2', 'Mesures'),
      ],
    });
    renderPage();
    const dialog = await openEditor('Mathématiques');
    await userEvent.click(await within(dialog).findByRole('button', { name: 'Supprimer Nombres' }));
    const confirm = await screen.findByRole('dialog', { name: 'Supprimer cet élément' });
    expect(confirm).toHaveTextContent('« Nombres » et ses sous-éléments seront supprimés. Cette action est irréversible.');
    await userEvent.click(within(confirm).getByRole('button', { name: 'Supprimer' }));
    await waitFor(() => expect(within(dialog).queryByRole('group', { name: 'Nombres' })).toBeNull());
    expect(within(dialog).queryByText('Entiers')).toBeNull();

    await userEvent.click(within(dialog).getByRole('button', { name: 'Supprimer le programme' }));
    const confirmAll = await screen.findByRole('dialog', { name: 'Supprimer le programme' });
    expect(confirmAll).toHaveTextContent(
      'Tout le programme de Mathématiques en 6e A sera supprimé, y compris la progression enregistrée. Cette action est irréversible.',
    );
    await userEvent.click(within(confirmAll).getByRole('button', { name: 'Supprimer' }));
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    expect(changes(fetch.calls)).toEqual([
      ['DELETE', '/api/program-items/ch1', undefined],
      ['DELETE', '/api/subject-programs/p-math', undefined],
    ]);
  });

  it('shows "Enregistrement..." while a change runs, with the editing buttons disabled', async () => {
    let release: () => void = () => undefined;
    const gate = new Promise<void>((resolve) => (release = resolve));
    serve({
      items: [leaf('ch1', 'Nombres')],
      extra: {
        'POST /api/subject-programs/p-math/items': async () => {
          await gate;
          return json(200, { ...programService([leaf('ch1', 'Nombres'), leaf('n1', 'Géométrie')]).state });
        },
      },
    });
    renderPage();
    const dialog = await openEditor('Mathématiques');
    await userEvent.type(await within(dialog).findByRole('textbox', { name: 'Nouveau chapitre...' }), 'Géométrie{Enter}');
    expect(await within(dialog).findByText('Enregistrement...')).toBeInTheDocument();
    expect(within(dialog).getByRole('button', { name: 'Renommer Nombres' })).toBeDisabled();
    expect(within(dialog).getByRole('button', { name: 'Supprimer le programme' })).toBeDisabled();
    release();
    expect(await within(dialog).findByRole('group', { name: 'Géométrie' })).toBeInTheDocument();
    expect(within(dialog).queryByText('Enregistrement...')).toBeNull();
  });

  it.each([
    ['a refusal', () => json(422, { message: 'Titre trop long' }), 'Titre trop long', true],
    ['offline: never queued', networkError, 'Connexion indisponible.', false],
  ])('reports %s as "Erreur" and keeps the typed title', async (_case, handler, message, online) => {
    serve({ items: [], extra: { 'POST /api/subject-programs/p-math/items': handler } });
    renderPage();
    const dialog = await openEditor('Mathématiques');
    const field = await within(dialog).findByRole('textbox', { name: 'Nouveau chapitre...' });
    setNetwork(online);
    await userEvent.type(field, 'Géométrie{Enter}');
    await waitFor(() => expect(toasts()).toEqual([['error', 'Erreur', message]]));
    expect(field).toHaveValue('Géométrie');
    expect(await queueStore.getAll()).toEqual([]);
  });
});
