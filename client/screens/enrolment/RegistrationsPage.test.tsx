import { beforeEach, describe, expect, it, vi } from 'vitest';
import { configure, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { QueryClientProvider } from '@tanstack/react-query';
import { MemoryRouter, Route, Routes } from 'react-router';
import { installFetch, json, setNetwork, type Handler } from '@/test/fakes';
import { recordedToasts } from '@/test/toasts';
import { setUpScreenTests } from '@/test/screen-setup';
import { queueStore } from '@/core/offline-queue';
import { queryClient } from '@/core/query-cache';
import type { Classroom } from '@/services/classrooms.service';
import type { Registration } from '@/services/registrations.service';
import RegistrationsPage from './RegistrationsPage';

vi.mock('sonner', () => import('@/test/toasts'));
configure({ asyncUtilTimeout: 10000 });
// Dialogs with several selects are slow to drive in jsdom on a busy machine.
vi.setConfig({ testTimeout: 45000 });

const SCHOOL = 'school-1';
const YEARS = [
  { id: 'y-old', startYear: 2024, endYear: 2025 },
  { id: 'y-now', startYear: 2025, endYear: 2026, inProgress: true },
];
const student = (id: string, fullname: string) => ({ id, fullname, idNumber: null, educmasterNumber: null });
const paid: Registration = {
  id: 'r-paid',
  student: student('s1', 'ADJOVI Koffi'),
  classroom: { id: 'c-6a', fullName: '6e A' },
  fees: 150000,
  totalPaid: 150000,
  remaining: 0,
  progress: 100,
  status: 'active',
  hasCustomSchedule: false,
};
const late: Registration = {
  id: 'r-late',
  student: student('s2', 'BIO Awa'),
  classroom: { id: 'c-6a', fullName: '6e A' },
  fees: 150000,
  totalPaid: 0,
  remaining: 150000,
  progress: null,
  status: 'transferred',
  hasCustomSchedule: true,
};
const CLASSES: Classroom[] = [
  { id: 'c-6a', name: '6e A', fullName: '6e A', level: '6e', levelLabel: 'Sixième', series: null, section: 'A' },
  { id: 'c-tle', name: 'Tle D', fullName: 'Tle  D', level: 'Tle', levelLabel: 'Terminale', series: 'D', section: null },
];

function serve(routes: Record<string, Handler> = {}, { classes = CLASSES, totalPages = 1 } = {}) {
  return installFetch({
    'GET /api/dashboard/director': () =>
      json(200, {
        hasAccess: true,
        school: { id: SCHOOL, name: 'École Démo' },
        availableSchools: [{ id: SCHOOL, name: 'École Démo' }],
      }),
    'GET /api/academic-years': () => json(200, { items: YEARS }),
    [`GET /api/schools/${SCHOOL}/classrooms`]: () =>
      json(200, { items: classes, view: { totalItems: classes.length, totalPages: 1 } }),
    [`GET /api/schools/${SCHOOL}/registrations`]: () =>
      json(200, {
        items: [paid, late],
        statusCounts: { total: 12, active: 9, transferred: 3 },
        view: { totalItems: 2, totalPages },
      }),
    ...routes,
  });
}

const listQueries = (fetch: ReturnType<typeof installFetch>) =>
  fetch
    .callsTo(`GET /api/schools/${SCHOOL}/registrations`)
    .map((c) => Object.fromEntries(new URL(c.url, 'http://x').searchParams));

function renderPage() {
  queryClient.clear();
  return render(
    <QueryClientProvider client={queryClient}>
      <MemoryRouter initialEntries={['/inscriptions']}>
        <Routes>
          <Route path="/inscriptions" element={<RegistrationsPage />} />
          <Route path="/inscriptions/:id" element={<p>Détail de l'inscription</p>} />
        </Routes>
      </MemoryRouter>
    </QueryClientProvider>,
  );
}

async function choose(trigger: HTMLElement, option: string) {
  await userEvent.click(trigger);
  await userEvent.click(await screen.findByRole('option', { name: option }));
}

/** Types a whole value at once (the form reads every change the same way). */
const fill = (input: HTMLElement, value: string) => fireEvent.change(input, { target: { value } });

/** A text field of the dialog by its label (the required mark is hidden from its name). */
const field = (dialog: HTMLElement, label: string) => within(dialog).getByRole('textbox', { name: label });

setUpScreenTests({ schoolId: SCHOOL });

let saved: { href: string; download: string }[];
beforeEach(() => {
  saved = [];
  URL.createObjectURL = vi.fn(() => 'blob:report');
  URL.revokeObjectURL = vi.fn();
  vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (this: HTMLAnchorElement) {
    if (this.download) saved.push({ href: this.href, download: this.download });
  });
});

describe('registration list', () => {
  it('lists the year in progress with its counters, badges, amounts and progress', async () => {
    const fetch = serve();
    renderPage();
    const table = await screen.findByRole('table', { name: 'Inscriptions' });
    const paidRow = await within(table).findByRole('row', { name: /ADJOVI Koffi/ });
    expect(
      within(paidRow)
        .getAllByRole('cell')
        .map((c) => c.textContent),
    ).toEqual(['ADJOVI Koffi', '6e A', '150\u202f000', '150\u202f000', '0', '100%', 'Active', '']);
    const lateRow = within(table).getByRole('row', { name: /BIO Awa/ });
    const lateCells = within(lateRow).getAllByRole('cell');
    expect(within(lateCells[0]).getByText('Moratoire')).toHaveAttribute('title', 'Échéancier personnalisé (moratoire)');
    expect(lateCells[4].textContent).toBe('150\u202f000');
    expect(lateCells[4].firstElementChild).toHaveClass('text-amber-700');
    expect(within(paidRow).getAllByRole('cell')[4].firstElementChild).toHaveClass('text-green-700');
    // No progress: "-" and an empty bar.
    expect(lateCells[5]).toHaveTextContent('-');
    expect(within(lateCells[5]).getByRole('progressbar')).toHaveAttribute('aria-valuenow', '0');
    expect(lateCells[6]).toHaveTextContent('Transferee');

    // Counters, 0 for the one the service left out.
    for (const [label, value] of [
      ['Total', '12'],
      ['Actives', '9'],
      ['Annulees', '0'],
      ['Transferees', '3'],
    ])
      expect(screen.getByText(label, { selector: 'p' }).nextElementSibling).toHaveTextContent(value);

    expect(listQueries(fetch)).toEqual([{ yearId: 'y-now', page: '1', limit: '20' }]);
    // A single page: no pager.
    expect(screen.queryByRole('navigation', { name: 'Pagination' })).not.toBeInTheDocument();
  });

  it('returns to page 1 on a new tab or search, and sends the status only for a tab other than "Toutes"', async () => {
    const fetch = serve({}, { totalPages: 3 });
    renderPage();
    await screen.findByRole('row', { name: /ADJOVI Koffi/ });
    const pager = screen.getByRole('navigation', { name: 'Pagination' });
    expect(within(pager).getByRole('button', { name: /Precedent/ })).toBeDisabled();
    await userEvent.click(within(pager).getByRole('button', { name: /Suivant/ }));
    await waitFor(() => expect(within(pager).getByText('Page 2 / 3')).toBeInTheDocument());

    await userEvent.click(screen.getByRole('tab', { name: 'Actives' }));
    await waitFor(() => expect(listQueries(fetch).at(-1)).toEqual({ yearId: 'y-now', status: 'active', page: '1', limit: '20' }));
    await userEvent.click(screen.getByRole('button', { name: /Suivant/ }));
    await waitFor(() => expect(listQueries(fetch).at(-1)).toMatchObject({ status: 'active', page: '2' }));

    await userEvent.type(screen.getByPlaceholderText('Rechercher un eleve...'), 'Bio');
    await waitFor(() =>
      expect(listQueries(fetch).at(-1)).toEqual({ yearId: 'y-now', status: 'active', search: 'Bio', page: '1', limit: '20' }),
    );

    await userEvent.click(screen.getByRole('tab', { name: 'Toutes' }));
    await waitFor(() => expect(listQueries(fetch).at(-1)).toEqual({ yearId: 'y-now', search: 'Bio', page: '1', limit: '20' }));
  });

  it('reads the list of another year, and again on refresh', async () => {
    const fetch = serve();
    renderPage();
    await screen.findByRole('row', { name: /ADJOVI Koffi/ });
    await choose(screen.getByRole('combobox', { name: 'Année académique' }), '2024-2025');
    await waitFor(() => expect(listQueries(fetch).at(-1)).toMatchObject({ yearId: 'y-old' }));
    const before = listQueries(fetch).length;
    await userEvent.click(screen.getByRole('button', { name: 'Actualiser' }));
    await waitFor(() => expect(listQueries(fetch)).toHaveLength(before + 1));
  });

  it('shows the empty text when the list cannot be read, and opens a registration from its eye button', async () => {
    serve({ [`GET /api/schools/${SCHOOL}/registrations`]: () => json(500, { message: 'Panne' }) });
    renderPage();
    expect(await screen.findByText('Aucune inscription trouvee.')).toBeInTheDocument();

    serve();
    await userEvent.click(screen.getByRole('button', { name: 'Actualiser' }));
    await userEvent.click(await screen.findAllByRole('link', { name: 'Voir le detail' }).then((links) => links[0]));
    expect(await screen.findByText("Détail de l'inscription")).toBeInTheDocument();
  });
});

describe('new registration', () => {
  async function openDialog() {
    await userEvent.click(await screen.findByRole('button', { name: 'Nouvelle inscription' }));
    const dialog = await screen.findByRole('dialog', { name: 'Nouvelle inscription' });
    await waitFor(() => expect(within(dialog).getByRole('combobox', { name: 'Classe' })).toBeEnabled());
    return dialog;
  }

  async function fillPupil(dialog: HTMLElement) {
    await choose(within(dialog).getByRole('combobox', { name: 'Classe' }), '6e A');
    fill(field(dialog, 'Nom'), 'Adjovi');
    fill(field(dialog, 'Prénom'), 'Koffi');
    fill(within(dialog).getByLabelText(/^Date de naissance/), '2014-03-02');
    fill(field(dialog, 'Lieu de naissance'), 'Cotonou, Bénin');
  }

  it('checks the fields on submit and sends nothing while one is wrong', async () => {
    const fetch = serve();
    renderPage();
    const dialog = await openDialog();
    await userEvent.click(within(dialog).getByLabelText('Ajouter les informations du parent'));
    fill(field(dialog, 'Numéro NPI'), '123456789');
    await userEvent.click(within(dialog).getByRole('button', { name: "Inscrire l'élève" }));
    for (const message of [
      'Veuillez sélectionner une classe',
      'Le nom doit contenir au moins 2 caractères',
      'Le prénom doit contenir au moins 2 caractères',
      'La date de naissance est requise',
      'Le lieu de naissance est requis',
      'Le NPI doit contenir exactement 10 chiffres',
      'Le nom du parent est requis',
      'Veuillez indiquer si le parent possède un smartphone',
    ])
      expect(within(dialog).getByText(message)).toBeInTheDocument();
    expect(field(dialog, 'Numéro NPI')).toHaveAttribute('maxLength', '10');

    // Unticking lifts the parent checks.
    await userEvent.click(within(dialog).getByLabelText('Ajouter les informations du parent'));
    expect(within(dialog).queryByText('Le NPI doit contenir exactement 10 chiffres')).not.toBeInTheDocument();
    expect(fetch.callsTo(`POST /api/schools/${SCHOOL}/registrations`)).toHaveLength(0);
  });

  it('registers a pupil with a parent, says so, closes and reads the list again', async () => {
    const fetch = serve({ [`POST /api/schools/${SCHOOL}/registrations`]: () => json(201, { id: 'r-new' }) });
    renderPage();
    await screen.findByRole('row', { name: /ADJOVI Koffi/ });
    const reads = listQueries(fetch).length;
    const dialog = await openDialog();
    await fillPupil(dialog);
    await userEvent.click(within(dialog).getByLabelText('Ajouter les informations du parent'));
    fill(field(dialog, 'Numéro NPI'), '1234567890');
    fill(field(dialog, 'Nom du parent'), 'Adjovi');
    fill(field(dialog, 'Prénom du parent'), 'Rosine');
    fill(field(dialog, 'Téléphone du parent'), '22997000000');
    await choose(within(dialog).getByRole('combobox', { name: 'Le parent possède-t-il un smartphone ?' }), 'Oui');
    await userEvent.click(within(dialog).getByRole('button', { name: "Inscrire l'élève" }));

    await waitFor(() => expect(screen.queryByRole('dialog')).not.toBeInTheDocument());
    expect(fetch.callsTo(`POST /api/schools/${SCHOOL}/registrations`).map((c) => c.body)).toEqual([
      {
        yearId: 'y-now',
        classroomId: 'c-6a',
        firstname: 'Koffi',
        lastname: 'Adjovi',
        birthAt: '2014-03-02',
        birthIn: 'Cotonou, Bénin',
        npiNumber: '1234567890',
        parentFirstname: 'Rosine',
        parentLastname: 'Adjovi',
        parentPhone: '22997000000',
        parentHasSmartphone: true,
      },
    ]);
    expect(recordedToasts).toContainEqual(
      expect.objectContaining({
        kind: 'success',
        text: 'Inscription créée',
        options: { description: "L'élève a été inscrit avec succès." },
      }),
    );
    await waitFor(() => expect(listQueries(fetch).length).toBeGreaterThan(reads));

    // Opened again, the form is empty.
    const again = await openDialog();
    expect(field(again, 'Nom')).toHaveValue('');
  });

  it('keeps the dialog open with the service refusal in a red alert', async () => {
    serve({
      [`POST /api/schools/${SCHOOL}/registrations`]: () => json(409, { message: 'Cet élève est déjà inscrit pour cette année.' }),
    });
    renderPage();
    const dialog = await openDialog();
    await fillPupil(dialog);
    await userEvent.click(within(dialog).getByRole('button', { name: "Inscrire l'élève" }));
    expect(await within(dialog).findByRole('alert')).toHaveTextContent('Cet élève est déjà inscrit pour cette année.');
    expect(recordedToasts.filter((t) => t.kind === 'success')).toEqual([]);
  });

  it('offline, queues the registration, closes with the queue toast only', async () => {
    const fetch = serve();
    renderPage();
    const dialog = await openDialog();
    await fillPupil(dialog);
    setNetwork(false);
    await userEvent.click(within(dialog).getByRole('button', { name: "Inscrire l'élève" }));
    await waitFor(() => expect(screen.queryByRole('dialog')).not.toBeInTheDocument());
    expect(recordedToasts.map((t) => t.text)).toEqual(['Modification enregistrée hors-ligne']);
    const queued = await queueStore.getAll();
    expect(queued.map((q) => [q.method, new URL(q.endpoint, 'http://x').pathname])).toEqual([
      ['POST', `/api/schools/${SCHOOL}/registrations`],
    ]);
    expect(fetch.callsTo(`POST /api/schools/${SCHOOL}/registrations`)).toHaveLength(0);
  });
});

describe('payment-state export', () => {
  async function openExport() {
    await userEvent.click(await screen.findByRole('button', { name: 'Exporter' }));
    return screen.findByRole('dialog', { name: "Exporter l'état de paiement" });
  }

  it('exports the chosen class of a level for the year and closes', async () => {
    const fetch = serve({
      [`GET /api/schools/${SCHOOL}/registrations/payment-report`]: () =>
        new Response('%PDF', { status: 200, headers: { 'Content-Type': 'application/pdf' } }),
    });
    renderPage();
    await screen.findByRole('row', { name: /ADJOVI Koffi/ });
    const dialog = await openExport();
    const classSelect = within(dialog).getByRole('combobox', { name: 'Classe' });
    const exportButton = within(dialog).getByRole('button', { name: 'Exporter en PDF' });
    expect(classSelect).toBeDisabled();
    expect(exportButton).toBeDisabled();
    await waitFor(() => expect(within(dialog).getByRole('combobox', { name: 'Niveau' })).toBeEnabled());
    await choose(within(dialog).getByRole('combobox', { name: 'Niveau' }), 'Terminale');
    await choose(classSelect, 'Tle D');
    await userEvent.click(exportButton);

    await waitFor(() => expect(screen.queryByRole('dialog')).not.toBeInTheDocument());
    const call = fetch.callsTo(`GET /api/schools/${SCHOOL}/registrations/payment-report`)[0];
    expect(Object.fromEntries(new URL(call.url, 'http://x').searchParams)).toEqual({ classroomId: 'c-tle', yearId: 'y-now' });
    expect(call.headers.accept).toBe('application/pdf');
    expect(saved).toEqual([{ href: 'blob:report', download: 'etat-paiement-tle-d.pdf' }]);
    expect(recordedToasts).toContainEqual(expect.objectContaining({ kind: 'success', text: 'État de paiement exporté' }));
  });

  it('stays open with an error toast when the report fails', async () => {
    serve({ [`GET /api/schools/${SCHOOL}/registrations/payment-report`]: () => json(404, {}) });
    renderPage();
    const dialog = await openExport();
    await waitFor(() => expect(within(dialog).getByRole('combobox', { name: 'Niveau' })).toBeEnabled());
    await choose(within(dialog).getByRole('combobox', { name: 'Niveau' }), 'Sixième');
    await choose(within(dialog).getByRole('combobox', { name: 'Classe' }), '6e A');
    await userEvent.click(within(dialog).getByRole('button', { name: 'Exporter en PDF' }));
    // The service sent no message: the screen's own text.
    await waitFor(() =>
      expect(recordedToasts).toContainEqual(expect.objectContaining({ kind: 'error', text: "Impossible de générer l'export." })),
    );
    expect(screen.getByRole('dialog', { name: "Exporter l'état de paiement" })).toBeInTheDocument();
    expect(saved).toEqual([]);
  });

  it('says so when the school has no class', async () => {
    serve({}, { classes: [] });
    renderPage();
    const dialog = await openExport();
    expect(await within(dialog).findByText('Aucune classe disponible')).toBeInTheDocument();
    expect(within(dialog).queryByRole('button', { name: 'Exporter en PDF' })).not.toBeInTheDocument();
    await userEvent.click(within(dialog).getAllByRole('button', { name: 'Fermer' }).at(-1)!);
    await waitFor(() => expect(screen.queryByRole('dialog')).not.toBeInTheDocument());
  });
});
