import { describe, expect, it } from 'vitest';
import type { StudentAverage } from '@/services/averages.service';
import { averageText, averageTone, gradesCountText, passMark, policyLine, rankStudents } from './average-rules';

const pupil = (studentId: string, lastname: string, average: number | null): StudentAverage => ({
  studentId,
  firstname: 'X',
  lastname,
  average,
  gradesCount: average === null ? 0 : 2,
});

describe('rankStudents', () => {
  it.each<[string, StudentAverage[], [string, number | null][]]>([
    [
      'highest first, ties in the service order with consecutive positions',
      [pupil('a', 'A', 12), pupil('b', 'B', 15), pupil('c', 'C', 12), pupil('d', 'D', 8.5)],
      [['b', 1], ['a', 2], ['c', 3], ['d', 4]],
    ],
    [
      'pupils without average last, by last name with accents, unnumbered',
      [pupil('z', 'Zinsou', null), pupil('e', 'Écoué', null), pupil('g', 'Dossou', 9), pupil('d', 'Dah', null)],
      [['g', 1], ['d', null], ['e', null], ['z', null]],
    ],
    ['a zero average is an average', [pupil('n', 'N', null), pupil('z', 'Z', 0)], [['z', 1], ['n', null]]],
    ['nobody', [], []],
  ])('%s', (_case, students, expected) => {
    expect(rankStudents(students).map((r) => [r.student.studentId, r.position])).toEqual(expected);
  });
});

describe('pass mark and colours', () => {
  it.each<[string, { passingGrade: number | null; scaleMax?: number | null }, number]>([
    ['the policy pass mark', { passingGrade: 12 }, 12],
    ['a pass mark of 0 is a pass mark', { passingGrade: 0 }, 0],
    ['10 without pass mark', { passingGrade: null }, 10],
    ['half a scale of 10 when the service tells the scale', { passingGrade: null, scaleMax: 10 }, 5],
  ])('%s', (_case, policy, expected) => {
    expect(passMark({ name: 'P', ...policy })).toBe(expected);
  });

  it.each<[number | null, number, string]>([
    [11.99, 12, 'danger'],
    [12, 12, 'success'],
    [12.01, 12, 'success'],
    [9.99, 10, 'danger'],
    [10, 10, 'success'],
    [null, 10, 'neutral'],
  ])('%s against %s is %s', (average, mark, tone) => {
    expect(averageTone(average, mark)).toBe(tone);
  });
});

describe('texts', () => {
  it.each<[number | null, string]>([
    [12, '12.00'],
    [12.5, '12.50'],
    [9.456, '9.46'],
    [0, '0.00'],
    [null, '—'],
  ])('average %s reads %s', (value, text) => {
    expect(averageText(value)).toBe(text);
  });

  it.each([
    [0, '0 notes'],
    [1, '1 note'],
    [2, '2 notes'],
  ])('%i grades', (count, text) => {
    expect(gradesCountText(count)).toBe(text);
  });

  it.each<[number | null, string]>([
    [12, 'Collège • Moyenne requise : 12'],
    [null, 'Collège'],
  ])('policy line with pass mark %s', (passingGrade, text) => {
    expect(policyLine({ name: 'Collège', passingGrade })).toBe(text);
  });
});
