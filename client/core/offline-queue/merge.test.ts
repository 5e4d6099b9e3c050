import { describe, expect, it } from 'vitest';
import { mergeListByKey } from './merge';

const mergeGrades = mergeListByKey('grades', 'studentId');

describe('mergeListByKey', () => {
  it.each([
    {
      name: 'five saved, two corrected and one added leave six, in first-seen order',
      queued: { grades: ['s1', 's2', 's3', 's4', 's5'].map((studentId) => ({ studentId, value: 10 })) },
      next: { assessmentId: 'a1', grades: [{ studentId: 's2', value: 15 }, { studentId: 's6', value: 8 }, { studentId: 's4', value: 12 }] },
      expected: {
        assessmentId: 'a1',
        grades: [
          { studentId: 's1', value: 10 },
          { studentId: 's2', value: 15 },
          { studentId: 's3', value: 10 },
          { studentId: 's4', value: 12 },
          { studentId: 's5', value: 10 },
          { studentId: 's6', value: 8 },
        ],
      },
    },
    {
      name: 'a missing or non-list field counts as empty',
      queued: { grades: 'oops' },
      next: { grades: [{ studentId: 's1', value: 1 }] },
      expected: { grades: [{ studentId: 's1', value: 1 }] },
    },
    {
      name: 'non-object items and items without a string key are dropped',
      queued: { grades: [null, 3, ['x'], { studentId: 7, value: 1 }, { value: 2 }] },
      next: { grades: [{ studentId: 's1', value: 1 }] },
      expected: { grades: [{ studentId: 's1', value: 1 }] },
    },
    {
      name: 'the new body wins for the other fields',
      queued: { note: 'old', grades: [] },
      next: { note: 'new' },
      expected: { note: 'new', grades: [] },
    },
  ])('$name', ({ queued, next, expected }) => {
    expect(mergeGrades(queued, next)).toEqual(expected);
  });

  it('works for any list and key field', () => {
    const merge = mergeListByKey('completions', 'studentId');
    expect(merge({ completions: [{ studentId: 'a', done: false }] }, { completions: [{ studentId: 'a', done: true }] })).toEqual({
      completions: [{ studentId: 'a', done: true }],
    });
  });
});
