// Rules of the teacher's averages page: the ranking of the class, the pass mark that
// colours an average, and how figures are written (two decimals, a decimal point).
import type { BadgeTone } from '@/components/Badge';
import type { StudentAverage, StudentAverages } from '@/services/averages.service';

const collator = new Intl.Collator('fr', { sensitivity: 'base' });

export interface RankedStudent {
  student: StudentAverage;
  /** 1-based; null for a pupil without average. */
  position: number | null;
}

/**
 * Highest average first; equal averages keep the service's order and still get consecutive
 * positions. Pupils without average follow, by last name.
 */
export function rankStudents(students: readonly StudentAverage[]): RankedStudent[] {
  const graded = students.filter((s) => s.average !== null && s.average !== undefined);
  const ungraded = students.filter((s) => s.average === null || s.average === undefined);
  // Array sort is stable: ties stay in the service's order.
  graded.sort((a, b) => (b.average as number) - (a.average as number));
  ungraded.sort((a, b) => collator.compare(a.lastname, b.lastname));
  return [
    ...graded.map((student, index) => ({ student, position: index + 1 })),
    ...ungraded.map((student) => ({ student, position: null })),
  ];
}

/** The mark an average must reach: the policy's pass mark, else half the scale (10 on /20). */
export function passMark(policy: StudentAverages['policy'] | undefined): number {
  if (policy?.passingGrade !== null && policy?.passingGrade !== undefined) return policy.passingGrade;
  if (policy?.scaleMax) return policy.scaleMax / 2;
  return 10;
}

export function averageTone(average: number | null, mark: number): BadgeTone {
  if (average === null || average === undefined) return 'neutral';
  return average >= mark ? 'success' : 'danger';
}

/** "12.50"; "—" when there is none. */
export function averageText(value: number | null | undefined): string {
  return value === null || value === undefined ? '—' : value.toFixed(2);
}

export const gradesCountText = (count: number) => `${count} note${count === 1 ? '' : 's'}`;

/** "Barème collège • Moyenne requise : 12", or the name alone without a pass mark. */
export function policyLine(policy: StudentAverages['policy']): string {
  if (policy.passingGrade === null || policy.passingGrade === undefined) return policy.name;
  return `${policy.name} • Moyenne requise : ${policy.passingGrade}`;
}
