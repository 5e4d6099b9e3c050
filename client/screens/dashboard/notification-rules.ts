// Pure rules of the notifications screen.

/**
 * The address to load when a notification is opened, or null. Only a relative path of this
 * origin is followed: it must start with one "/" (not "//", nor "/\" that browsers read as
 * "//"), and must still point at this page's scheme and host once resolved, so that a
 * notification cannot send the user to another site or run a script. Scheme and host are
 * compared rather than `origin`, which is "null" for the desktop program's own scheme.
 */
export function followableLink(link: unknown, pageAddress: string = window.location.href): string | null {
  if (typeof link !== 'string' || !link.startsWith('/')) return null;
  if (link.startsWith('//') || link.startsWith('/\\')) return null;
  try {
    const here = new URL(pageAddress);
    const resolved = new URL(link, here);
    if (resolved.protocol !== here.protocol || resolved.host !== here.host) return null;
    return resolved.pathname + resolved.search + resolved.hash;
  } catch {
    return null;
  }
}

/** "1 non lue", "3 non lues"; null when nothing is unread (no badge). */
export function unreadBadgeText(unreadCount: number | undefined): string | null {
  if (!unreadCount || unreadCount <= 0) return null;
  return `${unreadCount} non lue${unreadCount > 1 ? 's' : ''}`;
}
