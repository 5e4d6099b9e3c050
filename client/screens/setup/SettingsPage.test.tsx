import { beforeAll, describe, expect, it, vi } from 'vitest';
import { configure, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { QueryClientProvider } from '@tanstack/react-query';
import { MemoryRouter, Route, Routes, useLocation, useNavigationType } from 'react-router';
import { installFetch, json, setNetwork, type FakeRequest } from '@/test/fakes';
import { recordedToasts } from '@/test/toasts';
import { queueStore } from '@/core/offline-queue';
import { queryClient } from '@/core/query-cache';
import type { ClassroomFee, PaymentProvider } from '@/services/school-settings.service';
import SettingsPage from './SettingsPage';
import { setUpScreenTests } from '@/test/screen-setup';

vi.mock('sonner', () => import('@/test/toasts'));
configure({ asyncUtilTimeout: 5000 });
vi.setConfig({ testTimeout: 30000 });

const SCHOOL = 'school-1';
const S = `/api/schools/${SCHOOL}`;
const YEARS = [
  { id: 'y-old', startYear: 2024, endYear: 2025, inProgress: false },
  { id: 'y-now', startYear: 2025, endYear: 2026, inProgress: true },
];

const fee = (over: Partial<ClassroomFee>): ClassroomFee => ({
  classroomId: 'c',
  classroomFullName: 'C',
  level: 'CM2',
  registrationFee: 0,
  tuitionFee: 0,
  installments: null,
  firstInstallmentMandatory: false,
  firstInstallmentFor: 'all',
  ...over,
});
const line = (number: number, amount: number) => ({ number, amount, label: `Tranche ${number}`, dueDate: null });

const provider = (over: Partial<PaymentProvider>): PaymentProvider => ({
  provider: 'p',
  label: 'P',
  description: '',
  enabled: false,
  sandbox: false,
  config: {},
  configFields: {},
  hasRequiredConfig: false,
  disabledGlobally: false,
  ...over,
});

function serve(data: { fees?: ClassroomFee[]; providers?: PaymentProvider[] } = {}) {
  let settings: object | null = null;
  return installFetch({
    'GET /api/dashboard/director': () =>
      json(200, {
        hasAccess: true,
        school: { id: SCHOOL, name: 'École Démo' },
        availableSchools: [{ id: SCHOOL, name: 'École Démo' }],
      }),
    'GET /api/academic-years': () => json(200, { items: YEARS }),
    [`GET ${S}/registration-settings`]: () => json(200, { exists: settings !== null, settings }),
    [`POST ${S}/registration-settings`]: (req: FakeRequest) => {
      settings = { id: 'rs-1', ...(req.body as object) };
      return json(201, settings);
    },
    [`GET ${S}/required-documents`]: () => json(200, { items: [] }),
    [`GET ${S}/classroom-fees`]: () => json(200, { items: data.fees ?? [] }),
    [`POST ${S}/classroom-fees`]: () => json(200, { message: 'ok' }),
    [`GET ${S}/payment-providers`]: () => json(200, { providers: data.providers ?? [] }),
    [`POST ${S}/payment-providers`]: (req: FakeRequest) => json(200, req.body),
    [`GET ${S}/bank-accounts`]: () => json(200, { items: [] }),
  });
}

function Probe() {
  const location = useLocation();
  const type = useNavigationType();
  return <output aria-label="adresse">{`${type} ${location.pathname}${location.search}`}</output>;
}

function renderPage(search = '') {
  queryClient.clear();
  return render(
    <QueryClientProvider client={queryClient}>
      <MemoryRouter initialEntries={[`/parametres${search}`]}>
        <Routes>
          <Route
            path="/parametres"
            element={
              <>
                <SettingsPage />
                <Probe />
              </>
            }
          />
        </Routes>
      </MemoryRouter>
    </QueryClientProvider>,
  );
}

const yearOf = (req: FakeRequest) => new URL(req.url, 'http://x').searchParams.get('yearId');

/** Opens a Radix select with the keyboard and picks an option. */
async function choose(trigger: HTMLElement, option: string) {
  trigger.focus();
  await userEvent.keyboard('{Enter}');
  await userEvent.click(await screen.findByRole('option', { name: option }));
}

beforeAll(() => {
  // Radix switches measure their thumb.
  globalThis.ResizeObserver ??= class {
    observe() {}
    unobserve() {}
    disconnect() {}
  };
});

setUpScreenTests({ schoolId: SCHOOL });

describe('settings tabs in the address', () => {
  it.each([
    { search: '', opened: 'Inscriptions', read: `GET ${S}/registration-settings` },
    { search: '?tab=nimporte', opened: 'Inscriptions', read: `GET ${S}/registration-settings` },
    { search: '?tab=fees', opened: 'Frais de scolarite', read: `GET ${S}/classroom-fees` },
    { search: '?tab=payments', opened: 'Paiements', read: `GET ${S}/payment-providers` },
  ])('"$search" opens $opened for the year in progress', async ({ search, opened, read }) => {
    const fetch = serve();
    renderPage(search);
    const tab = await screen.findByRole('tab', { name: opened });
    expect(tab).toHaveAttribute('aria-selected', 'true');
    await waitFor(() => expect(fetch.callsTo(read).length).toBeGreaterThan(0));
    if (read !== `GET ${S}/payment-providers`) expect(fetch.callsTo(read).map(yearOf)).toEqual(['y-now']);
    expect(screen.getByRole('combobox', { name: 'Année académique' })).toHaveTextContent('2025-2026 (en cours)');
  });

  it('switching tabs replaces the address and keeps its other parameters', async () => {
    serve();
    renderPage('?x=1');
    await userEvent.click(await screen.findByRole('tab', { name: 'Paiements' }));
    await waitFor(() =>
      expect(screen.getByRole('status', { name: 'adresse' })).toHaveTextContent('REPLACE /parametres?x=1&tab=payments'),
    );
    expect(screen.getByRole('tab', { name: 'Paiements' })).toHaveAttribute('aria-selected', 'true');
  });
});

describe('fees per class', () => {
  const fees = [
    fee({ classroomId: 'bts', classroomFullName: 'BTS 1', level: 'BTS1' }),
    fee({
      classroomId: 'cm2',
      classroomFullName: 'CM2 A',
      level: 'CM2',
      tuitionFee: 300000,
      installments: [line(1, 100000), line(2, 100000), line(3, 90000)],
    }),
    fee({
      classroomId: '6e',
      classroomFullName: '6e A',
      level: '6e',
      tuitionFee: 50000,
      installments: [line(1, 25000), line(2, 25000)],
      firstInstallmentMandatory: true,
      firstInstallmentFor: 'new_only',
    }),
  ];

  it('groups the classes, refuses unbalanced installments and sends every class normalised', async () => {
    const fetch = serve({ fees });
    renderPage('?tab=fees');
    const save = await screen.findByRole('button', { name: 'Enregistrer les frais' });
    expect(screen.getAllByRole('region').map((r) => r.getAttribute('aria-label'))).toEqual(
      expect.arrayContaining(['Primaire', 'College', 'AUTRE']),
    );
    const headers = screen.getAllByRole('button', { expanded: true }).map((b) => b.textContent);
    expect(headers).toEqual(['Primaire(1 classe)', 'College(1 classe)', 'AUTRE(1 classe)']);
    const cm2 = screen.getByRole('group', { name: 'CM2 A' });
    expect(
      within(cm2)
        .getByText(/Total tranches/)
        .textContent?.replace(/\s/g, ' '),
    ).toBe('Total tranches : 290 000 FCFA (attendu : 300 000 FCFA)');

    await userEvent.click(save);
    expect(recordedToasts.map((t) => [t.kind, t.text.replace(/\s/g, ' ')])).toEqual([
      ['error', 'La somme des tranches (290 000 FCFA) ne correspond pas aux frais de scolarite (300 000 FCFA) pour CM2 A'],
    ]);
    expect(fetch.callsTo(`POST ${S}/classroom-fees`)).toHaveLength(0);

    const third = within(cm2).getByLabelText('Montant (FCFA) Tranche 3 CM2 A');
    await userEvent.clear(third);
    await userEvent.type(third, '100000');
    expect(
      within(cm2)
        .getByText(/Total tranches/)
        .textContent?.replace(/\s/g, ' '),
    ).toBe('Total tranches : 300 000 FCFA');
    // "Pas de tranches" on a class whose first installment was mandatory.
    await choose(screen.getByRole('combobox', { name: 'Tranches de 6e A' }), 'Pas de tranches');
    await userEvent.click(save);
    await waitFor(() => expect(fetch.callsTo(`POST ${S}/classroom-fees`)).toHaveLength(1));
    const body = fetch.callsTo(`POST ${S}/classroom-fees`)[0].body as { yearId: string; fees: object[] };
    expect(body.yearId).toBe('y-now');
    expect(body.fees).toEqual(
      expect.arrayContaining([
        {
          classroomId: 'bts',
          tuitionFee: 0,
          registrationFee: 0,
          installments: null,
          firstInstallmentMandatory: false,
          firstInstallmentFor: 'all',
        },
        {
          classroomId: 'cm2',
          tuitionFee: 300000,
          registrationFee: 0,
          installments: [line(1, 100000), line(2, 100000), line(3, 100000)],
          firstInstallmentMandatory: false,
          firstInstallmentFor: 'all',
        },
        {
          classroomId: '6e',
          tuitionFee: 50000,
          registrationFee: 0,
          installments: null,
          firstInstallmentMandatory: false,
          firstInstallmentFor: 'all',
        },
      ]),
    );
    expect(body.fees).toHaveLength(3);
    await waitFor(() =>
      expect(recordedToasts.at(-1)).toEqual(expect.objectContaining({ kind: 'success', text: 'Frais enregistres avec succes' })),
    );
  });

  it('says so when the school has no class', async () => {
    serve({ fees: [] });
    renderPage('?tab=fees');
    expect(
      await screen.findByText("Aucune classe trouvee pour cette ecole. Veuillez d'abord creer des classes."),
    ).toBeInTheDocument();
    expect(screen.queryByRole('button', { name: 'Enregistrer les frais' })).not.toBeInTheDocument();
  });
});

describe('payment providers', () => {
  const providers = [
    provider({ provider: 'wave', label: 'Wave' }),
    provider({
      provider: 'fedapay',
      label: 'FedaPay',
      configFields: {
        secretKey: { label: 'Clé secrète', required: true, type: 'password', placeholder: 'sk_...' },
        account: { label: 'Compte', required: false },
      },
    }),
    provider({ provider: 'hidden', label: 'Coupé', disabledGlobally: true }),
  ];

  it('saves at once only what needs no configuration; the rest waits for "Enregistrer"', async () => {
    const fetch = serve({ providers });
    renderPage('?tab=payments');
    await screen.findByRole('switch', { name: 'Activer Wave' });
    expect(screen.queryByText('Coupé')).not.toBeInTheDocument();
    const posts = () => fetch.callsTo(`POST ${S}/payment-providers`).map((c) => c.body);

    await userEvent.click(screen.getByRole('switch', { name: 'Activer Wave' }));
    await waitFor(() => expect(posts()).toEqual([{ provider: 'wave', enabled: true, config: {}, sandbox: false }]));
    await waitFor(() => expect(fetch.callsTo(`GET ${S}/payment-providers`)).toHaveLength(2));

    await userEvent.click(screen.getByRole('switch', { name: 'Activer FedaPay' }));
    expect(screen.getByRole('switch', { name: 'Activer FedaPay' })).toBeChecked();
    expect(posts()).toHaveLength(1);

    // Its configuration opens, since "Enregistrer" is what comes next.
    const secret = screen.getByLabelText(/Clé secrète/);
    expect(secret).toHaveAttribute('type', 'password');
    await userEvent.type(secret, 'sk_test');
    await userEvent.click(screen.getByRole('switch', { name: 'Mode test (sandbox)' }));
    expect(screen.getByText('Mode test active — aucun paiement reel ne sera effectue.')).toBeInTheDocument();
    await userEvent.click(screen.getByRole('button', { name: 'Enregistrer' }));
    await waitFor(() => expect(posts()).toHaveLength(2));
    expect(posts()[1]).toEqual({ provider: 'fedapay', enabled: true, config: { secretKey: 'sk_test' }, sandbox: true });
    await waitFor(() =>
      expect(recordedToasts).toContainEqual(expect.objectContaining({ kind: 'success', text: 'FedaPay mis a jour' })),
    );
  });
  it('puts a switch saved at once back when the service refuses it', async () => {
    const fetch = serve({ providers: [provider({ provider: 'wave', label: 'Wave' })] });
    fetch.routes[`POST ${S}/payment-providers`] = () => json(422, { message: 'Fournisseur indisponible' });
    renderPage('?tab=payments');
    const wave = await screen.findByRole('switch', { name: 'Activer Wave' });
    await userEvent.click(wave);
    await waitFor(() =>
      expect(recordedToasts).toEqual([expect.objectContaining({ kind: 'error', text: 'Fournisseur indisponible' })]),
    );
    expect(screen.getByRole('switch', { name: 'Activer Wave' })).not.toBeChecked();
  });
});

describe('registration settings', () => {
  it('turning online registration off turns pre-registration off but still sends the period typed', async () => {
    const fetch = serve();
    renderPage();
    await userEvent.click(await screen.findByRole('switch', { name: "Activer l'inscription en ligne" }));
    await userEvent.click(screen.getByRole('switch', { name: 'Preinscription obligatoire' }));
    fireEvent.change(screen.getByLabelText('Date de debut'), { target: { value: '2025-09-01T08:00' } });
    await userEvent.click(screen.getByRole('switch', { name: "Activer l'inscription en ligne" }));
    expect(screen.getByRole('switch', { name: 'Preinscription obligatoire' })).not.toBeChecked();
    expect(screen.getByRole('switch', { name: 'Preinscription obligatoire' })).toBeDisabled();
    expect(screen.queryByLabelText('Date de debut')).not.toBeInTheDocument();
    await userEvent.click(screen.getByRole('button', { name: 'Enregistrer' }));
    await waitFor(() => expect(fetch.callsTo(`POST ${S}/registration-settings`)).toHaveLength(1));
    expect(fetch.callsTo(`POST ${S}/registration-settings`)[0].body).toEqual({
      yearId: 'y-now',
      onlineRegistrationEnabled: false,
      preRegistrationRequired: false,
      accountingEnabled: false,
      registrationStartAt: '2025-09-01T08:00',
      registrationEndAt: null,
    });
    await waitFor(() =>
      expect(recordedToasts).toContainEqual(expect.objectContaining({ kind: 'success', text: 'Parametres crees avec succes' })),
    );
    expect(await screen.findByRole('button', { name: 'Mettre a jour' })).toBeInTheDocument();
  });

  it('offline, queues the creation, still says so, and folds a second save into it', async () => {
    const fetch = serve();
    renderPage();
    await userEvent.click(await screen.findByRole('switch', { name: 'Activer le suivi comptable' }));
    setNetwork(false);
    await userEvent.click(screen.getByRole('button', { name: 'Enregistrer' }));
    await waitFor(() =>
      expect(recordedToasts).toContainEqual(expect.objectContaining({ kind: 'success', text: 'Parametres crees avec succes' })),
    );
    await userEvent.click(await screen.findByRole('button', { name: 'Mettre a jour' }));
    await waitFor(() =>
      expect(recordedToasts).toContainEqual(
        expect.objectContaining({ kind: 'success', text: 'Parametres mis a jour avec succes' }),
      ),
    );
    const queued = await queueStore.getAll();
    expect(queued.map((q) => [q.method, new URL(q.endpoint, 'http://x').pathname])).toEqual([
      ['POST', `${S}/registration-settings`],
    ]);
    expect(queued[0].body).toEqual(expect.objectContaining({ yearId: 'y-now', accountingEnabled: true }));
    expect(fetch.callsTo(`POST ${S}/registration-settings`)).toHaveLength(0);
    expect(fetch.callsTo('PATCH /api/registration-settings/' + String(queued[0].clientEntityId))).toHaveLength(0);
  });
});

describe('bank accounts', () => {
  it('refuses blank required fields, trims the rest and leaves out empty IBAN and BIC', async () => {
    const fetch = serve();
    fetch.routes[`POST ${S}/bank-accounts`] = (req: FakeRequest) => json(201, { id: 'k-1', ...(req.body as object) });
    renderPage('?tab=payments');
    await userEvent.click(await screen.findByRole('button', { name: 'Ajouter un compte bancaire' }));
    const dialog = await screen.findByRole('dialog', { name: 'Ajouter un compte bancaire' });
    await userEvent.type(within(dialog).getByPlaceholderText('Ex: BOAD, BOA, Ecobank...'), '  Ecobank ');
    await userEvent.type(within(dialog).getByPlaceholderText('Nom du titulaire'), '   ');
    await userEvent.click(within(dialog).getByRole('button', { name: 'Ajouter' }));
    expect(recordedToasts).toEqual([
      expect.objectContaining({ kind: 'error', text: 'Veuillez remplir les champs obligatoires' }),
    ]);
    expect(fetch.callsTo(`POST ${S}/bank-accounts`)).toHaveLength(0);

    await userEvent.type(within(dialog).getByPlaceholderText('Nom du titulaire'), 'École Démo ');
    await userEvent.type(within(dialog).getByPlaceholderText('Numero de compte bancaire'), ' 0123');
    await userEvent.type(within(dialog).getByLabelText(/BIC\/SWIFT/), ' ECOCBJBJ ');
    await userEvent.click(within(dialog).getByRole('button', { name: 'Ajouter' }));
    await waitFor(() => expect(screen.queryByRole('dialog')).not.toBeInTheDocument());
    expect(fetch.callsTo(`POST ${S}/bank-accounts`).map((c) => c.body)).toEqual([
      { bankName: 'Ecobank', accountName: 'École Démo', accountNumber: '0123', bic: 'ECOCBJBJ' },
    ]);
    expect(recordedToasts.at(-1)).toEqual(expect.objectContaining({ kind: 'success', text: 'Compte bancaire ajoute' }));
  });
});
