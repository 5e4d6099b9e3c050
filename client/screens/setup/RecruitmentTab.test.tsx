import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { configure, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { QueryClientProvider } from '@tanstack/react-query';
import { freshStorage, installFetch, json, setNetwork, signIn, type FakeRequest } from '@/test/fakes';
import { recordedToasts } from '@/test/toasts';
import { queueStore } from '@/core/offline-queue';
import { queryClient } from '@/core/query-cache';
import type { TeacherRecruitmentSettings, TeacherRequiredDocument } from '@/services/staff-settings.service';
import RecruitmentTab from './RecruitmentTab';

vi.mock('sonner', () => import('@/test/toasts'));
configure({ asyncUtilTimeout: 5000 });
vi.setConfig({ testTimeout: 20000 });

const SCHOOL = 'school-1';
const YEAR = { id: 'y-selected', startYear: 2024, endYear: 2025 };
const SETTINGS = `/api/schools/${SCHOOL}/teacher-recruitment-settings`;
const DOCUMENTS = `/api/schools/${SCHOOL}/teacher-required-documents`;
const cv: TeacherRequiredDocument = { id: 'd-cv', name: 'CV', description: null, isRequired: true };
const diploma: TeacherRequiredDocument = { id: 'd-dip', name: 'Diplome', description: 'Copie certifiee', isRequired: false };

/** A service holding the settings and documents of the year it chooses ("y-service"). */
function serve({ documents = [cv, diploma] as TeacherRequiredDocument[] } = {}) {
  let settings: TeacherRecruitmentSettings | null = null;
  let docs = documents;
  return installFetch({
    [`GET ${SETTINGS}`]: () => json(200, { year: { id: 'y-service' }, settings }),
    [`POST ${SETTINGS}`]: (req: FakeRequest) => {
      settings = { id: 'rs-1', ...(req.body as object) } as TeacherRecruitmentSettings;
      return json(201, settings);
    },
    'PATCH /api/teacher-recruitment-settings/rs-1': (req: FakeRequest) => json(200, { ...settings, ...(req.body as object) }),
    [`GET ${DOCUMENTS}`]: () => json(200, { year: { id: 'y-service' }, items: docs }),
    [`POST ${DOCUMENTS}`]: (req: FakeRequest) => {
      const created = { id: `d-${docs.length + 1}`, ...(req.body as object) } as TeacherRequiredDocument;
      docs = [...docs, created];
      return json(201, created);
    },
    'PATCH /api/teacher-required-documents/d-dip': (req: FakeRequest) => json(200, { ...diploma, ...(req.body as object) }),
    'DELETE /api/teacher-required-documents/d-cv': () => {
      docs = docs.filter((d) => d.id !== 'd-cv');
      return json(200, { message: 'ok' });
    },
  });
}

function renderTab() {
  queryClient.clear();
  queryClient.setQueryDefaults(['teacher-recruitment-settings'], { retry: false });
  queryClient.setQueryDefaults(['teacher-required-documents'], { retry: false });
  return render(
    <QueryClientProvider client={queryClient}>
      <RecruitmentTab schoolId={SCHOOL} year={YEAR} />
    </QueryClientProvider>,
  );
}

const bodies = (fetch: ReturnType<typeof installFetch>, route: string) => fetch.callsTo(route).map((c) => c.body);
const toasts = (kind: string) => recordedToasts.filter((t) => t.kind === kind).map((t) => t.text);
const table = () => screen.getByRole('table', { name: 'Documents requis pour les enseignants' });

beforeEach(async () => {
  // jsdom has no ResizeObserver; Radix measures the switches of a form with it.
  vi.stubGlobal(
    'ResizeObserver',
    class {
      observe() {}
      unobserve() {}
      disconnect() {}
    },
  );
  freshStorage();
  setNetwork(true);
  signIn('tok');
  recordedToasts.length = 0;
  // The queue's store outlives the fresh IndexedDB: what an offline test queued is dropped here.
  await queueStore.clear();
});

afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe('recruitment settings', () => {
  it('shows the public recruitment link of the school', async () => {
    serve();
    renderTab();
    const card = screen.getByRole('region', { name: 'Lien de recrutement en ligne' });
    expect(card).toHaveTextContent('Partagez ce lien avec les enseignants pour leur permettre de candidater en ligne.');
    expect(card).toHaveTextContent(`/recrutement/${SCHOOL}`);
  });

  it('creates the settings for the year the service answers, then updates them', async () => {
    const fetch = serve();
    renderTab();
    await userEvent.click(await screen.findByRole('switch', { name: 'Activer le recrutement en ligne' }));
    expect(screen.getByText('Periode de recrutement')).toBeInTheDocument();
    await userEvent.type(screen.getByLabelText('Nombre maximum de candidatures (optionnel)'), '40');
    await userEvent.type(screen.getByPlaceholderText('Bienvenue sur notre plateforme de recrutement...'), ' Bienvenue ');
    await userEvent.click(screen.getByRole('button', { name: 'Enregistrer' }));
    await waitFor(() => expect(toasts('success')).toEqual(['Parametres crees avec succes']));
    expect(bodies(fetch, `POST ${SETTINGS}`)).toEqual([
      {
        yearId: 'y-service',
        recruitmentEnabled: true,
        recruitmentStartAt: null,
        recruitmentEndAt: null,
        maxApplications: 40,
        welcomeMessage: 'Bienvenue',
      },
    ]);

    await userEvent.clear(screen.getByLabelText('Nombre maximum de candidatures (optionnel)'));
    await userEvent.click(screen.getByRole('button', { name: 'Mettre a jour' }));
    await waitFor(() => expect(toasts('success')).toContain('Parametres mis a jour avec succes'));
    expect(bodies(fetch, 'PATCH /api/teacher-recruitment-settings/rs-1')).toEqual([
      expect.objectContaining({ maxApplications: null, welcomeMessage: 'Bienvenue' }),
    ]);
    expect(fetch.callsTo(`POST ${SETTINGS}`)).toHaveLength(1);
  });

  it('offline, queues the creation and folds a later change into it', async () => {
    const fetch = serve();
    renderTab();
    const toggle = await screen.findByRole('switch', { name: 'Activer le recrutement en ligne' });
    setNetwork(false);
    await userEvent.click(toggle);
    await userEvent.click(screen.getByRole('button', { name: 'Enregistrer' }));
    // The settings now exist for the screen: the next save is an update of the queued creation.
    await userEvent.type(await screen.findByLabelText('Nombre maximum de candidatures (optionnel)'), '12');
    await userEvent.click(screen.getByRole('button', { name: 'Mettre a jour' }));
    await waitFor(async () =>
      expect((await queueStore.getAll()).map((q) => [q.method, new URL(q.endpoint, 'http://x').pathname, q.body])).toEqual([
        ['POST', SETTINGS, expect.objectContaining({ yearId: 'y-service', recruitmentEnabled: true, maxApplications: 12 })],
      ]),
    );
    expect(fetch.callsTo(`POST ${SETTINGS}`)).toHaveLength(0);
    expect(toasts('success')).toEqual(['Modification enregistrée hors-ligne']);
  });

  it('says when the settings cannot be read', async () => {
    const fetch = serve();
    fetch.routes[`GET ${SETTINGS}`] = () => json(403, { message: 'Accès refusé' });
    renderTab();
    expect(await screen.findByText("Une erreur s'est produite lors du chargement des parametres.")).toBeInTheDocument();
    expect(screen.getByText('Erreur')).toBeInTheDocument();
  });
});

describe('teacher documents', () => {
  it('lists, adds, changes and deletes the documents', async () => {
    const fetch = serve();
    renderTab();
    const row = await within(table()).findByRole('row', { name: /Diplome/ });
    expect(
      within(row)
        .getAllByRole('cell')
        .map((c) => c.textContent),
    ).toEqual(['Diplome', 'Copie certifiee', 'Optionnel', '']);
    expect(
      within(within(table()).getByRole('row', { name: /CV/ }))
        .getAllByRole('cell')
        .slice(1, 3)
        .map((c) => c.textContent),
    ).toEqual(['-', 'Obligatoire']);

    // A blank name stops the form.
    await userEvent.click(screen.getByRole('button', { name: 'Ajouter un document' }));
    let dialog = await screen.findByRole('dialog', { name: 'Ajouter un document requis' });
    expect(within(dialog).getByRole('switch', { name: 'Document obligatoire' })).toBeChecked();
    await userEvent.type(within(dialog).getByLabelText(/Nom du document/), '   ');
    await userEvent.click(within(dialog).getByRole('button', { name: 'Ajouter' }));
    expect(toasts('error')).toEqual(['Le nom du document est requis']);
    await userEvent.type(within(dialog).getByLabelText(/Nom du document/), 'Casier judiciaire');
    await userEvent.click(within(dialog).getByRole('switch', { name: 'Document obligatoire' }));
    await userEvent.click(within(dialog).getByRole('button', { name: 'Ajouter' }));
    await waitFor(() => expect(toasts('success')).toEqual(['Document ajoute avec succes']));
    expect(bodies(fetch, `POST ${DOCUMENTS}`)).toEqual([
      { yearId: 'y-service', name: 'Casier judiciaire', description: null, isRequired: false },
    ]);
    await within(table()).findByRole('row', { name: /Casier judiciaire/ });

    await userEvent.click(screen.getByRole('button', { name: 'Modifier Diplome' }));
    dialog = await screen.findByRole('dialog', { name: 'Modifier le document' });
    await userEvent.clear(within(dialog).getByLabelText('Description (optionnel)'));
    await userEvent.click(within(dialog).getByRole('button', { name: 'Enregistrer' }));
    await waitFor(() => expect(toasts('success')).toContain('Document mis a jour avec succes'));
    expect(bodies(fetch, 'PATCH /api/teacher-required-documents/d-dip')).toEqual([
      { name: 'Diplome', description: null, isRequired: false },
    ]);

    await userEvent.click(screen.getByRole('button', { name: 'Supprimer CV' }));
    const confirm = await screen.findByRole('dialog', { name: 'Confirmer la suppression' });
    expect(confirm).toHaveTextContent('Etes-vous sur de vouloir supprimer le document "CV"? Cette action est irreversible.');
    expect(fetch.callsTo('DELETE /api/teacher-required-documents/d-cv')).toHaveLength(0);
    await userEvent.click(within(confirm).getByRole('button', { name: 'Supprimer' }));
    await waitFor(() => expect(toasts('success')).toContain('Document supprime avec succes'));
    await waitFor(() => expect(within(table()).queryByRole('row', { name: /CV/ })).not.toBeInTheDocument());
  });

  it('offline, shows the added document as waiting for synchronisation', async () => {
    serve();
    renderTab();
    await within(table()).findByRole('row', { name: /Diplome/ });
    setNetwork(false);
    await userEvent.click(screen.getByRole('button', { name: 'Ajouter un document' }));
    const dialog = await screen.findByRole('dialog', { name: 'Ajouter un document requis' });
    await userEvent.type(within(dialog).getByLabelText(/Nom du document/), 'Photo');
    await userEvent.click(within(dialog).getByRole('button', { name: 'Ajouter' }));
    await waitFor(() => expect(screen.queryByRole('dialog')).not.toBeInTheDocument());
    const row = within(table()).getByRole('row', { name: /Photo/ });
    expect(within(row).getByText('À synchroniser')).toBeInTheDocument();
    expect(toasts('success')).toEqual(['Modification enregistrée hors-ligne']);
    expect((await queueStore.getAll()).map((q) => [q.method, new URL(q.endpoint, 'http://x').pathname])).toEqual([
      ['POST', DOCUMENTS],
    ]);
  });

  it.each([
    ['no document', (fetch: ReturnType<typeof installFetch>) => void fetch, 'Aucun document requis configure.'],
    [
      'a failed read',
      (fetch: ReturnType<typeof installFetch>) => {
        fetch.routes[`GET ${DOCUMENTS}`] = () => json(403, { message: 'Accès refusé' });
      },
      "Une erreur s'est produite lors du chargement des documents.",
    ],
  ])('says so for %s', async (_, setUp, text) => {
    setUp(serve({ documents: [] }));
    renderTab();
    expect(await screen.findByText(text)).toBeInTheDocument();
  });
});
