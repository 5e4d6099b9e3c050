// The class subjects editor's rows: coefficients held as typed text, their reading, total and
// checks, and the body sent on save.
import type { ClassroomCourse, Course } from '@/services/classrooms.service';

export interface SyllabusRow {
  courseId: string;
  /** As typed; read with `parseCoefficient`. */
  coefficient: string;
  optional: boolean;
}

export const COEFFICIENT_MAX = 99;

export function rowsFromCourses(items: readonly ClassroomCourse[]): SyllabusRow[] {
  return [...items]
    .sort((a, b) => a.sortOrder - b.sortOrder)
    .map((item) => ({ courseId: item.courseId, coefficient: String(item.coefficient), optional: item.optional }));
}

/** The typed coefficient as a number (a comma is read as the decimal point); NaN when unreadable. */
export function parseCoefficient(text: string): number {
  const trimmed = text.trim().replace(',', '.');
  if (trimmed === '' || !/^[+-]?(\d+\.?\d*|\.\d+)$/.test(trimmed)) return Number.NaN;
  return Number(trimmed);
}

/** The sum of the coefficients, an unreadable one counting 0. */
export function coefficientTotal(rows: readonly SyllabusRow[]): number {
  return rows.reduce((sum, row) => {
    const value = parseCoefficient(row.coefficient);
    return sum + (Number.isFinite(value) ? value : 0);
  }, 0);
}

const totalFormat = new Intl.NumberFormat('fr-FR', { maximumFractionDigits: 2 });

/** "12,5": French decimal comma. */
export function formatTotal(total: number): string {
  return totalFormat.format(Math.round(total * 100) / 100);
}

export function isValidCoefficient(value: number): boolean {
  return Number.isFinite(value) && value > 0 && value <= COEFFICIENT_MAX;
}

export function courseName(courses: readonly Course[], courseId: string): string | undefined {
  return courses.find((course) => course.id === courseId)?.name;
}

/** The refusal of the first row whose coefficient is not above 0 and at most 99, else null. */
export function coefficientProblem(rows: readonly SyllabusRow[], courses: readonly Course[]): string | null {
  for (const row of rows) {
    if (isValidCoefficient(parseCoefficient(row.coefficient))) continue;
    const name = courseName(courses, row.courseId) ?? 'cette matière';
    return `Le coefficient de « ${name} » doit être supérieur à 0 et au plus 99`;
  }
  return null;
}

/** The rows in their displayed order, each with its index as sort order. */
export function syllabusBody(rows: readonly SyllabusRow[]): ClassroomCourse[] {
  return rows.map((row, index) => ({
    courseId: row.courseId,
    coefficient: parseCoefficient(row.coefficient),
    optional: row.optional,
    sortOrder: index,
  }));
}

/** The subjects a row may take: its own and those of the catalogue not yet on the list. */
export function courseChoices(rows: readonly SyllabusRow[], courses: readonly Course[], own: string): Course[] {
  const taken = new Set(rows.map((row) => row.courseId));
  return courses.filter((course) => course.id === own || !taken.has(course.id));
}

/** The first catalogue subject not yet on the list, added with coefficient 1. */
export function nextRow(rows: readonly SyllabusRow[], courses: readonly Course[]): SyllabusRow | null {
  const taken = new Set(rows.map((row) => row.courseId));
  const course = courses.find((c) => !taken.has(c.id));
  return course ? { courseId: course.id, coefficient: '1', optional: false } : null;
}

export function templateTakenText(count: number): string {
  return `Barème du niveau repris : ${count} matière${count > 1 ? 's' : ''}`;
}
