import { describe, expect, it, vi } from 'vitest';
import { configure, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { QueryClientProvider } from '@tanstack/react-query';
import { MemoryRouter, Route, Routes } from 'react-router';
import { installFetch, json, setNetwork, type FakeRequest } from '@/test/fakes';
import { recordedToasts } from '@/test/toasts';
import { setUpScreenTests } from '@/test/screen-setup';
import { queueStore } from '@/core/offline-queue';
import { queryClient } from '@/core/query-cache';
import type { Payment, PaymentSummary, RegistrationSchedule } from '@/services/payments.service';
import { CreatePaymentDialog } from './CreatePaymentDialog';
import RegistrationDetailPage from './RegistrationDetailPage';

vi.mock('sonner', () => import('@/test/toasts'));
configure({ asyncUtilTimeout: 5000 });
vi.setConfig({ testTimeout: 30000 });

const SCHOOL = 'school-1';
const REG = 'reg-1';
const plain = (text: string | null | undefined) => text?.replace(/[\u202f\u00a0]/g, ' ');

const payment = (over: Partial<Payment>): Payment => ({
  id: 'p-1',
  reference: 'PAY-2025-000001',
  amount: 50000,
  methodLabel: 'Espèces',
  status: 'completed',
  statusLabel: 'Complété',
  paidAt: '2026-01-10T09:30:00',
  createdAt: '2026-01-10T09:30:00',
  payer: 'Awa Diallo',
  ...over,
});

const registration = {
  id: REG,
  student: {
    id: 'stu-1',
    fullname: 'DIALLO Moussa',
    lastname: 'DIALLO',
    firstname: 'Moussa',
    idNumber: '2500000007',
    educmasterNumber: null,
  },
  classroom: { id: 'c-1', fullName: '6e A' },
  remaining: 100000,
};

const summaryOf = (over: Partial<PaymentSummary> = {}): PaymentSummary => ({
  totalFee: 150000,
  totalPaid: 50000,
  remaining: 100000,
  progress: 33.33,
  isFullyPaid: false,
  payments: [payment({})],
  ...over,
});

const scheduleOf = (over: Partial<RegistrationSchedule> = {}): RegistrationSchedule => ({
  totalFee: 100000,
  totalPaid: 0,
  classInstallments: [
    { amount: 60000, label: 'Tranche 1', dueDate: '2025-10-01' },
    { amount: 40000, label: 'Tranche 2', dueDate: '2026-01-15' },
  ],
  customInstallments: [],
  hasCustomSchedule: false,
  reason: null,
  setBy: null,
  setAt: null,
  ...over,
});

function serve(
  opts: {
    summary?: PaymentSummary | null;
    methods?: { method: string; label: string }[];
    schedule?: RegistrationSchedule;
    routes?: Record<string, (req: FakeRequest) => Response | Promise<Response>>;
  } = {},
) {
  let summary = opts.summary === undefined ? summaryOf() : opts.summary;
  return installFetch({
    'GET /api/dashboard/director': () =>
      json(200, { hasAccess: true, school: { id: SCHOOL, name: 'École Démo' }, availableSchools: [] }),
    [`GET /api/registrations/${REG}/payment-summary`]: () =>
      summary ? json(200, { registration, summary }) : json(404, { message: 'Inscription introuvable.' }),
    [`GET /api/schools/${SCHOOL}/payment-methods`]: () =>
      json(200, {
        methods: opts.methods ?? [
          { method: 'cash', label: 'Espèces' },
          { method: 'momo', label: 'Mobile Money' },
        ],
      }),
    [`POST /api/registrations/${REG}/payments`]: (req) => {
      const body = req.body as { amount: number };
      summary = summaryOf({ totalPaid: 50000 + body.amount, remaining: 100000 - body.amount });
      return json(201, { payment: payment({ id: 'p-2', amount: body.amount }), summary });
    },
    [`GET /api/registrations/${REG}/schedule`]: () => json(200, opts.schedule ?? scheduleOf()),
    [`PUT /api/registrations/${REG}/schedule`]: () => json(200, { message: 'Échéancier enregistré' }),
    ...opts.routes,
  });
}

function renderPage() {
  queryClient.clear();
  return render(
    <QueryClientProvider client={queryClient}>
      <MemoryRouter initialEntries={[`/inscriptions/${REG}`]}>
        <Routes>
          <Route path="/inscriptions/:id" element={<RegistrationDetailPage />} />
          <Route path="/inscriptions" element={<p>Liste des inscriptions</p>} />
        </Routes>
      </MemoryRouter>
    </QueryClientProvider>,
  );
}

async function choose(trigger: HTMLElement, option: string) {
  trigger.focus();
  await userEvent.keyboard('{Enter}');
  await userEvent.click(await screen.findByRole('option', { name: option }));
}

async function openPaymentDialog() {
  await userEvent.click(await screen.findByRole('button', { name: 'Enregistrer un paiement' }));
  const dialog = await screen.findByRole('dialog', { name: 'Nouveau paiement' });
  await within(dialog).findByRole('button', { name: /^Solde \(/ });
  return dialog;
}

setUpScreenTests({ schoolId: SCHOOL });

describe('registration detail', () => {
  it('shows the pupil, the summary and the history with a receipt only for completed payments', async () => {
    serve({
      summary: summaryOf({
        payments: [
          payment({}),
          payment({ id: 'p-r', reference: 'PAY-R', status: 'refunded', statusLabel: 'Remboursé', paidAt: null, payer: null }),
        ],
      }),
    });
    renderPage();
    expect(await screen.findByRole('heading', { name: 'DIALLO Moussa' })).toBeInTheDocument();
    expect(screen.getByText('2500000007')).toBeInTheDocument();
    expect(screen.getByText('Non defini')).toBeInTheDocument();
    const card = screen.getByRole('region', { name: 'Resume des paiements' });
    expect(plain(card.textContent)).toContain('150 000 FCFA');
    expect(within(card).getByText('33.33%')).toBeInTheDocument();
    const completed = screen.getByRole('row', { name: /PAY-2025-000001/ });
    expect(within(completed).getByRole('button', { name: /Imprimer le reçu/ })).toBeInTheDocument();
    const refunded = screen.getByRole('row', { name: /PAY-R/ });
    expect(within(refunded).queryByRole('button')).not.toBeInTheDocument();
    expect(within(refunded).getByText('—')).toBeInTheDocument();
    expect(within(refunded).getAllByText('-')).toHaveLength(2); // no date, no payer
    expect(screen.getByRole('button', { name: 'Échéancier personnalisé' })).toBeInTheDocument();
  });

  it('hides the recording and moratorium buttons of a settled registration', async () => {
    serve({ summary: summaryOf({ remaining: 0, totalPaid: 150000, progress: 100, isFullyPaid: true, payments: [] }) });
    renderPage();
    const card = await screen.findByRole('region', { name: 'Resume des paiements' });
    expect(within(card).getByText('Solde')).toBeInTheDocument();
    expect(screen.getByText('Aucun paiement enregistre.')).toBeInTheDocument();
    expect(screen.queryByRole('button', { name: 'Enregistrer un paiement' })).not.toBeInTheDocument();
    expect(screen.queryByRole('button', { name: 'Échéancier personnalisé' })).not.toBeInTheDocument();
  });

  it('shows "-" for unknown figures and no progress bar', async () => {
    serve({ summary: summaryOf({ totalFee: null, totalPaid: null, remaining: null, progress: null }) });
    renderPage();
    const card = await screen.findByRole('region', { name: 'Resume des paiements' });
    expect(within(card).getAllByText('-')).toHaveLength(3);
    expect(within(card).queryByRole('progressbar')).not.toBeInTheDocument();
  });

  it('says so when the registration is not found', async () => {
    serve({ summary: null });
    renderPage();
    expect(await screen.findByText('Inscription non trouvee.')).toBeInTheDocument();
    await userEvent.click(screen.getByRole('link', { name: 'Retour a la liste' }));
    expect(await screen.findByText('Liste des inscriptions')).toBeInTheDocument();
  });
});

describe('payment dialog', () => {
  it('fills the remaining amount, sends the payment, toasts the amount and re-reads the summary', async () => {
    const fetch = serve();
    renderPage();
    const dialog = await openPaymentDialog();
    await userEvent.click(within(dialog).getByRole('button', { name: /^Solde \(/ }));
    expect(within(dialog).getByPlaceholderText('0')).toHaveValue(100000);
    await userEvent.clear(within(dialog).getByPlaceholderText('0'));
    await userEvent.type(within(dialog).getByPlaceholderText('0'), '25000');
    await choose(within(dialog).getByRole('combobox', { name: /Methode de paiement/ }), 'Mobile Money');
    await userEvent.type(within(dialog).getByPlaceholderText('Nom du payeur (optionnel)'), ' Awa ');
    await userEvent.click(within(dialog).getByRole('button', { name: 'Enregistrer le paiement' }));

    await waitFor(() => expect(screen.queryByRole('dialog')).not.toBeInTheDocument());
    expect(fetch.callsTo(`POST /api/registrations/${REG}/payments`).map((c) => c.body)).toEqual([
      { amount: 25000, method: 'momo', payer: 'Awa' },
    ]);
    const toast = recordedToasts.find((t) => t.text === 'Paiement enregistre');
    expect(plain(toast?.options?.description as string)).toBe('Paiement de 25 000 FCFA cree avec succes.');
    await waitFor(() =>
      expect(plain(screen.getByRole('region', { name: 'Resume des paiements' }).textContent)).toContain('75 000 FCFA'),
    );
  });

  it('refuses an empty form field by field without sending', async () => {
    const fetch = serve();
    renderPage();
    const dialog = await openPaymentDialog();
    await userEvent.click(within(dialog).getByRole('button', { name: 'Enregistrer le paiement' }));
    expect(within(dialog).getByText('Le montant doit etre superieur a 0')).toBeInTheDocument();
    expect(within(dialog).getByText('Methode de paiement requise')).toBeInTheDocument();
    expect(fetch.callsTo(`POST /api/registrations/${REG}/payments`)).toHaveLength(0);
  });

  it('points to the accounting switch when the school takes no method', async () => {
    serve({ methods: [] });
    renderPage();
    const dialog = await openPaymentDialog();
    expect(await within(dialog).findByText(/Aucun mode de paiement disponible/)).toHaveTextContent(
      'Activez « Suivi comptable » dans Parametres > Inscriptions pour encaisser les scolarites.',
    );
    expect(within(dialog).getByRole('combobox', { name: /Methode de paiement/ })).toBeDisabled();
  });

  it('keeps the form and shows the service refusal', async () => {
    serve({
      routes: {
        [`POST /api/registrations/${REG}/payments`]: () =>
          json(422, { message: 'Le montant dépasse le reste à payer (100 000 FCFA).' }),
      },
    });
    renderPage();
    const dialog = await openPaymentDialog();
    await userEvent.type(within(dialog).getByPlaceholderText('0'), '999999');
    await choose(within(dialog).getByRole('combobox', { name: /Methode de paiement/ }), 'Espèces');
    await userEvent.click(within(dialog).getByRole('button', { name: 'Enregistrer le paiement' }));
    expect(await within(dialog).findByText('Le montant dépasse le reste à payer (100 000 FCFA).')).toBeInTheDocument();
    expect(within(dialog).getByPlaceholderText('0')).toHaveValue(999999);
    expect(recordedToasts.filter((t) => t.kind === 'success')).toEqual([]);
  });

  it('queued offline: closes with only the queue toast', async () => {
    const fetch = serve();
    renderPage();
    const dialog = await openPaymentDialog();
    await userEvent.type(within(dialog).getByPlaceholderText('0'), '10000');
    await choose(within(dialog).getByRole('combobox', { name: /Methode de paiement/ }), 'Espèces');
    setNetwork(false);
    await userEvent.click(within(dialog).getByRole('button', { name: 'Enregistrer le paiement' }));

    await waitFor(() => expect(screen.queryByRole('dialog')).not.toBeInTheDocument());
    expect(recordedToasts.map((t) => t.text)).toEqual(['Modification enregistrée hors-ligne']);
    const queued = (await queueStore.getAll()).map((q) => [q.method, new URL(q.endpoint, 'http://x').pathname, q.body]);
    expect(queued).toEqual([['POST', `/api/registrations/${REG}/payments`, { amount: 10000, method: 'cash' }]]);
    expect(fetch.callsTo(`POST /api/registrations/${REG}/payments`)).toHaveLength(0);
    // The page stays, with the balance as it was.
    expect(screen.getByRole('heading', { name: 'DIALLO Moussa' })).toBeInTheDocument();
  });

  it('shows only the settled notice for a settled registration', async () => {
    // The detail page hides its button then; the dialog is also reached from the lists.
    serve({ summary: summaryOf({ isFullyPaid: true, remaining: 0 }) });
    queryClient.clear();
    render(
      <QueryClientProvider client={queryClient}>
        <CreatePaymentDialog open registrationId={REG} schoolId={SCHOOL} onClose={() => undefined} />
      </QueryClientProvider>,
    );
    const dialog = await screen.findByRole('dialog', { name: 'Nouveau paiement' });
    expect(
      await within(dialog).findByText("Cette inscription est deja soldee. Aucun paiement supplementaire n'est necessaire."),
    ).toBeInTheDocument();
    expect(within(dialog).queryByRole('button', { name: 'Enregistrer le paiement' })).not.toBeInTheDocument();
    expect(within(dialog).queryByPlaceholderText('0')).not.toBeInTheDocument();
  });
});

describe('receipt', () => {
  it('opens the PDF in a new window, the button disabled while it is fetched', async () => {
    let release: () => void = () => undefined;
    serve({
      routes: {
        'GET /api/payments/p-1/receipt': () =>
          new Promise<Response>((resolve) => {
            release = () => resolve(new Response('%PDF-1.4', { headers: { 'Content-Type': 'application/pdf' } }));
          }),
      },
    });
    const target = { closed: false, close: vi.fn(), location: { href: '' } };
    const open = vi.spyOn(window, 'open').mockReturnValue(target as unknown as Window);
    vi.spyOn(URL, 'createObjectURL').mockReturnValue('blob:receipt');
    renderPage();
    const button = await screen.findByRole('button', { name: 'Imprimer le reçu PAY-2025-000001' });
    await userEvent.click(button);
    expect(open).toHaveBeenCalledTimes(1);
    await waitFor(() => expect(button).toBeDisabled());
    release();
    await waitFor(() => expect(target.location.href).toBe('blob:receipt'));
    await waitFor(() => expect(button).toBeEnabled());
  });

  it('toasts the service refusal', async () => {
    serve({ routes: { 'GET /api/payments/p-1/receipt': () => json(409, { message: "Ce paiement n'a pas de reçu." }) } });
    vi.spyOn(window, 'open').mockReturnValue(null);
    renderPage();
    await userEvent.click(await screen.findByRole('button', { name: 'Imprimer le reçu PAY-2025-000001' }));
    await waitFor(() =>
      expect(recordedToasts).toContainEqual(expect.objectContaining({ kind: 'error', text: "Ce paiement n'a pas de reçu." })),
    );
  });
});

describe('Educmaster number', () => {
  it('saves the number and leaves edit mode, or keeps the field open with the service message', async () => {
    let answer = json(409, { message: 'Ce numéro Educmaster est déjà attribué à un autre élève.' });
    const fetch = serve({ routes: { 'PUT /api/students/stu-1/update-number': () => answer } });
    renderPage();
    await userEvent.click(await screen.findByRole('button', { name: 'Modifier le numéro Educmaster' }));
    const field = screen.getByRole('textbox', { name: 'Numero Educmaster' });
    await userEvent.type(field, 'EM-42');
    await userEvent.click(screen.getByRole('button', { name: 'Enregistrer le numéro' }));
    expect(await screen.findByText('Ce numéro Educmaster est déjà attribué à un autre élève.')).toBeInTheDocument();
    expect(field).toBeInTheDocument();

    answer = json(200, { message: 'Numéro Educmaster mis à jour' });
    await userEvent.click(screen.getByRole('button', { name: 'Enregistrer le numéro' }));
    await waitFor(() => expect(screen.queryByRole('textbox', { name: 'Numero Educmaster' })).not.toBeInTheDocument());
    expect(fetch.callsTo('PUT /api/students/stu-1/update-number').map((c) => c.body)).toEqual([
      { educmasterNumber: 'EM-42' },
      { educmasterNumber: 'EM-42' },
    ]);
    expect(fetch.callsTo(`GET /api/registrations/${REG}/payment-summary`).length).toBeGreaterThan(1);
    expect(recordedToasts).toEqual([]);
  });
});

describe('moratorium dialog', () => {
  async function openMoratorium() {
    await userEvent.click(await screen.findByRole('button', { name: 'Échéancier personnalisé' }));
    const dialog = await screen.findByRole('dialog', { name: 'Échéancier personnalisé (moratoire)' });
    await within(dialog).findByRole('list', { name: 'Tranches' });
    return dialog;
  }
  const amounts = (dialog: HTMLElement) => within(dialog).getAllByRole('spinbutton', { name: 'Montant (FCFA)' });

  it('refuses lines that do not add up to the fees, then saves them', async () => {
    const fetch = serve();
    renderPage();
    const dialog = await openMoratorium();
    expect(amounts(dialog).map((input) => (input as HTMLInputElement).value)).toEqual(['60000', '40000']);
    await userEvent.clear(amounts(dialog)[1]);
    await userEvent.type(amounts(dialog)[1], '30000');
    await userEvent.click(within(dialog).getByRole('button', { name: 'Enregistrer' }));
    expect(plain(within(dialog).getByRole('alert').textContent)).toBe(
      "La somme des tranches (90 000 FCFA) doit être égale aux frais de l'élève (100 000 FCFA).",
    );
    expect(fetch.callsTo(`PUT /api/registrations/${REG}/schedule`)).toHaveLength(0);

    await userEvent.clear(amounts(dialog)[1]);
    await userEvent.type(amounts(dialog)[1], '40000');
    await userEvent.type(within(dialog).getByPlaceholderText(/Ex. : demande du parent/), ' Étalement ');
    await userEvent.click(within(dialog).getByRole('button', { name: 'Enregistrer' }));
    await waitFor(() => expect(screen.queryByRole('dialog')).not.toBeInTheDocument());
    expect(fetch.callsTo(`PUT /api/registrations/${REG}/schedule`).map((c) => c.body)).toEqual([
      {
        installments: [
          { amount: 60000, label: 'Tranche 1', dueDate: '2025-10-01' },
          { amount: 40000, label: 'Tranche 2', dueDate: '2026-01-15' },
        ],
        reason: 'Étalement',
      },
    ]);
    expect(recordedToasts).toContainEqual(expect.objectContaining({ kind: 'success', text: 'Échéancier enregistré' }));
  });

  it('changes the number of lines, keeping the first ones', async () => {
    serve({ schedule: scheduleOf({ totalFee: 0 }) });
    renderPage();
    const dialog = await openMoratorium();
    await choose(within(dialog).getByRole('combobox', { name: 'Nombre de tranches' }), '5 tranches');
    expect(amounts(dialog)).toHaveLength(5);
    expect(
      within(dialog)
        .getAllByRole('textbox', { name: 'Libellé' })
        .map((i) => (i as HTMLInputElement).value),
    ).toEqual(['Tranche 1', 'Tranche 2', 'Tranche 3', 'Tranche 4', 'Tranche 5']);
    await choose(within(dialog).getByRole('combobox', { name: 'Nombre de tranches' }), '1 tranche');
    expect(amounts(dialog).map((input) => (input as HTMLInputElement).value)).toEqual(['60000']);
  });

  it('removes an existing moratorium and shows who granted it', async () => {
    const fetch = serve({
      schedule: scheduleOf({
        hasCustomSchedule: true,
        customInstallments: [{ amount: 100000, label: 'Unique', dueDate: null }],
        reason: 'Parent malade',
        setBy: 'Comptable Démo',
        setAt: '2026-02-01T08:00:00',
      }),
      routes: { [`PUT /api/registrations/${REG}/schedule`]: () => json(200, {}) },
    });
    renderPage();
    const dialog = await openMoratorium();
    expect(within(dialog).getByText('Moratoire accordé par Comptable Démo le 01/02/2026.')).toBeInTheDocument();
    expect(within(dialog).getByDisplayValue('Parent malade')).toBeInTheDocument();
    await userEvent.click(within(dialog).getByRole('button', { name: 'Supprimer le moratoire' }));
    await waitFor(() => expect(screen.queryByRole('dialog')).not.toBeInTheDocument());
    expect(fetch.callsTo(`PUT /api/registrations/${REG}/schedule`).map((c) => c.body)).toEqual([{ installments: null }]);
    expect(recordedToasts).toContainEqual(expect.objectContaining({ kind: 'success', text: 'Échéancier personnalisé supprimé' }));
  });

  it('shows the service refusal and stays open', async () => {
    serve({
      routes: { [`PUT /api/registrations/${REG}/schedule`]: () => json(422, { message: "Cette inscription n'est pas active." }) },
    });
    renderPage();
    const dialog = await openMoratorium();
    await userEvent.click(within(dialog).getByRole('button', { name: 'Enregistrer' }));
    expect(await within(dialog).findByText("Cette inscription n'est pas active.")).toBeInTheDocument();
  });
});
