// Rules of the session monitoring page: the columns' texts, the slots of the shown day and
// the arrival time typed for a start on a teacher's behalf.
import type { BadgeTone } from '@/components/Badge';
import { DEFAULT_ERROR_MESSAGE, isApiError } from '@/core/api';
import { isoWeekday, parseDate } from '@/core/dates';

/** Two digits, a colon, two digits, within a day: "08:15"; "8:15" and "24:00" are refused. */
export function isArrivalTime(text: string): boolean {
  const match = /^(\d{2}):(\d{2})$/.exec(text);
  return !!match && Number(match[1]) <= 23 && Number(match[2]) <= 59;
}

export const hm = (time: string | null | undefined) => (time ? time.slice(0, 5) : '');

/** A date-time written as a French hour and minute ("08:15"), or "—". */
export function frenchTime(value: string | null | undefined): string {
  const at = parseDate(value);
  return at ? at.toLocaleTimeString('fr-FR', { hour: '2-digit', minute: '2-digit' }) : '—';
}

export function sessionStatusLabel(status: string | null | undefined): string {
  if (status === 'completed') return 'Terminé';
  if (status === 'cancelled') return 'Annulé';
  return 'En cours';
}

export function sessionStatusTone(status: string | null | undefined): BadgeTone {
  if (status === 'completed') return 'success';
  if (status === 'cancelled') return 'danger';
  return 'info';
}

/** The start check: nothing when not checked, grey when the QR code was verified, red otherwise. */
export function startCheckBadge(
  status: string | null | undefined,
  label: string | null | undefined,
): { label: string; tone: BadgeTone } | null {
  if (!status || status === 'not_checked') return null;
  return { label: label || status, tone: status === 'qr_verified' ? 'neutral' : 'danger' };
}

export interface DaySlot {
  id: string;
  dayOfWeek?: number;
  startTime: string | null;
}

/** The slots held on the weekday of the shown day (Monday 1 … Sunday 7), by start time. */
export function slotsOfDay<T extends DaySlot>(slots: readonly T[], isoDate: string): T[] {
  const at = parseDate(isoDate);
  if (!at) return [];
  const weekday = isoWeekday(at);
  return slots
    .filter((slot) => slot.dayOfWeek === weekday)
    .sort((a, b) => (a.startTime ?? '').localeCompare(b.startTime ?? ''));
}

/** The service's own message of a failure, else the screen's fallback. */
export function failureText(error: unknown, fallback: string): string {
  return isApiError(error) && error.message && error.message !== DEFAULT_ERROR_MESSAGE ? error.message : fallback;
}
