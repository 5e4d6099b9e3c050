import { describe, expect, it } from 'vitest';
import {
  coefficientProblem,
  coefficientTotal,
  courseChoices,
  formatTotal,
  nextRow,
  parseCoefficient,
  rowsFromCourses,
  syllabusBody,
  templateTakenText,
  type SyllabusRow,
} from './syllabus-rules';

const courses = [
  { id: 'c-fr', name: 'Français' },
  { id: 'c-ma', name: 'Mathématiques', code: 'MATH' },
  { id: 'c-an', name: 'Anglais' },
];
const row = (courseId: string, coefficient: string, optional = false): SyllabusRow => ({ courseId, coefficient, optional });

describe('parseCoefficient', () => {
  it.each([
    ['2', 2],
    ['0.5', 0.5],
    ['1,5', 1.5],
    [' 3 ', 3],
    ['.5', 0.5],
    ['', Number.NaN],
    ['abc', Number.NaN],
    ['2x', Number.NaN],
    ['1.2.3', Number.NaN],
  ])('%j reads %d', (text, value) => {
    expect(parseCoefficient(text)).toBe(value);
  });
});

describe('coefficient total', () => {
  it.each([
    { coefficients: ['2', '1.5', '0,5'], text: '4' },
    { coefficients: ['2', '1.5'], text: '3,5' },
    { coefficients: ['2', '', 'x'], text: '2' },
    { coefficients: ['0.25', '0.5'], text: '0,75' },
    { coefficients: [], text: '0' },
  ])('$coefficients totals $text', ({ coefficients, text }) => {
    expect(formatTotal(coefficientTotal(coefficients.map((c) => row('c-fr', c))))).toBe(text);
  });
});

describe('coefficientProblem', () => {
  it.each([
    { coefficient: '0', name: 'Mathématiques' },
    { coefficient: '', name: 'Mathématiques' },
    { coefficient: '100', name: 'Mathématiques' },
    { coefficient: '-1', name: 'Mathématiques' },
    { coefficient: 'x', name: 'Mathématiques' },
  ])('$coefficient stops the save naming the subject', ({ coefficient, name }) => {
    expect(coefficientProblem([row('c-fr', '2'), row('c-ma', coefficient)], courses)).toBe(
      `Le coefficient de « ${name} » doit être supérieur à 0 et au plus 99`,
    );
  });

  it.each(['0.5', '99', '1,5'])('%s is accepted', (coefficient) => {
    expect(coefficientProblem([row('c-ma', coefficient)], courses)).toBeNull();
  });

  it('names the first failing row, "cette matière" when not in the catalogue', () => {
    expect(coefficientProblem([row('gone', '0'), row('c-ma', '0')], courses)).toBe(
      'Le coefficient de « cette matière » doit être supérieur à 0 et au plus 99',
    );
  });
});

describe('rows', () => {
  it('come from the stored order and go back with their index as sort order', () => {
    const rows = rowsFromCourses([
      { courseId: 'c-ma', coefficient: 4, optional: false, sortOrder: 1 },
      { courseId: 'c-fr', coefficient: 2.5, optional: true, sortOrder: 0 },
    ]);
    expect(rows).toEqual([row('c-fr', '2.5', true), row('c-ma', '4')]);
    expect(syllabusBody([rows[1], rows[0]])).toEqual([
      { courseId: 'c-ma', coefficient: 4, optional: false, sortOrder: 0 },
      { courseId: 'c-fr', coefficient: 2.5, optional: true, sortOrder: 1 },
    ]);
  });

  it('offer each row its own subject and the free ones; add the first free one', () => {
    const rows = [row('c-ma', '4'), row('c-fr', '2')];
    expect(courseChoices(rows, courses, 'c-ma').map((c) => c.id)).toEqual(['c-ma', 'c-an']);
    expect(nextRow(rows, courses)).toEqual(row('c-an', '1'));
    expect(nextRow([...rows, row('c-an', '1')], courses)).toBeNull();
  });

  it.each([
    [1, 'Barème du niveau repris : 1 matière'],
    [3, 'Barème du niveau repris : 3 matières'],
  ])('template toast for %d', (count, text) => {
    expect(templateTakenText(count)).toBe(text);
  });
});
