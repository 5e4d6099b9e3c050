import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { configure, render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { installFetch, json, setNetwork, signIn, type Handler } from '@/test/fakes';
import { recordedToasts } from '@/test/toasts';
import { ChangePasswordForm, canChangePassword } from './ChangePasswordForm';

vi.mock('sonner', () => import('@/test/toasts'));

// The machine running the suite may be busy: give asynchronous screens time to settle.
configure({ asyncUtilTimeout: 5000 });

beforeEach(() => {
  localStorage.clear();
  setNetwork(true);
  signIn('tok');
  recordedToasts.length = 0;
});

afterEach(() => vi.unstubAllGlobals());

describe('when the change may be sent', () => {
  it.each([
    { current: '', next: 'abcdefgh', confirm: 'abcdefgh', ok: false },
    { current: 'old', next: 'abcdefg', confirm: 'abcdefg', ok: false },
    { current: 'old', next: 'abcdefgh', confirm: 'abcdefgX', ok: false },
    { current: 'old', next: 'abcdefgh', confirm: '', ok: false },
    { current: 'old', next: 'abcdefgh', confirm: 'abcdefgh', ok: true },
  ])('$current / $next / $confirm → $ok', ({ current, next, confirm, ok }) => {
    expect(canChangePassword({ currentPassword: current, newPassword: next, confirmPassword: confirm })).toBe(ok);
  });
});

async function fill(current: string, next: string, confirm: string) {
  if (current) await userEvent.type(screen.getByLabelText('Mot de passe actuel'), current);
  if (next) await userEvent.type(screen.getByLabelText('Nouveau mot de passe'), next);
  if (confirm) await userEvent.type(screen.getByLabelText('Confirmer'), confirm);
}

describe('change-password form', () => {
  it('shows the length and mismatch messages and keeps the button disabled', async () => {
    render(<ChangePasswordForm />);
    const button = screen.getByRole('button', { name: 'Modifier le mot de passe' });
    expect(button).toBeDisabled();
    await fill('ancien', 'court', 'autre');
    expect(screen.getByText('Au moins 8 caractères')).toBeInTheDocument();
    expect(screen.getByText('Les mots de passe ne correspondent pas')).toBeInTheDocument();
    expect(button).toBeDisabled();
    await userEvent.clear(screen.getByLabelText('Nouveau mot de passe'));
    await userEvent.type(screen.getByLabelText('Nouveau mot de passe'), 'assez-long');
    await userEvent.clear(screen.getByLabelText('Confirmer'));
    await userEvent.type(screen.getByLabelText('Confirmer'), 'assez-long');
    expect(screen.queryByText('Au moins 8 caractères')).not.toBeInTheDocument();
    expect(screen.queryByText('Les mots de passe ne correspondent pas')).not.toBeInTheDocument();
    expect(button).toBeEnabled();
  });

  it.each<{ case: string; handler: Handler; toast: string; done: boolean }>([
    { case: 'accepted', handler: () => json(200, { message: 'ok' }), toast: 'success: Mot de passe modifié avec succès', done: true },
    { case: 'refused with a message', handler: () => json(400, { message: 'Mot de passe actuel incorrect' }), toast: 'error: Mot de passe actuel incorrect', done: false },
    { case: 'refused without a message', handler: () => json(400, {}), toast: 'error: Une erreur est survenue', done: false },
  ])('$case', async ({ handler, toast, done }) => {
    const f = installFetch({ 'POST /api/user/change-password': handler });
    const onDone = vi.fn();
    render(<ChangePasswordForm onDone={onDone} />);
    await fill('ancien-secret', 'nouveau-secret', 'nouveau-secret');
    await userEvent.click(screen.getByRole('button', { name: 'Modifier le mot de passe' }));
    await waitFor(() => expect(recordedToasts.map((t) => `${t.kind}: ${t.text}`)).toEqual([toast]));
    expect(onDone).toHaveBeenCalledTimes(done ? 1 : 0);
    expect(f.callsTo('POST /api/user/change-password')[0].body).toEqual({
      currentPassword: 'ancien-secret',
      newPassword: 'nouveau-secret',
    });
  });
});
