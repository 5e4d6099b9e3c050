// Rules of the parents screen: the smartphone choice, names and counts as shown, the
// service's own mail domain, and the texts of a pupil found by its number.
import type { FoundStudent } from '@/services/parents.service';

export type SmartphoneChoice = 'yes' | 'no' | 'unknown';

export const SMARTPHONE_OPTIONS: { value: SmartphoneChoice; label: string }[] = [
  { value: 'yes', label: 'Oui' },
  { value: 'no', label: 'Non' },
  { value: 'unknown', label: 'Inconnu' },
];

export function smartphoneChoice(hasSmartphone: boolean | null | undefined): SmartphoneChoice {
  if (hasSmartphone === true) return 'yes';
  if (hasSmartphone === false) return 'no';
  return 'unknown';
}

/** The value sent for a choice: "Inconnu" is null. */
export function smartphoneValue(choice: SmartphoneChoice): boolean | null {
  return choice === 'yes' ? true : choice === 'no' ? false : null;
}

export function smartphoneLabel(hasSmartphone: boolean | null | undefined): string {
  return SMARTPHONE_OPTIONS.find((option) => option.value === smartphoneChoice(hasSmartphone))!.label;
}

/** "{lastname} {firstname}". */
export function personName(person: { lastname?: string | null; firstname?: string | null }): string {
  return [person.lastname, person.firstname].filter((part) => part && part.trim() !== '').join(' ');
}

/** "1 enfant", "2 enfants": the plural above one. */
export function childrenCountLabel(count: number): string {
  return `${count} ${count > 1 ? 'enfants' : 'enfant'}`;
}

/** "Page 2 sur 5 (93 resultats)". */
export function pageLabel(page: number, totalPages: number, totalItems: number): string {
  return `Page ${page} sur ${totalPages} (${totalItems} resultats)`;
}

/**
 * The service's own mail domain: the host of its address, without a leading "www.". The
 * service gives addresses in it to parents who have none of their own. null when unknown.
 */
export function ownMailDomain(serviceOrigin: string): string | null {
  if (serviceOrigin === '') return null;
  try {
    const host = new URL(serviceOrigin).hostname.toLowerCase();
    return host === '' ? null : host.replace(/^www\./, '');
  } catch {
    return null;
  }
}

/** The e-mail as the details show it: "-" when missing or in the service's own domain (or one under it). */
export function detailsEmail(email: string | null | undefined, domain: string | null): string {
  const address = (email ?? '').trim();
  if (address === '') return '-';
  if (domain) {
    const emailDomain = address.slice(address.lastIndexOf('@') + 1).toLowerCase();
    if (emailDomain === domain || emailDomain.endsWith(`.${domain}`)) return '-';
  }
  return address;
}

/** "{lastname} {firstname} - {matricule, else Educmaster number, else "sans matricule"}". */
export function foundStudentLabel(student: FoundStudent): string {
  const number = student.idNumber?.trim() || student.educmasterNumber?.trim() || 'sans matricule';
  return `${personName(student)} - ${number}`;
}

/** The notice for a pupil who already has parents; null when none. */
export function alreadyLinkedText(student: FoundStudent): string | null {
  const names = (student.parents ?? []).map(personName).filter((name) => name !== '');
  if (names.length === 0) return null;
  return `Déjà lié à ${names.join(', ')}. Le nouveau parent s'ajoutera à l'élève.`;
}
