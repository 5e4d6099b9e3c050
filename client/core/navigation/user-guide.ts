// "Guide d'utilisation": the documentation is reached through a short-lived ticket that the
// service issues to the signed-in user.
import { toast } from 'sonner';
import { api } from '@/core/api';
import { serviceBaseUrl } from '@/core/config';
import { pageLoad } from './page-load';

export const GUIDE_TICKET_PATH = '/api/docs/ticket';

/**
 * The address to load, or null when the answer's `url` is missing or is not a web address
 * (a `javascript:` or `data:` address would run in our page when loaded in this window).
 */
export function guideAddress(url: unknown): string | null {
  if (typeof url !== 'string' || url.trim() === '') return null;
  try {
    const base = serviceBaseUrl() || window.location.href;
    const resolved = new URL(url, base);
    return resolved.protocol === 'http:' || resolved.protocol === 'https:' ? resolved.href : null;
  } catch {
    return null;
  }
}

/** An empty new window that cannot reach back to this page; null when the browser blocked it. */
function openDetachedWindow(): Window | null {
  const opened = window.open('', '_blank');
  if (opened) {
    try {
      opened.opener = null;
    } catch {
      // Some browsers refuse the assignment; the window is still usable.
    }
  }
  return opened;
}

/**
 * Opens the window at once (inside the click, so that pop-up blockers allow it), then asks for
 * the ticket and loads its address there, or here when the window was blocked.
 */
export async function openUserGuide(): Promise<void> {
  const guideWindow = openDetachedWindow();
  try {
    const answer = await api.post<{ url?: unknown } | undefined>(GUIDE_TICKET_PATH, {}, { skipOfflineQueue: true });
    const address = guideAddress(answer?.url);
    if (!address) throw new Error('Adresse du guide absente');
    if (guideWindow) guideWindow.location.href = address;
    else pageLoad.assign(address);
  } catch (error) {
    guideWindow?.close();
    console.error("Erreur d'ouverture du guide :", error);
    toast.error('Documentation indisponible', { description: "Impossible d'ouvrir le guide d'utilisation." });
  }
}
