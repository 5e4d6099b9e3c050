import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { configure, act, render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { QueryClientProvider } from '@tanstack/react-query';
import { createMemoryRouter, RouterProvider } from 'react-router';
import { hang, installFetch, json, makeJwt, setNetwork, type Handler } from '@/test/fakes';
import { recordedToasts } from '@/test/toasts';
import { queryClient } from '@/core/query-cache';
import { queueStore } from '@/core/offline-queue';
import { buildRoutes } from '@/core/navigation/routes';
import { useSessionStore } from './store';

vi.mock('sonner', () => import('@/test/toasts'));

// The machine running the suite may be busy: give asynchronous screens time to settle.
configure({ asyncUtilTimeout: 5000 });

const toastTexts = () => recordedToasts.map((t) => `${t.kind}: ${t.text}`);

async function open(path: string) {
  const router = createMemoryRouter(buildRoutes([]), { initialEntries: [path] });
  render(
    <QueryClientProvider client={queryClient}>
      <RouterProvider router={router} />
    </QueryClientProvider>,
  );
  await waitFor(() => expect(router.state.navigation.state).toBe('idle'));
  await act(async () => {
    await new Promise((resolve) => setTimeout(resolve, 0));
  });
  return router;
}

const loginAnswer = (roles: string[]) =>
  json(200, {
    token: makeJwt({ roles, email: 'prof@demo.test', firstname: 'Ali', lastname: 'Sow' }),
    refresh_token: 'r1',
    roles,
    user: { firstname: 'Ali', lastname: 'Sow', email: 'prof@demo.test' },
  });

beforeAll(async () => {
  await Promise.all([
    import('@/core/navigation/GuestLayout'),
    import('./LoginPage'),
    import('./ForgotPasswordPage'),
    import('./ResetPasswordPage'),
  ]);
}, 30_000);

beforeEach(async () => {
  localStorage.clear();
  sessionStorage.clear();
  await queueStore.clear();
  useSessionStore.setState({ user: null });
  setNetwork(true);
  recordedToasts.length = 0;
});

afterEach(() => {
  vi.unstubAllGlobals();
});

describe('log-in screen', () => {
  it.each([
    { identifier: '', password: '', messages: ["L'e-mail ou le NPI est requis", 'Le mot de passe est requis'] },
    {
      identifier: '123456789',
      password: '12345',
      messages: ['Entrez une adresse e-mail valide ou un NPI (10 chiffres)', 'Le mot de passe doit contenir au moins 6 caractères'],
    },
    { identifier: '1234567890', password: '12345', messages: ['Le mot de passe doit contenir au moins 6 caractères'] },
  ])('"$identifier" / "$password" shows $messages', async ({ identifier, password, messages }) => {
    const f = installFetch({});
    await open('/');
    if (identifier) await userEvent.type(screen.getByLabelText('E-mail ou NPI'), identifier);
    if (password) await userEvent.type(screen.getByLabelText('Mot de passe'), password);
    await userEvent.click(screen.getByRole('button', { name: 'Se connecter' }));
    await waitFor(() => expect(screen.getAllByRole('alert').map((a) => a.textContent)).toEqual(messages));
    expect(f.calls).toHaveLength(0);
  });

  it.each<{ case: string; handler: Handler }>([
    { case: 'wrong password', handler: () => json(401, { message: 'Invalid credentials.' }) },
    { case: 'service error', handler: () => json(500, {}) },
    {
      case: 'no connection',
      handler: () => {
        throw new TypeError('Failed to fetch');
      },
    },
  ])('$case: "Identifiants incorrects", the form stays filled', async ({ handler }) => {
    installFetch({ 'POST /api/login': handler, 'GET /api/health': () => json(200, {}) });
    const router = await open('/');
    await userEvent.type(screen.getByLabelText('E-mail ou NPI'), 'directeur@demo.norvane.test');
    await userEvent.type(screen.getByLabelText('Mot de passe'), 'mauvais');
    await userEvent.click(screen.getByRole('button', { name: 'Se connecter' }));
    await waitFor(() => expect(toastTexts()).toEqual(['error: Identifiants incorrects']));
    expect(router.state.location.pathname).toBe('/');
    expect(screen.getByLabelText('E-mail ou NPI')).toHaveValue('directeur@demo.norvane.test');
    expect(screen.getByLabelText('Mot de passe')).toHaveValue('mauvais');
  });

  it.each([
    { remember: true, roles: ['ROLE_TEACHER'], lands: '/enseignant/dashboard', storage: 'local' },
    { remember: false, roles: ['ROLE_CASHIER'], lands: '/caisse/scolarites', storage: 'session' },
    { remember: true, roles: ['ROLE_TEACHER', 'ROLE_DIRECTOR'], lands: '/dashboard', storage: 'local' },
  ])('signs in ($roles, remember $remember) and lands on $lands', async ({ remember, roles, lands, storage }) => {
    let release: () => void = () => undefined;
    const gate = new Promise<void>((resolve) => (release = resolve));
    const f = installFetch({
      'POST /api/login': async () => {
        await gate;
        return loginAnswer(roles);
      },
    });
    const router = await open('/');
    await userEvent.type(screen.getByLabelText('E-mail ou NPI'), 'prof@demo.test');
    await userEvent.type(screen.getByLabelText('Mot de passe'), 'secret123');
    const box = screen.getByLabelText('Se souvenir de moi');
    expect(box).toBeChecked();
    if (!remember) await userEvent.click(box);
    await userEvent.click(screen.getByRole('button', { name: 'Se connecter' }));
    expect(await screen.findByRole('button', { name: 'Connexion en cours...' })).toBeDisabled();
    release();
    await waitFor(() => expect(router.state.location.pathname).toBe(lands));
    expect(toastTexts()).toContain('success: Connexion réussie');
    expect(f.callsTo('POST /api/login')[0].body).toEqual({ username: 'prof@demo.test', password: 'secret123' });
    const kept = storage === 'local' ? localStorage : sessionStorage;
    expect(JSON.parse(kept.getItem('auth') ?? '{}').roles).toEqual(roles);
  });

  it('shows or hides the password', async () => {
    installFetch({});
    await open('/');
    const field = screen.getByLabelText('Mot de passe');
    expect(field).toHaveAttribute('type', 'password');
    await userEvent.click(screen.getByRole('button', { name: 'Afficher le mot de passe' }));
    expect(field).toHaveAttribute('type', 'text');
    await userEvent.click(screen.getByRole('button', { name: 'Masquer le mot de passe' }));
    expect(field).toHaveAttribute('type', 'password');
  });
});

describe('forgotten password screen', () => {
  it('sends the identifier and shows the e-mail notice', async () => {
    const f = installFetch({ 'POST /api/password/forgot': () => json(200, { message: 'ok' }) });
    await open('/forgot-password');
    await waitFor(() => expect(document.title).toBe('Mot de passe oublié - Norvane'));
    await userEvent.type(screen.getByLabelText('E-mail ou NPI'), '1234567890');
    await userEvent.click(screen.getByRole('button', { name: 'Envoyer le lien' }));
    expect(await screen.findByText('Vérifiez vos emails')).toBeInTheDocument();
    expect(
      screen.getByText(
        "Si un compte correspond à cet identifiant, un email contenant un lien de réinitialisation vient d'être envoyé. Le lien expire dans 30 minutes.",
      ),
    ).toBeInTheDocument();
    expect(screen.getByRole('link', { name: 'Retour à la connexion' })).toHaveAttribute('href', '/');
    expect(f.callsTo('POST /api/password/forgot')[0].body).toEqual({ identifier: '1234567890' });
  });

  it('says so when the request fails, and keeps the form', async () => {
    installFetch({ 'POST /api/password/forgot': () => json(500, {}) });
    await open('/forgot-password');
    await userEvent.type(screen.getByLabelText('E-mail ou NPI'), 'a@b.bj');
    await userEvent.click(screen.getByRole('button', { name: 'Envoyer le lien' }));
    await waitFor(() => expect(toastTexts()).toEqual(['error: Une erreur est survenue. Réessayez.']));
    expect(screen.getByRole('button', { name: 'Envoyer le lien' })).toBeInTheDocument();
  });

  it('shows "Envoi en cours..." while sending', async () => {
    installFetch({ 'POST /api/password/forgot': hang });
    await open('/forgot-password');
    await userEvent.type(screen.getByLabelText('E-mail ou NPI'), 'a@b.bj');
    await userEvent.click(screen.getByRole('button', { name: 'Envoyer le lien' }));
    expect(await screen.findByRole('button', { name: 'Envoi en cours...' })).toBeDisabled();
  });
});

describe('new password screen', () => {
  it('shows the mismatch under the confirmation', async () => {
    const f = installFetch({});
    await open('/reset-password/tok-123');
    await userEvent.type(screen.getByLabelText('Nouveau mot de passe'), 'nouveau-secret');
    await userEvent.type(screen.getByLabelText('Confirmer le mot de passe'), 'autre-secret');
    await userEvent.click(screen.getByRole('button', { name: 'Réinitialiser et se connecter' }));
    const confirm = screen.getByLabelText('Confirmer le mot de passe');
    await waitFor(() => expect(confirm).toHaveAccessibleDescription('Les mots de passe ne correspondent pas'));
    expect(screen.getByLabelText('Nouveau mot de passe')).not.toHaveAccessibleDescription();
    expect(f.calls).toHaveLength(0);
  });

  it('one eye button shows both fields', async () => {
    installFetch({});
    await open('/reset-password/tok-123');
    await userEvent.click(screen.getByRole('button', { name: 'Afficher le mot de passe' }));
    expect(screen.getByLabelText('Nouveau mot de passe')).toHaveAttribute('type', 'text');
    expect(screen.getByLabelText('Confirmer le mot de passe')).toHaveAttribute('type', 'text');
  });

  it.each([
    { case: 'accepted', handler: () => loginAnswer(['ROLE_TEACHER']), toast: 'success: Mot de passe modifié. Vous êtes connecté.', lands: '/enseignant/dashboard' },
    { case: 'expired link', handler: () => json(400, { message: 'Lien expiré' }), toast: 'error: Lien invalide ou expiré. Refaites une demande.', lands: '/reset-password/tok-123' },
  ])('$case', async ({ handler, toast, lands }) => {
    const f = installFetch({ 'POST /api/password/reset': handler });
    const router = await open('/reset-password/tok-123');
    await userEvent.type(screen.getByLabelText('Nouveau mot de passe'), 'nouveau-secret');
    await userEvent.type(screen.getByLabelText('Confirmer le mot de passe'), 'nouveau-secret');
    await userEvent.click(screen.getByRole('button', { name: 'Réinitialiser et se connecter' }));
    await waitFor(() => expect(toastTexts()).toContain(toast));
    await waitFor(() => expect(router.state.location.pathname).toBe(lands));
    expect(f.callsTo('POST /api/password/reset')[0].body).toEqual({ token: 'tok-123', password: 'nouveau-secret' });
  });
});
