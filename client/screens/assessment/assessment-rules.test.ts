import { describe, expect, it } from 'vitest';
import {
  acceptsGradeText,
  assessmentLine,
  changesText,
  completionRate,
  doneText,
  gradedText,
  gradesCountText,
  groupByCategory,
  isOverdue,
  saveGradesLabel,
  shortFrenchDate,
} from './assessment-rules';
import { changeRow, layQueuedOver, queuedByStudent, refreshRows, type EntryRow } from './pupil-entry';

describe('grade text', () => {
  it.each<[string, number, boolean]>([
    ['', 20, true],
    ['20', 20, true],
    ['20.5', 20, false],
    ['12.75', 20, true],
    ['12.755', 20, false],
    ['12,5', 20, false],
    ['.', 20, false],
    ['12.', 20, true],
    ['.5', 20, true],
    ['0', 20, true],
    ['1.2.3', 20, false],
    ['-1', 20, false],
    ['abc', 20, false],
    [' 12', 20, false],
    ['10', 10, true],
    ['10.01', 10, false],
  ])('%j on /%d → %s', (text, max, accepted) => {
    expect(acceptsGradeText(text, max)).toBe(accepted);
  });
});

describe('counts and their plurals', () => {
  it.each<[string, string]>([
    [gradesCountText(0), '0 notes'],
    [gradesCountText(1), '1 note'],
    [gradesCountText(2), '2 notes'],
    [gradedText(0, 30), '0/30 noté'],
    [gradedText(1, 30), '1/30 noté'],
    [gradedText(2, 30), '2/30 notés'],
    [saveGradesLabel(0), 'Aucune modification'],
    [saveGradesLabel(1), 'Enregistrer 1 note'],
    [saveGradesLabel(3), 'Enregistrer 3 notes'],
    [doneText(1, 30), '1/30 fait'],
    [doneText(7, 30), '7/30 faits'],
    [changesText(1), '1 modification'],
    [changesText(2), '2 modifications'],
  ])('%s', (actual, expected) => {
    expect(actual).toBe(expected);
  });
});

describe('assessment line', () => {
  it.each<[number, string]>([
    [1, '05/03/2026 • /20'],
    [2, '05/03/2026 • /20 • Coeff. 2'],
    [0.5, '05/03/2026 • /20 • Coeff. 0.5'],
  ])('coefficient %d', (coefficient, line) => {
    expect(assessmentLine({ date: '2026-03-05', maxGrade: 20, coefficient })).toBe(line);
  });
});

it('groups assessments by category in order of first appearance', () => {
  const row = (id: string, name: string) => ({ id, category: { name } });
  expect(groupByCategory([row('a', 'Devoir'), row('b', 'Interro'), row('c', 'Devoir')])).toEqual([
    { name: 'Devoir', items: [row('a', 'Devoir'), row('c', 'Devoir')] },
    { name: 'Interro', items: [row('b', 'Interro')] },
  ]);
});

describe('exercises', () => {
  it.each<[number, number, number]>([
    [7, 30, 23],
    [0, 0, 0],
    [30, 30, 100],
    [1, 3, 33],
    [2, 3, 67],
  ])('%d of %d done → %d%%', (done, total, rate) => {
    expect(completionRate(done, total)).toBe(rate);
  });

  it.each<[string | null, Date, boolean]>([
    [null, new Date(2026, 11, 16, 9), false],
    ['2026-12-16', new Date(2026, 11, 16, 23, 59), false],
    ['2026-12-16', new Date(2026, 11, 17, 0, 1), true],
    ['2026-12-15', new Date(2026, 11, 16, 0, 0), true],
  ])('due %s at %s → overdue %s', (due, now, overdue) => {
    expect(isOverdue(due, now)).toBe(overdue);
  });

  it('writes dates with a short French month', () => {
    expect(shortFrenchDate('2026-03-05')).toBe('5 mars 2026');
    expect(shortFrenchDate(null)).toBe('');
  });
});

describe('per-pupil entry', () => {
  type Row = { studentId: string; value: number | null };
  const rows = (...values: [string, number | null][]): Row[] => values.map(([studentId, value]) => ({ studentId, value }));
  const apply = (row: Row, item: Record<string, unknown>): Row => ({ ...row, value: item.value as number | null });

  it('reads the queued list of a body by pupil, ignoring what is not a pupil item', () => {
    const queued = queuedByStudent(
      { grades: [{ studentId: 'a', value: 1 }, null, { value: 2 }, { studentId: 'b', value: 3 }] },
      'grades',
    );
    expect([...queued.keys()]).toEqual(['a', 'b']);
    expect(queuedByStudent(undefined, 'grades').size).toBe(0);
    expect(queuedByStudent({ completions: 'x' }, 'completions').size).toBe(0);
  });

  it('lays queued values over the rows it names and keeps the others', () => {
    const queued = queuedByStudent(
      {
        grades: [
          { studentId: 'b', value: 14 },
          { studentId: 'z', value: 1 },
        ],
      },
      'grades',
    );
    expect(layQueuedOver(rows(['a', 12], ['b', null]), queued, apply)).toEqual(rows(['a', 12], ['b', 14]));
  });

  it('refreshes the unchanged rows and keeps the changed ones', () => {
    const start = refreshRows<Row>(null, rows(['a', 1], ['b', 2], ['c', 3]));
    expect(start.every((row) => !row.changed)).toBe(true);
    const edited = changeRow(start, 'b', (row) => ({ ...row, value: 9 }));
    const refreshed = refreshRows(edited, rows(['a', 10], ['b', 20], ['c', 30]));
    expect(refreshed).toEqual<EntryRow<Row>[]>([
      { entry: { studentId: 'a', value: 10 }, changed: false },
      { entry: { studentId: 'b', value: 9 }, changed: true },
      { entry: { studentId: 'c', value: 30 }, changed: false },
    ]);
  });
});
