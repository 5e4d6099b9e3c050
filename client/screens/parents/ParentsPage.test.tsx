import { afterAll, beforeAll, describe, expect, it, vi } from 'vitest';
import { configure, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { QueryClientProvider } from '@tanstack/react-query';
import { MemoryRouter } from 'react-router';
import { installFetch, json, setNetwork, type FakeRequest, type Handler } from '@/test/fakes';
import { recordedToasts } from '@/test/toasts';
import { queueStore } from '@/core/offline-queue';
import { queryClient } from '@/core/query-cache';
import type { Parent, StudentSearchResult } from '@/services/parents.service';
import ParentsPage from './ParentsPage';
import { setUpScreenTests } from '@/test/screen-setup';

vi.mock('sonner', () => import('@/test/toasts'));
configure({ asyncUtilTimeout: 5000 });
vi.setConfig({ testTimeout: 20000 });

const SCHOOL = 'school-1';
const BASE = `/api/schools/${SCHOOL}`;

const afi: Parent = {
  id: 'p-afi',
  lastname: 'HOUNGBO',
  firstname: 'Afi',
  // In the service's own domain: shown in the list, hidden in the details.
  email: '1234567890@ecole.norvane.test',
  phone: '22997000001',
  npi: '1234567890',
  hasSmartphone: true,
  type: 'Mère',
  students: [{ id: 's-koffi', lastname: 'HOUNGBO', firstname: 'Koffi' }],
  createdAt: '2026-09-14T08:30:00Z',
};
const marc: Parent = {
  id: 'p-marc',
  lastname: 'DOSSA',
  firstname: 'Marc',
  email: null,
  phone: null,
  npi: null,
  hasSmartphone: null,
  type: null,
  students: [],
  createdAt: null,
};

const found = (parents: { lastname: string; firstname: string }[] = []): StudentSearchResult => ({
  found: true,
  student: { lastname: 'AGOSSOU', firstname: 'Ruth', idNumber: '2400000042', educmasterNumber: null, parents },
});

function serve(routes: Record<string, Handler> = {}) {
  return installFetch({
    'GET /api/dashboard/director': () =>
      json(200, {
        hasAccess: true,
        school: { id: SCHOOL, name: 'École Démo' },
        availableSchools: [{ id: SCHOOL, name: 'École Démo' }],
      }),
    [`GET ${BASE}/parents`]: () => json(200, { items: [afi, marc], view: { totalItems: 42, totalPages: 3, currentPage: 1 } }),
    ...routes,
  });
}

const listCalls = (fetch: ReturnType<typeof installFetch>) =>
  fetch.callsTo(`GET ${BASE}/parents`).map((c) => new URL(c.url).searchParams.toString());

function renderPage() {
  queryClient.clear();
  queryClient.setQueryDefaults(['parents'], { retry: false });
  return render(
    <QueryClientProvider client={queryClient}>
      <MemoryRouter>
        <ParentsPage />
      </MemoryRouter>
    </QueryClientProvider>,
  );
}

const table = () => screen.findByRole('table', { name: 'Parents' });
const rowOf = async (name: RegExp) => within(await table()).findByRole('row', { name });

beforeAll(() => {
  window.__NORVANE_CONFIG__ = { serviceBaseUrl: 'https://ecole.norvane.test' };
});
afterAll(() => {
  delete window.__NORVANE_CONFIG__;
});

setUpScreenTests({ schoolId: SCHOOL });

/** Opens a row's smartphone select with the mouse and picks a value. */
async function chooseSmartphone(name: string, option: string) {
  await userEvent.click(screen.getByRole('combobox', { name: `Smartphone de ${name}` }));
  await userEvent.click(await screen.findByRole('option', { name: option }));
}

describe('parents list', () => {
  it('shows the counter, the columns and the pager, and returns to page 1 on a new search', async () => {
    const fetch = serve();
    renderPage();
    const row = await rowOf(/HOUNGBO Afi/);
    expect(screen.getByText('Total parents').parentElement).toHaveTextContent('42');
    expect(
      within(await table())
        .getAllByRole('columnheader')
        .map((h) => h.textContent),
    ).toEqual(['Nom & Prenom', 'Email', 'Telephone', 'Smartphone', 'Type', 'Enfants', "Date d'ajout", 'Détails']);
    expect(
      within(row)
        .getAllByRole('cell')
        .map((c) => c.textContent),
    ).toEqual(['HOUNGBO Afi', '1234567890@ecole.norvane.test', '22997000001', 'Oui', 'Mère', 'HOUNGBO Koffi', '14/09/2026', '']);
    expect(
      within(await rowOf(/DOSSA Marc/))
        .getAllByRole('cell')
        .map((c) => c.textContent),
    ).toEqual(['DOSSA Marc', '-', '-', 'Inconnu', '-', '-', '-', '']);
    expect(screen.getByText('Page 1 sur 3 (42 resultats)')).toBeInTheDocument();

    await userEvent.click(screen.getByRole('button', { name: /Suivant/ }));
    await waitFor(() => expect(listCalls(fetch)).toContain('page=2&limit=20'));
    await userEvent.type(screen.getByPlaceholderText('Rechercher un parent...'), 'ho');
    await waitFor(() => expect(listCalls(fetch)).toContain('page=1&limit=20&search=ho'));
    expect(listCalls(fetch)).not.toContain('page=2&limit=20&search=h');

    const before = listCalls(fetch).length;
    await userEvent.click(screen.getByRole('button', { name: 'Actualiser' }));
    await waitFor(() => expect(listCalls(fetch).length).toBe(before + 1));
  });

  it('shows "Aucun parent" when the list cannot be read offline', async () => {
    serve();
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    renderPage();
    await rowOf(/HOUNGBO Afi/);
    setNetwork(false);
    await userEvent.type(screen.getByPlaceholderText('Rechercher un parent...'), 'x');
    await within(await table()).findByText('Aucun parent');
    expect(screen.getByText("Les parents d'eleves apparaitront ici.")).toBeInTheDocument();
  });
});

describe('smartphone select', () => {
  it('saves "Inconnu" as null at once, disabled while saving, without opening the details', async () => {
    let answer!: (response: Response) => void;
    const fetch = serve({ [`PATCH /api/parents/${afi.id}`]: () => new Promise<Response>((resolve) => (answer = resolve)) });
    renderPage();
    await rowOf(/HOUNGBO Afi/);
    await chooseSmartphone('HOUNGBO Afi', 'Inconnu');
    const select = screen.getByRole('combobox', { name: 'Smartphone de HOUNGBO Afi' });
    await waitFor(() => expect(select).toBeDisabled());
    expect(select).toHaveTextContent('Inconnu');
    expect(fetch.callsTo(`PATCH /api/parents/${afi.id}`).map((c) => c.body)).toEqual([{ hasSmartphone: null }]);
    const reads = listCalls(fetch).length;

    fetch.routes[`GET ${BASE}/parents`] = () =>
      json(200, { items: [{ ...afi, hasSmartphone: null }, marc], view: { totalItems: 42, totalPages: 3 } });
    answer(json(200, { ...afi, hasSmartphone: null }));
    await waitFor(() =>
      expect(recordedToasts).toContainEqual(expect.objectContaining({ kind: 'success', text: 'Information mise a jour' })),
    );
    await waitFor(() => expect(select).toBeEnabled());
    expect(select).toHaveTextContent('Inconnu');
    expect(listCalls(fetch).length).toBeGreaterThan(reads);
    expect(screen.queryByRole('dialog')).not.toBeInTheDocument();
  });

  it.each<[string, Handler, string]>([
    ['the service message', () => json(403, { message: 'Accès refusé à ce parent' }), 'Accès refusé à ce parent'],
    ['the fallback', () => json(400, {}), 'Erreur lors de la mise a jour'],
  ])('a refused change toasts %s and shows the stored value again', async (_case, refusal, text) => {
    serve({ [`PATCH /api/parents/${marc.id}`]: refusal });
    renderPage();
    await rowOf(/DOSSA Marc/);
    await chooseSmartphone('DOSSA Marc', 'Oui');
    await waitFor(() => expect(recordedToasts).toContainEqual(expect.objectContaining({ kind: 'error', text })));
    const select = screen.getByRole('combobox', { name: 'Smartphone de DOSSA Marc' });
    await waitFor(() => expect(select).toBeEnabled());
    expect(select).toHaveTextContent('Inconnu');
  });

  it('offline, queues the change with the queue toast only and marks the row pending', async () => {
    const fetch = serve();
    renderPage();
    await rowOf(/DOSSA Marc/);
    setNetwork(false);
    await chooseSmartphone('DOSSA Marc', 'Non');
    const row = await rowOf(/DOSSA Marc/);
    await within(row).findByText('À synchroniser');
    expect(within(row).getByRole('combobox')).toHaveTextContent('Non');
    const queued = (await queueStore.getAll()).filter((q) => q.endpoint.includes('/api/parents/'));
    expect(queued.map((q) => [q.method, q.endpoint, q.body])).toEqual([
      ['PATCH', `/api/parents/${marc.id}`, { hasSmartphone: false }],
    ]);
    expect(fetch.callsTo(`PATCH /api/parents/${marc.id}`)).toHaveLength(0);
    expect(recordedToasts.map((t) => t.text)).toEqual(['Modification enregistrée hors-ligne']);
  });
});

describe('parent details', () => {
  async function openDetails(name: RegExp) {
    await userEvent.click(await rowOf(name));
    return screen.findByRole('dialog');
  }

  it('shows the lines, hides an address of the service own domain, and links a child', async () => {
    const fetch = serve({
      [`POST ${BASE}/parents/${afi.id}/students`]: (req: FakeRequest) =>
        (req.body as { studentNumber: string }).studentNumber === '2400000042'
          ? json(200, {
              message: 'Élève rattaché',
              students: [...afi.students, { id: 's-ruth', lastname: 'AGOSSOU', firstname: 'Ruth' }],
            })
          : json(404, { message: 'Aucun élève avec ce numéro' }),
    });
    renderPage();
    const dialog = await openDetails(/HOUNGBO Afi/);
    expect(within(dialog).getByRole('heading', { name: 'HOUNGBO Afi' })).toBeInTheDocument();
    expect(within(dialog).getByText("Détails du parent d'élève.")).toBeInTheDocument();
    expect(within(dialog).getByText('Mère')).toBeInTheDocument();
    expect(within(dialog).getByText('1 enfant')).toBeInTheDocument();
    const line = (label: string) => within(dialog).getByText(label).nextElementSibling;
    expect(line('Numéro NPI')).toHaveTextContent('1234567890');
    expect(line('Email')).toHaveTextContent(/^-$/);
    expect(line('Téléphone')).toHaveTextContent('22997000001');
    expect(line('Smartphone')).toHaveTextContent('Oui');
    expect(line('Ajouté le')).toHaveTextContent('14 septembre 2026');
    expect(within(dialog).getByText('Enfants (1)')).toBeInTheDocument();

    const field = within(dialog).getByRole('textbox', { name: 'N° matricule ou Educmaster' });
    await userEvent.click(within(dialog).getByRole('button', { name: 'Rattacher' }));
    expect(within(dialog).getByRole('alert')).toHaveTextContent('Saisissez un numéro matricule ou Educmaster.');
    await userEvent.type(field, '999');
    expect(within(dialog).queryByRole('alert')).not.toBeInTheDocument();
    await userEvent.keyboard('{Enter}');
    await waitFor(() => expect(within(dialog).getByRole('alert')).toHaveTextContent('Aucun élève avec ce numéro'));

    await userEvent.clear(field);
    await userEvent.type(field, ' 2400000042 {Enter}');
    await within(dialog).findByText('Enfants (2)');
    expect(within(dialog).getByText('AGOSSOU Ruth')).toBeInTheDocument();
    expect(within(dialog).getByText('2 enfants')).toBeInTheDocument();
    expect(field).toHaveValue('');
    expect(fetch.callsTo(`POST ${BASE}/parents/${afi.id}/students`).map((c) => c.body)).toEqual([
      { studentNumber: '999' },
      { studentNumber: '2400000042' },
    ]);
    expect(recordedToasts).toContainEqual(expect.objectContaining({ kind: 'success', text: 'Élève rattaché' }));
    await waitFor(() => expect(listCalls(fetch).length).toBeGreaterThan(1));
  });

  it('a parent without details: dashes, no date line, no child; a refusal without message uses the fallback', async () => {
    serve({ [`POST ${BASE}/parents/${marc.id}/students`]: () => json(409, {}) });
    renderPage();
    const dialog = await openDetails(/DOSSA Marc/);
    const line = (label: string) => within(dialog).getByText(label).nextElementSibling;
    expect(['Numéro NPI', 'Email', 'Téléphone'].map((label) => line(label)?.textContent)).toEqual(['-', '-', '-']);
    expect(line('Smartphone')).toHaveTextContent('Inconnu');
    expect(within(dialog).queryByText('Ajouté le')).not.toBeInTheDocument();
    expect(within(dialog).getByText('0 enfant')).toBeInTheDocument();
    expect(within(dialog).getByText('Aucun enfant lié.')).toBeInTheDocument();
    await userEvent.type(within(dialog).getByRole('textbox', { name: 'N° matricule ou Educmaster' }), '2400000042{Enter}');
    await waitFor(() => expect(within(dialog).getByRole('alert')).toHaveTextContent("Impossible de rattacher l'élève."));
  });

  it('offline, a queued link keeps the children shown', async () => {
    const fetch = serve();
    renderPage();
    const dialog = await openDetails(/HOUNGBO Afi/);
    setNetwork(false);
    await userEvent.type(within(dialog).getByRole('textbox', { name: 'N° matricule ou Educmaster' }), '2400000042{Enter}');
    await waitFor(() => expect(recordedToasts.map((t) => t.text)).toEqual(['Modification enregistrée hors-ligne']));
    expect(within(dialog).getByText('Enfants (1)')).toBeInTheDocument();
    expect(within(dialog).getByText('HOUNGBO Koffi')).toBeInTheDocument();
    expect(fetch.callsTo(`POST ${BASE}/parents/${afi.id}/students`)).toHaveLength(0);
  });
});

describe('new parent', () => {
  async function openForm() {
    await table();
    await userEvent.click(screen.getByRole('button', { name: 'Nouveau parent' }));
    return screen.findByRole('dialog', { name: 'Nouveau parent' });
  }
  const numberField = (dialog: HTMLElement) =>
    within(dialog).getByRole('textbox', { name: /Numéro matricule ou Educmaster de l'élève/ });
  const saveButton = (dialog: HTMLElement) => within(dialog).getByRole('button', { name: 'Enregistrer le parent' });

  async function fillParent(dialog: HTMLElement) {
    await userEvent.type(within(dialog).getByRole('textbox', { name: /Numéro NPI/ }), '0987654321');
    await userEvent.type(within(dialog).getByRole('textbox', { name: /Nom du parent/ }), ' AGOSSOU ');
    await userEvent.type(within(dialog).getByRole('textbox', { name: /Prénom du parent/ }), 'Reine');
    await userEvent.type(within(dialog).getByRole('textbox', { name: /Téléphone du parent/ }), '22996000000');
    within(dialog)
      .getByRole('combobox', { name: /smartphone/ })
      .focus();
    await userEvent.keyboard('{Enter}');
    await userEvent.click(await screen.findByRole('option', { name: 'Oui' }));
  }

  it('searches the pupil, then sends the parent with the number searched', async () => {
    const fetch = serve({
      [`GET ${BASE}/students/search`]: (req: FakeRequest) =>
        new URL(req.url).searchParams.get('q') === '2400000042'
          ? json(
              200,
              found([
                { lastname: 'AGOSSOU', firstname: 'Marc' },
                { lastname: 'AGOSSOU', firstname: 'Léa' },
              ]),
            )
          : json(200, { found: false }),
      [`POST ${BASE}/parents`]: () => json(201, { id: 'p-new', message: 'Le parent a été lié à AGOSSOU Ruth.' }),
    });
    renderPage();
    const dialog = await openForm();
    expect(saveButton(dialog)).toBeDisabled();
    expect(within(dialog).getByRole('textbox', { name: /Numéro NPI/ })).toBeDisabled();

    await userEvent.click(within(dialog).getByRole('button', { name: 'Rechercher' }));
    expect(within(dialog).getByText('Le numéro matricule ou Educmaster est requis')).toBeInTheDocument();

    await userEvent.type(numberField(dialog), '777{Enter}');
    await within(dialog).findByText('Aucun élève trouvé avec ce numéro dans cette école.');
    expect(saveButton(dialog)).toBeDisabled();

    await userEvent.clear(numberField(dialog));
    await userEvent.type(numberField(dialog), ' 2400000042 ');
    await userEvent.click(within(dialog).getByRole('button', { name: 'Rechercher' }));
    await within(dialog).findByText('AGOSSOU Ruth - 2400000042');
    // A pupil with two parents still takes a third.
    expect(
      within(dialog).getByText("Déjà lié à AGOSSOU Marc, AGOSSOU Léa. Le nouveau parent s'ajoutera à l'élève."),
    ).toBeInTheDocument();
    expect(saveButton(dialog)).toBeEnabled();

    await userEvent.click(saveButton(dialog));
    expect(within(dialog).getByText('Le NPI doit contenir exactement 10 chiffres')).toBeInTheDocument();
    expect(within(dialog).getByText('Veuillez indiquer si le parent possède un smartphone')).toBeInTheDocument();
    expect(fetch.callsTo(`POST ${BASE}/parents`)).toHaveLength(0);

    await fillParent(dialog);
    await userEvent.type(within(dialog).getByRole('textbox', { name: 'Email' }), 'reine@');
    await userEvent.click(saveButton(dialog));
    expect(within(dialog).getByText('Email invalide')).toBeInTheDocument();
    await userEvent.clear(within(dialog).getByRole('textbox', { name: 'Email' }));

    const reads = listCalls(fetch).length;
    await userEvent.click(saveButton(dialog));
    await waitFor(() => expect(screen.queryByRole('dialog')).not.toBeInTheDocument());
    expect(fetch.callsTo(`POST ${BASE}/parents`).map((c) => c.body)).toStrictEqual([
      {
        studentNumber: '2400000042',
        npiNumber: '0987654321',
        parentFirstname: 'Reine',
        parentLastname: 'AGOSSOU',
        parentPhone: '22996000000',
        parentHasSmartphone: true,
      },
    ]);
    expect(recordedToasts).toContainEqual({
      kind: 'success',
      text: 'Parent enregistré',
      options: { description: 'Le parent a été lié à AGOSSOU Ruth.' },
    });
    await waitFor(() => expect(listCalls(fetch).length).toBeGreaterThan(reads));
  });

  it('editing the number after a search drops the pupil found, and a late answer is ignored', async () => {
    let answer!: (response: Response) => void;
    serve({ [`GET ${BASE}/students/search`]: () => new Promise<Response>((resolve) => (answer = resolve)) });
    renderPage();
    const dialog = await openForm();
    await userEvent.type(numberField(dialog), '2400000042{Enter}');
    answer(json(200, found()));
    await within(dialog).findByText('AGOSSOU Ruth - 2400000042');

    await userEvent.type(numberField(dialog), '9');
    expect(within(dialog).queryByText('AGOSSOU Ruth - 2400000042')).not.toBeInTheDocument();
    expect(saveButton(dialog)).toBeDisabled();
    expect(within(dialog).getByRole('textbox', { name: /Numéro NPI/ })).toBeDisabled();

    // A search under way when the number changes never shows its pupil.
    await userEvent.keyboard('{Enter}');
    await userEvent.type(numberField(dialog), '9');
    answer(json(200, found()));
    await new Promise((resolve) => setTimeout(resolve, 50));
    expect(within(dialog).queryByText(/AGOSSOU Ruth/)).not.toBeInTheDocument();
    expect(saveButton(dialog)).toBeDisabled();
  });

  it.each<[string, Handler, string]>([
    ['its message', () => json(409, { message: 'Ce parent est déjà lié à cet élève.' }), 'Ce parent est déjà lié à cet élève.'],
    ['the fallback', () => json(422, {}), 'Erreur lors de la création du parent'],
  ])('a refused creation keeps the dialog open with %s', async (_case, refusal, text) => {
    serve({ [`GET ${BASE}/students/search`]: () => json(200, found()), [`POST ${BASE}/parents`]: refusal });
    renderPage();
    const dialog = await openForm();
    await userEvent.type(numberField(dialog), '2400000042{Enter}');
    await within(dialog).findByText('AGOSSOU Ruth - 2400000042');
    await fillParent(dialog);
    await userEvent.click(saveButton(dialog));
    await waitFor(() => expect(within(dialog).getByRole('alert')).toHaveTextContent(text));
    expect(screen.getByRole('dialog', { name: 'Nouveau parent' })).toBeInTheDocument();
  });

  it.each<[string, Handler, string]>([
    ['its message', () => json(403, { message: 'Accès refusé' }), 'Accès refusé'],
    ['the fallback', () => json(400, {}), 'Erreur lors de la recherche.'],
  ])('a failed search shows %s', async (_case, refusal, text) => {
    serve({ [`GET ${BASE}/students/search`]: refusal });
    renderPage();
    const dialog = await openForm();
    await userEvent.type(numberField(dialog), '2400000042{Enter}');
    await waitFor(() => expect(within(dialog).getByRole('alert')).toHaveTextContent(text));
    expect(saveButton(dialog)).toBeDisabled();
  });

  it('offline, a queued creation closes with the queue toast only', async () => {
    const fetch = serve({ [`GET ${BASE}/students/search`]: () => json(200, found()) });
    renderPage();
    const dialog = await openForm();
    await userEvent.type(numberField(dialog), '2400000042{Enter}');
    await within(dialog).findByText('AGOSSOU Ruth - 2400000042');
    await fillParent(dialog);
    setNetwork(false);
    await userEvent.click(saveButton(dialog));
    await waitFor(() => expect(screen.queryByRole('dialog')).not.toBeInTheDocument());
    expect(recordedToasts.map((t) => t.text)).toEqual(['Modification enregistrée hors-ligne']);
    const queued = (await queueStore.getAll()).filter((q) => q.endpoint === `${BASE}/parents`);
    expect(queued.map((q) => (q.body as { studentNumber: string }).studentNumber)).toEqual(['2400000042']);
    expect(fetch.callsTo(`POST ${BASE}/parents`)).toHaveLength(0);
  });
});
