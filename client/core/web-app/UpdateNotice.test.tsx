import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeShell, removeFakeShell, type FakeShellOptions } from '@/test/fake-shell';
import { UpdateNotice } from './UpdateNotice';

beforeEach(() => {
  vi.useFakeTimers();
  window.__NORVANE_CONFIG__ = { serviceBaseUrl: 'http://ecole.test:8080' };
});

afterEach(() => {
  vi.useRealTimers();
  removeFakeShell();
  delete window.__NORVANE_CONFIG__;
  vi.restoreAllMocks();
});

/** Mounts the notice and lets the 3000 ms check run. */
async function startWith(options: FakeShellOptions = {}) {
  const shell = installFakeShell(options);
  render(<UpdateNotice />);
  await act(async () => {
    await vi.advanceTimersByTimeAsync(3000);
  });
  return shell;
}

async function flush() {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(0);
  });
}

describe('UpdateNotice', () => {
  it('asks the shell once, 3000 ms after start', async () => {
    const shell = installFakeShell();
    render(<UpdateNotice />);
    await act(async () => {
      await vi.advanceTimersByTimeAsync(2999);
    });
    expect(shell.invoke).not.toHaveBeenCalled();
    await act(async () => {
      await vi.advanceTimersByTimeAsync(1);
    });
    expect(shell.invoke).toHaveBeenCalledWith('update_check', {});
    await act(async () => {
      await vi.advanceTimersByTimeAsync(60_000);
    });
    expect(shell.invoke.mock.calls.filter((c) => c[0] === 'update_check')).toHaveLength(1);
  });

  it('makes no check in an ordinary browser', async () => {
    const { container } = render(<UpdateNotice />);
    await act(async () => {
      await vi.advanceTimersByTimeAsync(10_000);
    });
    expect(container).toBeEmptyDOMElement();
  });

  it.each([
    { name: 'no newer release', options: { update: null } },
    { name: 'failed check', options: { checkError: new Error('offline') } },
  ])('shows nothing on $name', async ({ options }) => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    await startWith(options);
    expect(screen.queryByRole('status')).toBeNull();
  });

  it.each([
    {
      face: 'offer',
      options: { canSelfUpdate: true },
      texts: [
        '↻',
        'Nouvelle version disponible',
        "Norvane 0.3.0 est disponible. Vous pouvez l'installer maintenant ou continuer à utiliser la version actuelle.",
      ],
      buttons: ['Plus tard', 'Mettre à jour'],
    },
    {
      face: 'manual',
      options: { canSelfUpdate: false },
      texts: [
        'Norvane 0.3.0 est disponible',
        "Votre installation provient d'un paquet système (.deb ou .rpm) : elle ne peut pas se mettre à jour toute seule. Téléchargez le nouveau paquet depuis cette adresse, puis installez-le par-dessus.",
        'http://ecole.test:8080/telechargements',
        'Le format AppImage, proposé sur la même page, se met à jour automatiquement.',
      ],
      buttons: ['Fermer', 'Copier le lien'],
    },
  ])('shows the $face face', async ({ options, texts, buttons }) => {
    await startWith(options);
    for (const text of texts) expect(screen.getByText(text)).toBeInTheDocument();
    expect(screen.getAllByRole('button').map((b) => b.textContent)).toEqual(buttons);
  });

  it('installs with a progress bar: 1 then 2 bytes of 3 show 33 then 100, then restarts', async () => {
    const shell = await startWith();
    fireEvent.click(screen.getByRole('button', { name: 'Mettre à jour' }));
    await flush();
    expect(screen.getByText("Mise à jour d'Norvane")).toBeInTheDocument();
    expect(screen.getByText('Téléchargement de la version 0.3.0…')).toBeInTheDocument();
    expect(screen.getByText("Ne fermez pas l'application pendant l'installation.")).toBeInTheDocument();
    expect(screen.queryByRole('button')).toBeNull();
    expect(screen.getByText('0 %')).toBeInTheDocument();

    const channel = shell.channel()!;
    act(() => channel.onmessage({ event: 'Started', data: { contentLength: 3 } }));
    act(() => channel.onmessage({ event: 'Progress', data: { chunkLength: 1 } }));
    expect(screen.getByText('33 %')).toBeInTheDocument();
    expect(screen.getByRole('progressbar')).toHaveAttribute('aria-valuenow', '33');
    act(() => channel.onmessage({ event: 'Progress', data: { chunkLength: 2 } }));
    expect(screen.getByText('100 %')).toBeInTheDocument();
    act(() => channel.onmessage({ event: 'Finished' }));

    shell.finishInstall();
    await flush();
    expect(shell.invoke).toHaveBeenLastCalledWith('restart');
  });

  it('keeps 0 % when the size is unknown', async () => {
    const shell = await startWith();
    fireEvent.click(screen.getByRole('button', { name: 'Mettre à jour' }));
    await flush();
    const channel = shell.channel()!;
    act(() => channel.onmessage({ event: 'Started', data: {} }));
    act(() => channel.onmessage({ event: 'Progress', data: { chunkLength: 500 } }));
    act(() => channel.onmessage({ event: 'Finished' }));
    expect(screen.getByText('0 %')).toBeInTheDocument();
    shell.finishInstall();
    await flush();
    expect(shell.invoke).toHaveBeenLastCalledWith('restart');
  });

  it('goes back to the offer with the error and "Réessayer" when the install fails', async () => {
    const errors = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const shell = await startWith();
    fireEvent.click(screen.getByRole('button', { name: 'Mettre à jour' }));
    await flush();
    shell.finishInstall(new Error('signature does not verify'));
    await flush();
    expect(errors).toHaveBeenCalledWith('Erreur de mise à jour :', expect.any(Error));
    expect(screen.getByRole('alert')).toHaveTextContent(
      "La mise à jour n'a pas pu être installée. Vérifiez votre connexion, puis réessayez.",
    );
    expect(shell.invoke).not.toHaveBeenCalledWith('restart');

    fireEvent.click(screen.getByRole('button', { name: 'Réessayer' }));
    await flush();
    expect(screen.queryByRole('alert')).toBeNull();
    expect(screen.getByText('0 %')).toBeInTheDocument();
  });

  it.each([
    { name: 'Plus tard', options: { canSelfUpdate: true } },
    { name: 'Fermer', options: { canSelfUpdate: false } },
  ])('"$name" closes the notice and releases the update', async ({ name, options }) => {
    const shell = await startWith(options);
    fireEvent.click(screen.getByRole('button', { name }));
    expect(screen.queryByRole('status')).toBeNull();
    expect(shell.invoke).toHaveBeenCalledWith('update_close', { rid: 5 });
  });

  it('copies the download page address and says so for 3000 ms', async () => {
    const writeText = vi.fn().mockResolvedValue(undefined);
    Object.defineProperty(navigator, 'clipboard', { value: { writeText }, configurable: true });
    await startWith({ canSelfUpdate: false });
    fireEvent.click(screen.getByRole('button', { name: 'Copier le lien' }));
    await flush();
    expect(writeText).toHaveBeenCalledWith('http://ecole.test:8080/telechargements');
    expect(screen.getByRole('button', { name: 'Lien copié' })).toBeInTheDocument();
    await act(async () => {
      await vi.advanceTimersByTimeAsync(2999);
    });
    expect(screen.getByRole('button', { name: 'Lien copié' })).toBeInTheDocument();
    await act(async () => {
      await vi.advanceTimersByTimeAsync(1);
    });
    expect(screen.getByRole('button', { name: 'Copier le lien' })).toBeInTheDocument();
  });

  it('logs a refused copy and keeps the button text', async () => {
    const errors = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const writeText = vi.fn().mockRejectedValue(new Error('denied'));
    Object.defineProperty(navigator, 'clipboard', { value: { writeText }, configurable: true });
    await startWith({ canSelfUpdate: false });
    fireEvent.click(screen.getByRole('button', { name: 'Copier le lien' }));
    await flush();
    expect(errors).toHaveBeenCalledWith('Copie du lien impossible :', expect.any(Error));
    expect(screen.getByRole('button', { name: 'Copier le lien' })).toBeInTheDocument();
  });
});
