// Dates of the client: ISO date-only values, local versus UTC "today",
// dd/mm/yyyy display and French relative time.
import { format, formatDistanceToNow, isValid, parseISO } from 'date-fns';
import { fr } from 'date-fns/locale';

const pad2 = (n: number) => String(n).padStart(2, '0');
const ISO_DATE = /^(\d{4})-(\d{2})-(\d{2})$/;

/** The local calendar date of the instant, "YYYY-MM-DD". */
export function localDateISO(at: Date = new Date()): string {
  return `${at.getFullYear()}-${pad2(at.getMonth() + 1)}-${pad2(at.getDate())}`;
}

/** The calendar date of the instant in UTC, "YYYY-MM-DD". */
export function utcDateISO(at: Date = new Date()): string {
  return `${at.getUTCFullYear()}-${pad2(at.getUTCMonth() + 1)}-${pad2(at.getUTCDate())}`;
}

/** Local "HH:MM" of the instant. */
export function localTimeHM(at: Date = new Date()): string {
  return `${pad2(at.getHours())}:${pad2(at.getMinutes())}`;
}

/**
 * Reads a date-only value as a local date (midnight), and a date-time as its
 * instant. "2024-03-05" must not shift by a day west of UTC.
 */
export function parseDate(value: string | Date | number | null | undefined): Date | null {
  if (value === null || value === undefined || value === '') return null;
  if (value instanceof Date) return isValid(value) ? value : null;
  if (typeof value === 'number') return new Date(value);
  const match = ISO_DATE.exec(value);
  if (match) {
    const [, y, m, d] = match;
    const date = new Date(Number(y), Number(m) - 1, Number(d));
    return date.getMonth() === Number(m) - 1 ? date : null;
  }
  const parsed = parseISO(value);
  return isValid(parsed) ? parsed : null;
}

/** "05/03/2024"; empty text for a missing or unreadable value. */
export function formatDate(value: string | Date | number | null | undefined): string {
  const date = parseDate(value);
  return date ? format(date, 'dd/MM/yyyy') : '';
}

/** "05/03/2024 14:30". */
export function formatDateTime(value: string | Date | number | null | undefined): string {
  const date = parseDate(value);
  return date ? format(date, 'dd/MM/yyyy HH:mm') : '';
}

/** "5 mars 2024". */
export function formatDateLong(value: string | Date | number | null | undefined): string {
  const date = parseDate(value);
  return date ? format(date, 'd MMMM yyyy', { locale: fr }) : '';
}

/** "il y a 5 minutes", relative to now. */
export function timeAgo(value: string | Date | number | null | undefined): string {
  const date = parseDate(value);
  return date ? formatDistanceToNow(date, { addSuffix: true, locale: fr }) : '';
}

/** Weekday numbered 1 (Monday) to 7 (Sunday). */
export function isoWeekday(at: Date): number {
  return ((at.getDay() + 6) % 7) + 1;
}
