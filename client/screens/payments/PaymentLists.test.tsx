// The school's payments, the cashier's desk and the picker that leads to the payment dialog.
import { describe, expect, it, vi } from 'vitest';
import { configure, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { QueryClientProvider } from '@tanstack/react-query';
import { MemoryRouter } from 'react-router';
import type { ReactElement } from 'react';
import { installFetch, json, setNetwork, type FakeRequest } from '@/test/fakes';
import { recordedToasts } from '@/test/toasts';
import { setUpScreenTests } from '@/test/screen-setup';
import { queryClient } from '@/core/query-cache';
import type { Payment } from '@/services/payments.service';
import PaymentsPage from './PaymentsPage';
import CashierPaymentsPage from './CashierPaymentsPage';
import PaymentsHubPage from './PaymentsHubPage';

vi.mock('sonner', () => import('@/test/toasts'));
configure({ asyncUtilTimeout: 5000 });
vi.setConfig({ testTimeout: 30000 });

const SCHOOL = 'school-1';
const S = `/api/schools/${SCHOOL}`;
const YEARS = [
  { id: 'y-old', startYear: 2024, endYear: 2025, inProgress: false },
  { id: 'y-now', startYear: 2025, endYear: 2026, inProgress: true },
];
const plain = (text: string | null | undefined) => text?.replace(/[\u202f\u00a0]/g, ' ');
const params = (req: FakeRequest) => Object.fromEntries(new URL(req.url, 'http://x').searchParams);

const payment = (n: number, status: string, amount: number): Payment => ({
  id: `p-${n}`,
  reference: `PAY-2025-00000${n}`,
  amount,
  methodLabel: 'Espèces',
  status,
  statusLabel: status,
  paidAt: null,
  createdAt: '2026-01-10T09:30:00',
  payer: null,
  student: { fullname: `ELEVE ${n}` },
  classroom: { fullName: '6e A' },
});

// Two pages of payments: the counters of a page must follow the page.
const PAGES: Record<string, Payment[]> = {
  '1': [payment(1, 'completed', 10000), payment(2, 'pending', 5000), payment(3, 'completed', 2500)],
  '2': [payment(4, 'completed', 70000)],
};

const pick = {
  id: 'reg-9',
  student: {
    id: 's-9',
    fullname: 'KOFFI Ama',
    lastname: 'KOFFI',
    firstname: 'Ama',
    idNumber: '2500000009',
    educmasterNumber: 'EM-9',
  },
  classroom: { id: 'c-1', fullName: '6e A' },
  remaining: 30000,
};
const settled = {
  ...pick,
  id: 'reg-8',
  student: { ...pick.student, fullname: 'SOSSA Eli', educmasterNumber: null },
  remaining: 0,
};

function serve(routes: Record<string, (req: FakeRequest) => Response | Promise<Response>> = {}) {
  return installFetch({
    'GET /api/dashboard/director': () =>
      json(200, {
        hasAccess: true,
        school: { id: SCHOOL, name: 'École Démo' },
        availableSchools: [{ id: SCHOOL, name: 'École Démo' }],
      }),
    'GET /api/academic-years': () => json(200, { items: YEARS }),
    [`GET ${S}/payments`]: (req) => {
      const page = params(req).page ?? '1';
      return json(200, { items: PAGES[page] ?? [], view: { totalItems: 4, totalPages: 2, currentPage: Number(page) } });
    },
    [`GET ${S}/classrooms`]: () =>
      json(200, {
        items: [
          { id: 'c-1', fullName: '6e A', level: '6e', levelLabel: 'Sixième', series: null, section: 'A' },
          { id: 'c-2', fullName: 'CM2', level: 'CM2', levelLabel: 'CM2', series: null, section: null },
        ],
      }),
    [`GET ${S}/registrations`]: () => json(200, { items: [pick, settled], view: { totalItems: 2, totalPages: 1 } }),
    'GET /api/registrations/reg-9/payment-summary': () =>
      json(200, {
        registration: pick,
        summary: { totalFee: 30000, totalPaid: 0, remaining: 30000, progress: 0, isFullyPaid: false, payments: [] },
      }),
    [`GET ${S}/payment-methods`]: () => json(200, { methods: [{ method: 'cash', label: 'Espèces' }] }),
    'POST /api/registrations/reg-9/payments': (req) =>
      json(201, {
        payment: payment(9, 'completed', (req.body as { amount: number }).amount),
        summary: { totalFee: 30000, totalPaid: 30000, remaining: 0, progress: 100, isFullyPaid: true, payments: [] },
      }),
    ...routes,
  });
}

function renderScreen(element: ReactElement) {
  queryClient.clear();
  return render(
    <QueryClientProvider client={queryClient}>
      <MemoryRouter>{element}</MemoryRouter>
    </QueryClientProvider>,
  );
}

async function choose(trigger: HTMLElement, option: string) {
  trigger.focus();
  await userEvent.keyboard('{Enter}');
  await userEvent.click(await screen.findByRole('option', { name: option }));
}

const counter = (label: string) => plain(screen.getByText(label, { selector: 'p' }).parentElement?.textContent);

setUpScreenTests({ schoolId: SCHOOL });

describe('school payments', () => {
  it('counts the page shown, while the total stays', async () => {
    serve();
    renderScreen(<PaymentsPage />);
    await screen.findByRole('row', { name: /PAY-2025-000001/ });
    expect(counter('Total paiements')).toBe('Total paiements4');
    expect(counter('Complétés')).toBe('Complétés2');
    expect(counter('En attente')).toBe('En attente1');
    expect(counter('Montant total')).toBe('Montant total12 500 FCFA');
    expect(screen.getByText('Page 1 sur 2 (4 résultats)')).toBeInTheDocument();

    await userEvent.click(screen.getByRole('button', { name: /Suivant/ }));
    await screen.findByRole('row', { name: /PAY-2025-000004/ });
    expect(counter('Total paiements')).toBe('Total paiements4');
    expect(counter('Complétés')).toBe('Complétés1');
    expect(counter('En attente')).toBe('En attente0');
    expect(counter('Montant total')).toBe('Montant total70 000 FCFA');
  });

  it('sends the filters that are set, each change back on page 1', async () => {
    const fetch = serve();
    renderScreen(<PaymentsPage />);
    await screen.findByRole('row', { name: /PAY-2025-000001/ });
    expect(params(fetch.callsTo(`GET ${S}/payments`)[0])).toEqual({ yearId: 'y-now', page: '1', limit: '20' });

    await userEvent.click(screen.getByRole('button', { name: /Suivant/ }));
    await screen.findByRole('row', { name: /PAY-2025-000004/ });
    await userEvent.click(screen.getByRole('button', { name: 'Complétés' }));
    await waitFor(() =>
      expect(params(fetch.callsTo(`GET ${S}/payments`).at(-1)!)).toMatchObject({ status: 'completed', page: '1' }),
    );
    await choose(screen.getByRole('combobox', { name: 'Méthode' }), 'Mobile Money');
    await userEvent.type(screen.getByRole('textbox', { name: 'Rechercher un paiement' }), 'Ama');
    await waitFor(() =>
      expect(params(fetch.callsTo(`GET ${S}/payments`).at(-1)!)).toEqual({
        yearId: 'y-now',
        status: 'completed',
        method: 'momo',
        search: 'Ama',
        page: '1',
        limit: '20',
      }),
    );
    await choose(screen.getByRole('combobox', { name: 'Méthode' }), 'Toutes méthodes');
    await userEvent.click(screen.getByRole('button', { name: 'Tous' }));
    await waitFor(() =>
      expect(params(fetch.callsTo(`GET ${S}/payments`).at(-1)!)).toEqual({
        yearId: 'y-now',
        search: 'Ama',
        page: '1',
        limit: '20',
      }),
    );
  });

  it('shows the access alert alone when the list cannot be read', async () => {
    serve({ [`GET ${S}/payments`]: () => json(403, { message: "Vous n'avez pas le rôle requis." }) });
    renderScreen(<PaymentsPage />);
    const alert = await screen.findByRole('alert');
    expect(alert).toHaveTextContent('Accès refusé');
    expect(alert).toHaveTextContent("Vous n'avez pas le rôle requis.");
    expect(screen.queryByRole('table')).not.toBeInTheDocument();
  });

  it('records a payment through the picker, then reads the list again', async () => {
    const fetch = serve();
    renderScreen(<PaymentsPage />);
    await screen.findByRole('row', { name: /PAY-2025-000001/ });
    await userEvent.click(screen.getByRole('button', { name: 'Enregistrer un paiement' }));
    const picker = await screen.findByRole('dialog', { name: 'Sélectionner un élève' });
    // Nothing is searched before a text or a filter.
    expect(
      within(picker).getByText('Commencez une recherche ou sélectionnez un filtre pour afficher les élèves.'),
    ).toBeInTheDocument();
    expect(fetch.callsTo(`GET ${S}/registrations`)).toHaveLength(0);

    await choose(within(picker).getByRole('combobox', { name: 'Niveau' }), 'Sixième');
    const results = await within(picker).findByRole('list', { name: 'Élèves trouvés' });
    expect(params(fetch.callsTo(`GET ${S}/registrations`).at(-1)!)).toEqual({
      yearId: 'y-now',
      level: '6e',
      status: 'active',
      page: '1',
      limit: '10',
    });
    const koffi = within(results).getByRole('button', { name: /KOFFI Ama/ });
    expect(plain(koffi.textContent)).toContain('6e A · Mat. 2500000009 · EM EM-9');
    expect(plain(koffi.textContent)).toContain('Reste 30 000');
    expect(within(results).getByRole('button', { name: /SOSSA Eli/ })).toHaveTextContent('Soldé');

    const listReads = fetch.callsTo(`GET ${S}/payments`).length;
    await userEvent.click(koffi);
    const dialog = await screen.findByRole('dialog', { name: 'Nouveau paiement' });
    expect(screen.queryByRole('dialog', { name: 'Sélectionner un élève' })).not.toBeInTheDocument();
    expect(await within(dialog).findByText('KOFFI Ama')).toBeInTheDocument();
    await userEvent.click(within(dialog).getByRole('button', { name: /^Solde \(/ }));
    await choose(within(dialog).getByRole('combobox', { name: /Methode de paiement/ }), 'Espèces');
    await userEvent.click(within(dialog).getByRole('button', { name: 'Enregistrer le paiement' }));
    await waitFor(() => expect(screen.queryByRole('dialog')).not.toBeInTheDocument());
    expect(fetch.callsTo('POST /api/registrations/reg-9/payments').map((c) => c.body)).toEqual([
      { amount: 30000, method: 'cash' },
    ]);
    await waitFor(() => expect(fetch.callsTo(`GET ${S}/payments`).length).toBeGreaterThan(listReads));
    expect(recordedToasts.map((t) => t.text)).toContain('Paiement enregistre');
  });

  it('opens the picker afresh each time', async () => {
    serve();
    renderScreen(<PaymentsPage />);
    await screen.findByRole('row', { name: /PAY-2025-000001/ });
    await userEvent.click(screen.getByRole('button', { name: 'Enregistrer un paiement' }));
    let picker = await screen.findByRole('dialog', { name: 'Sélectionner un élève' });
    await userEvent.type(within(picker).getByRole('textbox', { name: 'Rechercher un élève' }), 'Koffi');
    await within(picker).findByRole('list', { name: 'Élèves trouvés' });
    await userEvent.keyboard('{Escape}');
    await waitFor(() => expect(screen.queryByRole('dialog')).not.toBeInTheDocument());
    await userEvent.click(screen.getByRole('button', { name: 'Enregistrer un paiement' }));
    picker = await screen.findByRole('dialog', { name: 'Sélectionner un élève' });
    expect(within(picker).getByRole('textbox', { name: 'Rechercher un élève' })).toHaveValue('');
    expect(within(picker).queryByRole('list', { name: 'Élèves trouvés' })).not.toBeInTheDocument();
  });
});

describe('cashier desk', () => {
  const desk = (over: object = {}) => ({
    hasAccess: true,
    message: null,
    school: { id: SCHOOL, name: 'École Démo' },
    availableSchools: [{ id: SCHOOL, name: 'École Démo' }],
    items: PAGES['1'],
    view: { totalItems: 3, totalPages: 1 },
    stats: { today: { amount: 15000, count: 1 }, month: { amount: 250000, count: 12 } },
    pendingCount: 2,
    ...over,
  });

  it('reads the desk first without a school and shows the cashier figures', async () => {
    const fetch = serve({ 'GET /api/cashier/payments': () => json(200, desk()) });
    renderScreen(<CashierPaymentsPage />);
    await screen.findByRole('row', { name: /PAY-2025-000001/ });
    expect(params(fetch.callsTo('GET /api/cashier/payments')[0])).toEqual({ yearId: 'y-now', page: '1', limit: '20' });
    expect(screen.getByText('Ma caisse')).toBeInTheDocument();
    expect(counter("Encaissé aujourd'hui")).toBe("Encaissé aujourd'hui15 000 FCFA1 opération");
    expect(counter('Encaissé ce mois-ci')).toBe('Encaissé ce mois-ci250 000 FCFA12 opérations');
    // Missing figures count as 0.
    expect(counter("Total de l'année scolaire")).toBe("Total de l'année scolaire0 FCFA0 opération");
    expect(counter('En attente de confirmation')).toBe('En attente de confirmation2opérations à confirmer');
    expect(screen.queryByRole('combobox', { name: 'École' })).not.toBeInTheDocument();
  });

  it('lets a cashier of two schools switch, back to page 1', async () => {
    const fetch = serve({
      'GET /api/cashier/payments': (req) =>
        json(
          200,
          desk({
            school: params(req).schoolId === 'school-2' ? { id: 'school-2', name: 'Annexe' } : { id: SCHOOL, name: 'École Démo' },
            availableSchools: [
              { id: SCHOOL, name: 'École Démo' },
              { id: 'school-2', name: 'Annexe' },
            ],
            view: { totalItems: 30, totalPages: 2 },
          }),
        ),
    });
    renderScreen(<CashierPaymentsPage />);
    await screen.findByRole('row', { name: /PAY-2025-000001/ });
    await userEvent.click(screen.getByRole('button', { name: /Suivant/ }));
    await waitFor(() => expect(params(fetch.callsTo('GET /api/cashier/payments').at(-1)!).page).toBe('2'));
    await choose(screen.getByRole('combobox', { name: 'École' }), 'Annexe');
    await waitFor(() =>
      expect(params(fetch.callsTo('GET /api/cashier/payments').at(-1)!)).toEqual({
        schoolId: 'school-2',
        yearId: 'y-now',
        page: '1',
        limit: '20',
      }),
    );
    expect(await screen.findByRole('heading', { name: 'Annexe' })).toBeInTheDocument();
  });

  it.each([
    {
      name: 'refused by the service',
      route: () => json(200, { hasAccess: false, message: "Vous n'êtes caissier dans aucun établissement." }),
      offline: false,
      text: "Vous n'êtes caissier dans aucun établissement.",
    },
    { name: 'offline', route: () => json(200, desk()), offline: true, text: "Vous n'avez pas accès à cette page." },
  ])('shows only the access alert when $name', async ({ route, offline, text }) => {
    serve({ 'GET /api/cashier/payments': route });
    if (offline) setNetwork(false);
    renderScreen(<CashierPaymentsPage />);
    const alert = await screen.findByRole('alert');
    expect(alert).toHaveTextContent('Accès refusé');
    expect(alert).toHaveTextContent(text);
    expect(screen.queryByRole('table')).not.toBeInTheDocument();
  });
});

describe('payments hub', () => {
  it('leads to the tuition and the summer-course payments', async () => {
    serve();
    renderScreen(<PaymentsHubPage />);
    expect(screen.getByText('Encaissements de scolarité')).toBeInTheDocument();
    expect(screen.getByRole('link', { name: /Scolarités/ })).toHaveAttribute('href', '/comptabilite/paiements');
    expect(screen.getByRole('link', { name: /Paiements vacances/ })).toHaveAttribute('href', '/comptabilite/paiements-vacances');
    // One school: no school selector.
    await waitFor(() => expect(screen.queryByRole('combobox', { name: 'École' })).not.toBeInTheDocument());
  });
});
