// How the menus' user block names the signed-in user.
interface NamedUser {
  firstname?: string;
  lastname?: string;
  email?: string;
}

const firstLetter = (text?: string) => (text ?? '').trim().charAt(0);

/** First letters of first and last name, else the e-mail's first letter, else "?", upper case. */
export function userInitials(user: NamedUser | null | undefined): string {
  const fromName = firstLetter(user?.firstname) + firstLetter(user?.lastname);
  const initials = fromName || firstLetter(user?.email) || '?';
  return initials.toLocaleUpperCase('fr-FR');
}

/** The full name, else the e-mail address, else "Utilisateur". */
export function userDisplayName(user: NamedUser | null | undefined): string {
  const name = [user?.firstname, user?.lastname]
    .map((part) => (part ?? '').trim())
    .filter(Boolean)
    .join(' ');
  return name || (user?.email ?? '').trim() || 'Utilisateur';
}
