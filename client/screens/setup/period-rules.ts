// Rules of the periods tab: the working list of a year's periods, the day after a date and
// the texts that name the year's bounds. Dates are ISO "YYYY-MM-DD" texts throughout, worked
// on as numbers so that no time zone can move them.
import { formatDate } from '@/core/dates';
import type { AcademicPeriod, AcademicPeriodsAnswer, PeriodDraft, SaveAcademicPeriods } from '@/services/school-calendar.service';

/** A row of the working list; `key` tells rows apart on screen, saved or not. */
export interface PeriodRow {
  key: string;
  id?: string;
  name: string;
  type: string;
  startDate: string;
  endDate: string;
  canDelete: boolean;
  assessmentsCount: number;
  exercisesCount: number;
}

export const DEFAULT_PERIOD_TYPE = 'trimester';

const ISO_DATE = /^(\d{4})-(\d{2})-(\d{2})$/;
const pad2 = (n: number) => String(n).padStart(2, '0');

function isLeapYear(year: number): boolean {
  return (year % 4 === 0 && year % 100 !== 0) || year % 400 === 0;
}

function daysInMonth(year: number, month: number): number {
  if (month === 2) return isLeapYear(year) ? 29 : 28;
  return [4, 6, 9, 11].includes(month) ? 30 : 31;
}

/** The calendar day after an ISO date ("2024-12-20" → "2024-12-21"); null for a date that does not exist. */
export function dayAfter(iso: string): string | null {
  const match = ISO_DATE.exec(iso);
  if (!match) return null;
  let [year, month, day] = [Number(match[1]), Number(match[2]), Number(match[3])];
  if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month)) return null;
  day += 1;
  if (day > daysInMonth(year, month)) {
    day = 1;
    month += 1;
    if (month > 12) {
      month = 1;
      year += 1;
    }
  }
  return `${String(year).padStart(4, '0')}-${pad2(month)}-${pad2(day)}`;
}

let rowCounter = 0;
const nextKey = () => `period-${++rowCounter}`;

function toRow(period: AcademicPeriod | PeriodDraft): PeriodRow {
  const saved = period as AcademicPeriod;
  return {
    key: nextKey(),
    ...(saved.id ? { id: saved.id } : {}),
    name: period.name,
    type: period.type,
    startDate: period.startDate,
    endDate: period.endDate,
    canDelete: saved.canDelete ?? true,
    assessmentsCount: saved.assessmentsCount ?? 0,
    exercisesCount: saved.exercisesCount ?? 0,
  };
}

/** The working list copied from the service's periods. */
export function rowsFromPeriods(periods: readonly (AcademicPeriod | PeriodDraft)[]): PeriodRow[] {
  return periods.map(toRow);
}

/**
 * The period "Ajouter une période" appends: the type of the last row (trimester when there is
 * none), starting the day after the last row's end, or on the year's first day.
 */
export function newPeriodRow(rows: readonly PeriodRow[], yearStart: string): PeriodRow {
  const last = rows.at(-1);
  const start = last?.endDate ? dayAfter(last.endDate) : null;
  return toRow({ name: '', type: last?.type || DEFAULT_PERIOD_TYPE, startDate: start ?? yearStart, endDate: '' });
}

/** The first saved period that holds grades; while there is one, no ready-made schedule applies. */
export function periodBlockingSchedule(saved: readonly AcademicPeriod[]): AcademicPeriod | undefined {
  return saved.find((period) => period.canDelete === false);
}

export const SCHEDULE_REFUSED = 'Découpage par défaut impossible';

export function scheduleRefusalDetail(period: Pick<AcademicPeriod, 'name'>): string {
  return `« ${period.name} » porte déjà des notes. Ajustez les dates à la main.`;
}

/** "Proposer des trimestres" for the type labelled "Trimestre". */
export function proposeLabel(typeLabel: string): string {
  return `Proposer des ${typeLabel.toLowerCase()}s`;
}

export function removeLabel(row: PeriodRow, index: number): string {
  return `Retirer la période ${row.name.trim() || index + 1}`;
}

/** Why a period cannot be removed; undefined when it can. */
export function removeRefusal(row: PeriodRow): string | undefined {
  if (row.canDelete) return undefined;
  return `Cette période porte ${row.assessmentsCount} évaluation(s) et ${row.exercisesCount} exercice(s) : la retirer effacerait des notes.`;
}

export function yearRuleNotice(year: Pick<AcademicPeriodsAnswer['year'], 'startDate' | 'endDate'>): string {
  return (
    `Les dates doivent rester dans l'année académique (${formatDate(year.startDate)} → ${formatDate(year.endDate)}) ` +
    "et ne pas se chevaucher : une date ne peut relever que d'une seule période."
  );
}

/** The save body: every row kept, saved ones with their id. */
export function periodsBody(yearId: string, rows: readonly PeriodRow[]): SaveAcademicPeriods {
  return {
    yearId,
    periods: rows.map((row) => ({
      ...(row.id ? { id: row.id } : {}),
      name: row.name.trim(),
      type: row.type,
      startDate: row.startDate,
      endDate: row.endDate,
    })),
  };
}
