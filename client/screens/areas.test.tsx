import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { configure, act, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { QueryClientProvider } from '@tanstack/react-query';
import { createMemoryRouter, RouterProvider } from 'react-router';
import { installFetch, json, setNetwork } from '@/test/fakes';
import { recordedToasts } from '@/test/toasts';
import { queryClient } from '@/core/query-cache';
import { queueStore } from '@/core/offline-queue';
import { useSessionStore } from '@/core/session';
import { isDirector } from '@/core/roles';
import { RoleGuard } from '@/core/navigation/RoleGuard';
import { routes } from './index';
import { usePageTitleStore } from '@/core/page-title';

vi.mock('sonner', () => import('@/test/toasts'));

// The machine running the suite may be busy: give asynchronous screens time to settle.
configure({ asyncUtilTimeout: 5000 });

type Router = ReturnType<typeof createMemoryRouter>;

function signInAs(roles: string[] | null, names: { firstname?: string; lastname?: string; email?: string } = {}) {
  useSessionStore.setState({ user: roles ? { token: 'tok', roles, ...names } : null });
}

async function open(path: string): Promise<Router> {
  const router = createMemoryRouter(routes, { initialEntries: [path] });
  render(
    <QueryClientProvider client={queryClient}>
      <RouterProvider router={router} />
    </QueryClientProvider>,
  );
  // Lazy layouts and screens resolve over a few ticks.
  await waitFor(() => expect(router.state.navigation.state).toBe('idle'));
  await act(async () => {
    await new Promise((resolve) => setTimeout(resolve, 0));
  });
  return router;
}

// Compiling the lazy modules the first time takes longer than a wait allows.
beforeAll(async () => {
  await Promise.all([
    import('@/core/navigation/GuestLayout'),
    import('@/core/navigation/ManagementLayout'),
    import('@/core/navigation/CashierLayout'),
    import('@/core/navigation/TeacherLayout'),
    import('@/core/session/LoginPage'),
    import('@/core/session/ForgotPasswordPage'),
    import('./dashboard/NotificationsPage'),
    import('@/core/offline-queue/OfflineQueuePage'),
    import('@/core/navigation/NotFoundPage'),
  ]);
}, 30_000);

beforeEach(async () => {
  localStorage.clear();
  sessionStorage.clear();
  await queueStore.clear();
  queryClient.clear();
  setNetwork(true);
  recordedToasts.length = 0;
  installFetch({
    'GET /api/me/roles': () => json(200, { roles: useSessionStore.getState().user?.roles ?? [] }),
    'GET /api/notifications': () => json(200, { items: [], unreadCount: 0 }),
    'GET /api/dashboard/teacher': () => json(200, { hasAccess: true, availableSchools: [] }),
  });
});

afterEach(() => {
  vi.unstubAllGlobals();
});

describe('area guards', () => {
  it.each([
    { who: 'guest', roles: null, path: '/notifications', lands: '/', area: null },
    { who: 'guest', roles: null, path: '/enseignant/file-attente', lands: '/', area: null },
    { who: 'guest', roles: null, path: '/caisse/notifications', lands: '/', area: null },
    { who: 'director', roles: ['ROLE_DIRECTOR'], path: '/notifications', lands: '/notifications', area: 'Espace Responsable' },
    { who: 'director', roles: ['ROLE_DIRECTOR'], path: '/', lands: '/dashboard', area: 'Espace Responsable' },
    { who: 'director', roles: ['ROLE_DIRECTOR'], path: '/forgot-password', lands: '/dashboard', area: 'Espace Responsable' },
    { who: 'director', roles: ['ROLE_DIRECTOR'], path: '/caisse/file-attente', lands: '/dashboard', area: 'Espace Responsable' },
    { who: 'director', roles: ['ROLE_DIRECTOR'], path: '/enseignant/notifications', lands: '/dashboard', area: 'Espace Responsable' },
    { who: 'teacher', roles: ['ROLE_TEACHER'], path: '/notifications', lands: '/enseignant/dashboard', area: 'Espace Enseignant' },
    { who: 'teacher', roles: ['ROLE_TEACHER'], path: '/enseignant/file-attente', lands: '/enseignant/file-attente', area: 'Espace Enseignant' },
    { who: 'teacher', roles: ['ROLE_TEACHER'], path: '/', lands: '/enseignant/dashboard', area: 'Espace Enseignant' },
    { who: 'teacher and director', roles: ['ROLE_TEACHER', 'ROLE_DIRECTOR'], path: '/notifications', lands: '/notifications', area: 'Espace Responsable' },
    { who: 'teacher and director', roles: ['ROLE_TEACHER', 'ROLE_DIRECTOR'], path: '/enseignant/notifications', lands: '/enseignant/notifications', area: 'Espace Enseignant' },
    { who: 'cashier', roles: ['ROLE_CASHIER'], path: '/notifications', lands: '/caisse/scolarites', area: 'Espace Caissier' },
    { who: 'cashier', roles: ['ROLE_CASHIER'], path: '/caisse/notifications', lands: '/caisse/notifications', area: 'Espace Caissier' },
    { who: 'cashier and secretary', roles: ['ROLE_CASHIER', 'ROLE_SECRETARY'], path: '/file-attente', lands: '/file-attente', area: 'Espace Responsable' },
    { who: 'cashier and secretary', roles: ['ROLE_CASHIER', 'ROLE_SECRETARY'], path: '/caisse/file-attente', lands: '/caisse/file-attente', area: 'Espace Caissier' },
    { who: 'supervisor', roles: ['ROLE_SUPERVISOR'], path: '/', lands: '/suivi-seances', area: 'Espace Responsable' },
    { who: 'user without area role', roles: [], path: '/notifications', lands: '/notifications', area: 'Espace Responsable' },
    { who: 'administrator', roles: ['ROLE_ADMIN'], path: '/enseignant/notifications', lands: '/dashboard', area: 'Espace Responsable' },
  ])('$who opening $path lands on $lands', async ({ roles, path, lands, area }) => {
    signInAs(roles);
    const router = await open(path);
    await waitFor(() => expect(router.state.location.pathname).toBe(lands));
    if (area) expect(await screen.findByRole('complementary', { name: area })).toBeInTheDocument();
    else expect(screen.queryByRole('complementary', { name: /^Espace/ })).not.toBeInTheDocument();
  });

  it('a guest on "/" sees the log-in form', async () => {
    signInAs(null);
    await open('/');
    expect(await screen.findByRole('button', { name: 'Se connecter' })).toBeInTheDocument();
    await waitFor(() => expect(document.title).toBe('Connexion - Norvane'));
  });

  it.each([
    { roles: ['ROLE_DIRECTOR'], path: '/nulle-part', area: 'Espace Responsable', home: '/dashboard' },
    { roles: ['ROLE_DIRECTOR'], path: '/classes/inconnue/encore', area: 'Espace Responsable', home: '/dashboard' },
    { roles: ['ROLE_CASHIER'], path: '/caisse/nulle-part', area: 'Espace Caissier', home: '/caisse/scolarites' },
    { roles: ['ROLE_TEACHER'], path: '/enseignant/nulle-part', area: 'Espace Enseignant', home: '/enseignant/dashboard' },
  ])('an unknown address $path shows "Page introuvable" inside the $area layout', async ({ roles, path, area, home }) => {
    signInAs(roles);
    const router = await open(path);
    expect(await screen.findByRole('complementary', { name: area })).toBeInTheDocument();
    // The top bar's title and the card's heading.
    expect(await screen.findByRole('heading', { level: 1, name: 'Page introuvable' })).toBeInTheDocument();
    expect(screen.getByRole('heading', { level: 2, name: 'Page introuvable' })).toBeInTheDocument();
    expect(router.state.location.pathname).toBe(path);
    expect(screen.getByRole('link', { name: "Retour à l'accueil" })).toHaveAttribute('href', home);
    await waitFor(() => expect(document.title).toBe('Page introuvable - Norvane'));
  });

  it('a guest opening an unknown address is sent to the log-in screen', async () => {
    signInAs(null);
    const router = await open('/nulle-part');
    await waitFor(() => expect(router.state.location.pathname).toBe('/'));
    expect(await screen.findByRole('button', { name: 'Se connecter' })).toBeInTheDocument();
  });

  it('role changes re-run the redirects at once', async () => {
    signInAs(['ROLE_TEACHER', 'ROLE_DIRECTOR']);
    const router = await open('/notifications');
    await screen.findByRole('complementary', { name: 'Espace Responsable' });
    act(() => signInAs(['ROLE_TEACHER']));
    await waitFor(() => expect(router.state.location.pathname).toBe('/enseignant/dashboard'));
  });
});

describe('side menu and user block', () => {
  it.each([
    { roles: ['ROLE_DIRECTOR'], path: '/notifications', switchTo: null, base: '' },
    { roles: ['ROLE_TEACHER', 'ROLE_DIRECTOR'], path: '/notifications', switchTo: 'Passer en mode Enseignant', base: '' },
    { roles: ['ROLE_TEACHER'], path: '/enseignant/notifications', switchTo: null, base: '/enseignant' },
    { roles: ['ROLE_TEACHER', 'ROLE_PRINCIPAL'], path: '/enseignant/notifications', switchTo: 'Passer en mode Responsable', base: '/enseignant' },
    { roles: ['ROLE_CASHIER'], path: '/caisse/notifications', switchTo: null, base: '/caisse' },
  ])('$roles at $path', async ({ roles, path, switchTo, base }) => {
    signInAs(roles, { firstname: 'Awa', lastname: 'Diallo', email: 'awa@demo.test' });
    await open(path);
    const menu = await screen.findByRole('complementary');
    expect(within(menu).getByRole('button', { name: "Guide d'utilisation" })).toBeInTheDocument();
    expect(within(menu).getByRole('button', { name: 'Déconnexion' })).toBeInTheDocument();
    for (const label of ['Passer en mode Enseignant', 'Passer en mode Responsable']) {
      expect(within(menu).queryByText(label) !== null).toBe(label === switchTo);
    }
    if (base === '/enseignant') {
      expect(within(menu).getByText('EN')).toBeInTheDocument();
      expect(within(menu).getByText('Enseignant')).toBeInTheDocument();
      expect(within(menu).getByText('Connecté')).toBeInTheDocument();
    } else {
      expect(within(menu).getByText('AD')).toBeInTheDocument();
      expect(within(menu).getByText('Awa Diallo')).toBeInTheDocument();
      expect(within(menu).getByText('awa@demo.test')).toBeInTheDocument();
    }
    expect(screen.getByRole('link', { name: 'Notifications' })).toHaveAttribute('href', `${base}/notifications`);
  });

  it('opens one group at a time and highlights the current entry', async () => {
    signInAs(['ROLE_DIRECTOR']);
    await open('/notifications');
    const nav = await screen.findByRole('navigation', { name: 'Menu principal' });
    // No entry is current on /notifications: "Gestion" is open.
    expect(within(nav).getByRole('button', { name: 'Gestion' })).toHaveAttribute('aria-expanded', 'true');
    expect(within(nav).queryByRole('link', { name: 'Classes' })).not.toBeInTheDocument();
    await userEvent.click(within(nav).getByRole('button', { name: 'Pédagogie' }));
    expect(within(nav).getByRole('link', { name: 'Classes' })).toBeInTheDocument();
    expect(within(nav).getByRole('button', { name: 'Gestion' })).toHaveAttribute('aria-expanded', 'false');
    await userEvent.click(within(nav).getByRole('button', { name: 'Pédagogie' }));
    expect(within(nav).queryByRole('link', { name: 'Classes' })).not.toBeInTheDocument();
  });

  it('the drawer closes on an outside click and on an entry', async () => {
    signInAs(['ROLE_DIRECTOR']);
    const router = await open('/notifications');
    const menu = await screen.findByRole('complementary');
    const button = screen.getByRole('button', { name: 'Ouvrir le menu' });
    await userEvent.click(button);
    expect(menu).toHaveAttribute('data-open', 'true');
    await userEvent.click(screen.getByTestId('drawer-backdrop'));
    expect(menu).toHaveAttribute('data-open', 'false');
    await userEvent.click(button);
    await userEvent.click(within(menu).getByRole('link', { name: 'Tableau de bord' }));
    await waitFor(() => expect(router.state.location.pathname).toBe('/dashboard'));
  });
});

describe('top bar', () => {
  it('shows the queue badge with its count only when changes wait, linked to the area queue', async () => {
    signInAs(['ROLE_TEACHER']);
    await open('/enseignant/notifications');
    await screen.findByRole('complementary');
    expect(screen.queryByTitle('Modifications en attente de synchronisation')).not.toBeInTheDocument();
    await act(async () => {
      await queueStore.enqueue({ endpoint: '/api/x', method: 'POST', body: {}, meta: { description: 'x' } });
      await queueStore.enqueue({ endpoint: '/api/y', method: 'POST', body: {}, meta: { description: 'y' } });
    });
    const badge = await screen.findByTitle('Modifications en attente de synchronisation');
    expect(badge).toHaveAttribute('href', '/enseignant/file-attente');
    await waitFor(() => expect(badge).toHaveTextContent('2'));
    await act(async () => {
      await queueStore.clear();
    });
    await waitFor(() => expect(screen.queryByTitle('Modifications en attente de synchronisation')).not.toBeInTheDocument());
  });

  it('shows the screen title as the heading', async () => {
    signInAs(['ROLE_DIRECTOR']);
    await open('/file-attente');
    expect(await screen.findByRole('heading', { level: 1, name: "File d'attente hors-ligne" })).toBeInTheDocument();
  });
});

describe('role guard', () => {
  it.each([
    { roles: ['ROLE_DIRECTOR'], shown: true },
    { roles: ['ROLE_ADMIN'], shown: true },
    { roles: ['ROLE_DEAN'], shown: false },
    { roles: ['ROLE_SUPERVISOR'], shown: false },
  ])('isDirector with $roles: shown $shown', async ({ roles, shown }) => {
    signInAs(roles);
    usePageTitleStore.setState({ title: 'Norvane' });
    const router = createMemoryRouter([
      { path: '/', element: <RoleGuard allow={isDirector}><p>Contrats</p></RoleGuard> },
    ]);
    render(<RouterProvider router={router} />);
    expect(screen.queryByText('Contrats') !== null).toBe(shown);
    expect(screen.queryByText('Écran réservé') !== null).toBe(!shown);
    if (!shown) {
      expect(
        screen.getByText(
          "Votre rôle dans l'établissement ne donne pas accès à cet écran. Rapprochez-vous de la direction si vous pensez qu'il s'agit d'une erreur.",
        ),
      ).toBeInTheDocument();
      const back = screen.getByRole('link', { name: 'Retour au tableau de bord' });
      expect(back).toHaveAttribute('href', roles.includes('ROLE_SUPERVISOR') ? '/suivi-seances' : '/dashboard');
      await waitFor(() => expect(usePageTitleStore.getState().title).toBe('Accès restreint'));
    }
  });
});
