import { beforeEach, describe, expect, it, vi } from 'vitest';
import { configure, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { MemoryRouter } from 'react-router';
import { freshStorage, installFetch, json, setNetwork, signIn, type FakeRequest } from '@/test/fakes';
import { recordedToasts } from '@/test/toasts';
import { useSelectedSchoolStore } from '@/core/navigation/selected-school.store';
import type { DirectorDashboard, PendingJoinRequest } from '@/services/dashboard.service';
import DashboardPage from './DashboardPage';

vi.mock('sonner', () => import('@/test/toasts'));

// The machine running the suite may be busy: give asynchronous screens time to settle.
configure({ asyncUtilTimeout: 5000 });

const request = (id: string, firstname: string, fields: Partial<PendingJoinRequest> = {}): PendingJoinRequest => ({
  id,
  user: { firstname, lastname: 'Dossou', email: `${firstname.toLowerCase()}@exemple.bj` },
  roles: ['ROLE_TEACHER'],
  roleLabels: ['Enseignant'],
  message: null,
  createdAt: new Date(Date.now() - 3 * 3600_000).toISOString(),
  ...fields,
});

function dashboard(fields: Partial<DirectorDashboard> = {}): DirectorDashboard {
  const pendingRequests = fields.pendingRequests ?? [];
  return {
    hasAccess: true,
    message: null,
    user: { id: 'u1', firstname: 'Awa', lastname: 'Kora' },
    membership: { id: 'm1', roles: ['ROLE_DIRECTOR'], roleLabels: ['Directeur'] },
    school: {
      id: 's1',
      name: 'Collège Les Palmiers',
      email: 'contact@palmiers.bj',
      phone1: '+229 01 00 00 00',
      address: 'Cotonou',
    },
    availableSchools: [{ id: 's1', name: 'Collège Les Palmiers', roleLabels: ['Directeur'] }],
    academicYear: { id: 'y1', label: '2026-2027' },
    statistics: { totalStaff: 8, teacherCount: 2, pendingRequestsCount: pendingRequests.length },
    pendingRequests,
    onlineServices: { registrationEnabled: true, recruitmentEnabled: true },
    sessionControl: { qrEnabled: false, qrRequiredAtClose: false },
    ...fields,
  };
}

function serve(answer: () => Response) {
  return installFetch({ 'GET /api/dashboard/director': answer });
}

function renderPage() {
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  return render(
    <QueryClientProvider client={client}>
      <MemoryRouter>
        <DashboardPage />
      </MemoryRouter>
    </QueryClientProvider>,
  );
}

beforeEach(() => {
  freshStorage();
  setNetwork(true);
  signIn('tok');
  useSelectedSchoolStore.setState({ schoolId: null });
  recordedToasts.length = 0;
});

describe('dashboard layout', () => {
  it('greets the user with the school, the year and the school details', async () => {
    serve(() => json(200, dashboard()));
    renderPage();
    expect(await screen.findByRole('heading', { name: 'Bienvenue, Awa Kora' })).toBeInTheDocument();
    expect(screen.getByText('Directeur')).toBeInTheDocument();
    expect(screen.getByText('Année 2026-2027')).toBeInTheDocument();
    const details = (await screen.findByRole('heading', { name: "Informations de l'école" })).closest('div.rounded-lg') as HTMLElement;
    for (const text of [
      'Nom',
      'Collège Les Palmiers',
      'Email',
      'contact@palmiers.bj',
      'Téléphone',
      '+229 01 00 00 00',
      'Adresse',
      'Cotonou',
    ]) {
      expect(within(details).getByText(text)).toBeInTheDocument();
    }
    // The school's id becomes the stored selection on a first visit.
    await waitFor(() => expect(useSelectedSchoolStore.getState().schoolId).toBe('s1'));
  });

  it.each([
    { schools: 1, selector: false },
    { schools: 3, selector: true },
  ])('with $schools school(s) the selector shows: $selector', async ({ schools, selector }) => {
    const availableSchools = Array.from({ length: schools }, (_, i) => ({
      id: `s${i + 1}`,
      name: `École ${i + 1}`,
      roleLabels: ['Directeur'],
    }));
    serve(() => json(200, dashboard({ availableSchools })));
    renderPage();
    await screen.findByRole('heading', { name: 'Bienvenue, Awa Kora' });
    expect(screen.queryByText(`Vous avez accès à ${schools} écoles`) !== null).toBe(selector);
    expect(screen.queryByRole('combobox', { name: 'École' }) !== null).toBe(selector);
  });

  it.each([
    { pending: 0, hint: false },
    { pending: 2, hint: true },
  ])('$pending pending request(s): "Actions requises" shown: $hint', async ({ pending, hint }) => {
    const pendingRequests = [request('r1', 'Koffi'), request('r2', 'Mariam')].slice(0, pending);
    serve(() => json(200, dashboard({ pendingRequests })));
    renderPage();
    // The school's details come last: by then every section is out.
    await screen.findByRole('heading', { name: "Informations de l'école" });
    expect(screen.queryByText('Actions requises') !== null).toBe(hint);
    expect(screen.queryByText('Aucune demande en attente') === null).toBe(hint);
  });

  it.each([
    { registration: false, recruitment: false, rows: ['Paiement de la scolarité'] },
    { registration: true, recruitment: false, rows: ['Inscription en ligne', 'Paiement de la scolarité'] },
    {
      registration: true,
      recruitment: true,
      rows: ['Inscription en ligne', 'Paiement de la scolarité', 'Recrutement des enseignants'],
    },
  ])('registration $registration, recruitment $recruitment: links $rows', async ({ registration, recruitment, rows }) => {
    serve(() => json(200, dashboard({ onlineServices: { registrationEnabled: registration, recruitmentEnabled: recruitment } })));
    renderPage();
    const card = (await screen.findByRole('heading', { name: 'Liens à partager' })).closest('div.rounded-lg') as HTMLElement;
    const shown = within(card)
      .getAllByRole('listitem')
      .map((item) => item.getAttribute('aria-label'));
    expect(shown).toEqual(rows);
    const payment = within(card).getByRole('listitem', { name: 'Paiement de la scolarité' });
    expect(payment.textContent).toContain(`${window.location.origin}/paiement-scolarite/s1`);
  });

  it('copies a link to the clipboard', async () => {
    const user = userEvent.setup();
    const writeText = vi.spyOn(navigator.clipboard, 'writeText').mockResolvedValue();
    serve(() => json(200, dashboard()));
    renderPage();
    await user.click(await screen.findByRole('button', { name: 'Copier le lien : Recrutement des enseignants' }));
    expect(writeText).toHaveBeenCalledWith(`${window.location.origin}/recrutement/s1`);
    expect(recordedToasts).toContainEqual(
      expect.objectContaining({ kind: 'success', text: 'Lien copié dans le presse-papiers' }),
    );
  });

  it.each([
    { roles: ['ROLE_TEACHER'], qr: false, screenLink: false },
    { roles: ['ROLE_SECRETARY'], qr: true, screenLink: false },
    { roles: ['ROLE_DIRECTOR'], qr: true, screenLink: true },
  ])('QR enabled, roles $roles in the school: requirement shown $qr', async ({ roles, qr, screenLink }) => {
    serve(() =>
      json(
        200,
        dashboard({
          membership: { id: 'm1', roles, roleLabels: [] },
          sessionControl: { qrEnabled: true, qrRequiredAtClose: true },
        }),
      ),
    );
    renderPage();
    await screen.findByRole('heading', { name: 'Liens à partager' });
    expect(screen.queryByText('Le QR est exigé au démarrage et à la clôture des cours.') !== null).toBe(qr);
    expect(screen.queryByRole('link', { name: "Ouvrir l'écran dédié" }) !== null).toBe(screenLink);
  });
});

describe('dashboard states', () => {
  it('access refused shows the service message', async () => {
    serve(() => json(200, { hasAccess: false, message: 'Aucun établissement.', availableSchools: [] }));
    renderPage();
    expect(await screen.findByText('Accès refusé')).toBeInTheDocument();
    expect(screen.getByText('Aucun établissement.')).toBeInTheDocument();
  });

  it('a failed read with nothing stored shows the error alert', async () => {
    serve(() => json(403, { message: 'Interdit' }));
    renderPage();
    const alert = await screen.findByRole('alert');
    expect(alert.textContent).toContain('Erreur');
    expect(alert.textContent).toContain('Impossible de charger le tableau de bord. Veuillez réessayer.');
  });
});

describe('join requests', () => {
  // The service: the pending list shrinks as requests are answered.
  function serveRequests(answers: Record<string, (req: FakeRequest) => Response> = {}) {
    let pending = [request('r1', 'Koffi', { message: 'Je souhaite rejoindre l’équipe.' }), request('r2', 'Mariam')];
    const answered = (id: string, message: string) => () => {
      pending = pending.filter((r) => r.id !== id);
      return json(200, { message });
    };
    return installFetch({
      'GET /api/dashboard/director': () => json(200, dashboard({ pendingRequests: pending })),
      'POST /api/schools/s1/join-requests/r1/approve': answered('r1', 'Demande approuvée.'),
      'POST /api/schools/s1/join-requests/r2/reject': answered('r2', 'Demande refusée.'),
      ...answers,
    });
  }

  it('lists each request with its roles, its message and its age', async () => {
    serveRequests();
    renderPage();
    const row = (await screen.findByText('Koffi Dossou')).closest('li') as HTMLElement;
    expect(within(row).getByText('koffi@exemple.bj')).toBeInTheDocument();
    expect(within(row).getByText('Enseignant')).toBeInTheDocument();
    expect(within(row).getByText('"Je souhaite rejoindre l’équipe."')).toBeInTheDocument();
    expect(within(row).getByText('il y a environ 3 heures')).toBeInTheDocument();
  });

  it('approving calls the service, says so and refreshes the dashboard', async () => {
    const user = userEvent.setup();
    const fetch = serveRequests();
    renderPage();
    await user.click(await screen.findByRole('button', { name: 'Approuver la demande de Koffi Dossou' }));
    await waitFor(() => expect(screen.queryByText('Koffi Dossou')).not.toBeInTheDocument());
    expect(fetch.callsTo('POST /api/schools/s1/join-requests/r1/approve')).toHaveLength(1);
    expect(recordedToasts).toContainEqual(expect.objectContaining({ kind: 'success', text: 'Demande approuvée.' }));
    const counter = screen.getByText('Demandes en attente').parentElement as HTMLElement;
    expect(within(counter).getByText('1')).toBeInTheDocument();
  });

  it('rejecting asks first, and only the confirmation calls the service', async () => {
    const user = userEvent.setup();
    const fetch = serveRequests();
    renderPage();
    await user.click(await screen.findByRole('button', { name: 'Refuser la demande de Mariam Dossou' }));
    const dialog = await screen.findByRole('dialog');
    expect(within(dialog).getByText("La demande d'adhésion de Mariam Dossou sera refusée.")).toBeInTheDocument();
    expect(fetch.callsTo('POST /api/schools/s1/join-requests/r2/reject')).toHaveLength(0);

    await user.click(within(dialog).getByRole('button', { name: 'Annuler' }));
    await waitFor(() => expect(screen.queryByRole('dialog')).not.toBeInTheDocument());
    expect(fetch.callsTo('POST /api/schools/s1/join-requests/r2/reject')).toHaveLength(0);

    await user.click(screen.getByRole('button', { name: 'Refuser la demande de Mariam Dossou' }));
    await user.click(within(await screen.findByRole('dialog')).getByRole('button', { name: 'Refuser' }));
    await waitFor(() => expect(screen.queryByText('Mariam Dossou')).not.toBeInTheDocument());
    expect(fetch.callsTo('POST /api/schools/s1/join-requests/r2/reject')).toHaveLength(1);
    expect(recordedToasts).toContainEqual(expect.objectContaining({ kind: 'success', text: 'Demande refusée.' }));
  });

  it('a request already answered elsewhere reports the refusal as an error', async () => {
    const user = userEvent.setup();
    serveRequests({
      'POST /api/schools/s1/join-requests/r1/approve': () => json(409, { message: 'Cette demande a déjà été traitée.' }),
    });
    renderPage();
    await user.click(await screen.findByRole('button', { name: 'Approuver la demande de Koffi Dossou' }));
    await waitFor(() =>
      expect(recordedToasts).toContainEqual(
        expect.objectContaining({ kind: 'error', text: 'Cette demande a déjà été traitée.' }),
      ),
    );
  });
});
