// The rules of the teacher's assessments, grade entry and exercise follow-up: grade texts,
// counts and their plurals, the assessment line, grouping, completion rate and due dates.
import { format } from 'date-fns';
import { fr } from 'date-fns/locale';
import { formatDate, localDateISO, parseDate } from '@/core/dates';

const plural = (word: string, when: boolean) => `${word}${when ? 's' : ''}`;

// ---- grade texts ------------------------------------------------------------

/** Digits with at most one decimal point and two digits after it; a comma is no separator. */
const GRADE_TEXT = /^\d*\.?\d{0,2}$/;

/**
 * Whether the typed text can stand in the grade field: empty (no grade), or a number written
 * with a decimal point, at most two decimals, not above the maximum. A lone "." is refused so
 * that no grade is ever erased without the teacher meaning it.
 */
export function acceptsGradeText(text: string, maxGrade: number): boolean {
  if (text === '') return true;
  if (!GRADE_TEXT.test(text) || !/\d/.test(text)) return false;
  return Number(text) <= maxGrade;
}

/** The grade a field holds: null when empty. */
export function gradeOfText(text: string): number | null {
  return text === '' ? null : Number(text);
}

/** The field's text for a stored grade. */
export function gradeText(value: number | null | undefined): string {
  return value === null || value === undefined ? '' : String(value);
}

// ---- counts -------------------------------------------------------------------

/** "0 notes", "1 note", "2 notes". */
export const gradesCountText = (count: number) => `${count} ${plural('note', count !== 1)}`;

/** "1/30 noté", "2/30 notés". */
export const gradedText = (graded: number, total: number) => `${graded}/${total} ${plural('noté', graded > 1)}`;

/** "Aucune modification", "Enregistrer 1 note", "Enregistrer 3 notes". */
export const saveGradesLabel = (changed: number) =>
  changed === 0 ? 'Aucune modification' : `Enregistrer ${changed} ${plural('note', changed > 1)}`;

/** "1/30 fait", "2/30 faits". */
export const doneText = (done: number, total: number) => `${done}/${total} ${plural('fait', done > 1)}`;

/** "1 modification", "2 modifications". */
export const changesText = (count: number) => `${count} ${plural('modification', count > 1)}`;

// ---- assessments ----------------------------------------------------------------

export interface AssessmentLineFields {
  date: string;
  maxGrade: number;
  coefficient: number;
}

/** "05/03/2026 • /20", with " • Coeff. 2" when the coefficient is not 1. */
export function assessmentLine({ date, maxGrade, coefficient }: AssessmentLineFields): string {
  const base = `${formatDate(date) || date} • /${maxGrade}`;
  return Number(coefficient) === 1 ? base : `${base} • Coeff. ${coefficient}`;
}

/** Groups by category name, groups in order of first appearance, rows in list order. */
export function groupByCategory<T extends { category?: { name?: string } | null }>(
  items: readonly T[],
): { name: string; items: T[] }[] {
  const groups = new Map<string, T[]>();
  for (const item of items) {
    const name = item.category?.name ?? '';
    const group = groups.get(name);
    if (group) group.push(item);
    else groups.set(name, [item]);
  }
  return [...groups].map(([name, rows]) => ({ name, items: rows }));
}

/** A number typed in a form, read as a decimal; NaN when it is not one. */
export function decimalOf(text: string): number {
  const trimmed = text.trim();
  return trimmed === '' ? NaN : Number(trimmed);
}

// ---- exercises ----------------------------------------------------------------

/** The share of pupils who did the exercise, in whole percent; 0 for a class without pupil. */
export function completionRate(done: number, total: number): number {
  if (!total) return 0;
  return Math.round((done / total) * 100);
}

/** Overdue once the device's local date is after the due date. */
export function isOverdue(dueDate: string | null | undefined, now: Date = new Date()): boolean {
  if (!dueDate) return false;
  return localDateISO(now) > dueDate.slice(0, 10);
}

/** "5 mars 2026": day, short month, year. */
export function shortFrenchDate(value: string | null | undefined): string {
  const date = parseDate(value ?? null);
  return date ? format(date, 'd MMM yyyy', { locale: fr }) : '';
}

