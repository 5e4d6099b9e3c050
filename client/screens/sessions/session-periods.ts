// Periods of the session pages: a day, a Monday-to-Sunday week or a calendar month around an
// anchor date, the arrows that move them, and the French labels of the monitoring and history
// pages. Dates are local calendar dates; "YYYY-MM-DD" is what the service reads.
import { localDateISO, parseDate } from '@/core/dates';

export type PeriodMode = 'day' | 'week' | 'month';

export const MONTHS = [
  'Janvier',
  'Février',
  'Mars',
  'Avril',
  'Mai',
  'Juin',
  'Juillet',
  'Août',
  'Septembre',
  'Octobre',
  'Novembre',
  'Décembre',
] as const;

const SHORT_WEEKDAYS = ['Dim', 'Lun', 'Mar', 'Mer', 'Jeu', 'Ven', 'Sam'] as const;
const SHORT_MONTHS = ['jan', 'fév', 'mar', 'avr', 'mai', 'jun', 'jul', 'aoû', 'sep', 'oct', 'nov', 'déc'] as const;

export interface Period {
  start: Date;
  end: Date;
  /** "YYYY-MM-DD" of the first and last day. */
  from: string;
  to: string;
}

const day = (at: Date) => new Date(at.getFullYear(), at.getMonth(), at.getDate());
const addDays = (at: Date, days: number) => new Date(at.getFullYear(), at.getMonth(), at.getDate() + days);

/** The Monday of the anchor's week; a Sunday belongs to the week that began six days before. */
export function weekStart(anchor: Date): Date {
  const offset = (anchor.getDay() + 6) % 7;
  return addDays(day(anchor), -offset);
}

export function periodOf(mode: PeriodMode, anchor: Date): Period {
  let start: Date;
  let end: Date;
  if (mode === 'day') {
    start = day(anchor);
    end = start;
  } else if (mode === 'week') {
    start = weekStart(anchor);
    end = addDays(start, 6);
  } else {
    start = new Date(anchor.getFullYear(), anchor.getMonth(), 1);
    end = new Date(anchor.getFullYear(), anchor.getMonth() + 1, 0);
  }
  return { start, end, from: localDateISO(start), to: localDateISO(end) };
}

/**
 * The anchor one step away: 1 day, 7 days, or one calendar month. A month step lands on the
 * first of the month, so that 31 January goes to February and then to March.
 */
export function shiftAnchor(mode: PeriodMode, anchor: Date, direction: 1 | -1): Date {
  if (mode === 'day') return addDays(anchor, direction);
  if (mode === 'week') return addDays(anchor, 7 * direction);
  return new Date(anchor.getFullYear(), anchor.getMonth() + direction, 1);
}

const monthYear = (at: Date) => `${MONTHS[at.getMonth()]} ${at.getFullYear()}`;

/** Monitoring: "16 Décembre 2026", "14 Décembre – 20 Décembre", "Décembre 2026". */
export function monitoringLabel(mode: PeriodMode, anchor: Date): string {
  const { start, end } = periodOf(mode, anchor);
  if (mode === 'day') return `${start.getDate()} ${monthYear(start)}`;
  if (mode === 'week')
    return `${start.getDate()} ${MONTHS[start.getMonth()]} – ${end.getDate()} ${MONTHS[end.getMonth()]}`;
  return monthYear(start);
}

/** History: "14 - 20 Décembre", "30 Mars - 5 Avril", "Décembre 2026". */
export function historyLabel(mode: 'week' | 'month', anchor: Date): string {
  const { start, end } = periodOf(mode, anchor);
  if (mode === 'month') return monthYear(start);
  if (start.getMonth() === end.getMonth()) return `${start.getDate()} - ${end.getDate()} ${MONTHS[end.getMonth()]}`;
  return `${start.getDate()} ${MONTHS[start.getMonth()]} - ${end.getDate()} ${MONTHS[end.getMonth()]}`;
}

/** The history's date heading, "Mer 16 déc"; the text as given when it is no date. */
export function historyDateHeading(isoDate: string): string {
  const at = parseDate(isoDate);
  if (!at) return isoDate;
  return `${SHORT_WEEKDAYS[at.getDay()]} ${at.getDate()} ${SHORT_MONTHS[at.getMonth()]}`;
}
