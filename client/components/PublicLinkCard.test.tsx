import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { recordedToasts } from '@/test/toasts';
import { PublicLinkCard } from './PublicLinkCard';

vi.mock('sonner', () => import('@/test/toasts'));

const URL_ = 'https://ecole.example/inscription/s-1';
const TITLE = "Lien d'inscription en ligne";
const DESCRIPTION = 'Partagez ce lien avec les parents.';

function stubClipboard(refuse = false) {
  const writeText = vi.fn(() => (refuse ? Promise.reject(new Error('refusé')) : Promise.resolve()));
  // userEvent installs its own clipboard on navigator; ours replaces it after setup.
  Object.defineProperty(navigator, 'clipboard', { value: { writeText }, configurable: true });
  return writeText;
}

function stubShare(share: (() => Promise<void>) | undefined) {
  Object.defineProperty(navigator, 'share', { value: share && vi.fn(share), configurable: true });
  return navigator.share as unknown as ReturnType<typeof vi.fn> | undefined;
}

beforeEach(() => {
  recordedToasts.length = 0;
});
afterEach(() => {
  stubShare(undefined);
  vi.restoreAllMocks();
});

describe('public link card', () => {
  it.each([
    { platform: 'no share sheet', share: undefined, copies: true, shared: false },
    { platform: 'a share sheet', share: () => Promise.resolve(), copies: false, shared: true },
    {
      platform: 'a share sheet the user cancels',
      share: () => Promise.reject(new DOMException('annulé', 'AbortError')),
      copies: false,
      shared: true,
    },
    {
      platform: 'a share sheet that refuses',
      share: () => Promise.reject(new DOMException('interdit', 'NotAllowedError')),
      copies: true,
      shared: true,
    },
  ])('"Partager le lien" with $platform: copies $copies', async ({ share, copies, shared }) => {
    const user = userEvent.setup();
    const writeText = stubClipboard();
    const sheet = stubShare(share);
    render(<PublicLinkCard title={TITLE} description={DESCRIPTION} url={URL_} />);
    expect(screen.getByRole('region', { name: TITLE })).toHaveTextContent(URL_);
    await user.click(screen.getByRole('button', { name: 'Partager le lien' }));
    if (shared) expect(sheet).toHaveBeenCalledWith({ title: TITLE, text: DESCRIPTION, url: URL_ });
    await waitFor(() => expect(writeText.mock.calls).toEqual(copies ? [[URL_]] : []));
    if (copies) {
      await waitFor(() =>
        expect(recordedToasts).toEqual([{ kind: 'success', text: 'Lien copié dans le presse-papiers', options: undefined }]),
      );
    } else expect(recordedToasts).toEqual([]);
  });

  it('copies, or says the clipboard refused, and opens the address in a new tab', async () => {
    const user = userEvent.setup();
    const open = vi.spyOn(window, 'open').mockReturnValue(null);
    stubClipboard(true);
    render(<PublicLinkCard title={TITLE} description={DESCRIPTION} url={URL_} />);
    await user.click(screen.getByRole('button', { name: 'Copier le lien' }));
    await waitFor(() => expect(recordedToasts.map((t) => t.text)).toEqual(['Impossible de copier le lien']));
    await user.click(screen.getByRole('button', { name: 'Ouvrir dans un nouvel onglet' }));
    expect(open).toHaveBeenCalledWith(URL_, '_blank', 'noopener,noreferrer');
  });

  it('disables every button while the address is unknown', () => {
    render(<PublicLinkCard title={TITLE} description={DESCRIPTION} url="" />);
    for (const name of ['Copier le lien', 'Partager le lien', 'Ouvrir dans un nouvel onglet'])
      expect(screen.getByRole('button', { name })).toBeDisabled();
  });
});
