import { describe, expect, it } from 'vitest';
import { week } from '@/test/teacher-fixtures';
import {
  NEGATIVE_POINTS,
  changeBody,
  coursesInClass,
  creationBody,
  emptyForm,
  formProblem,
  initialCourseId,
  pendingPunishment,
  pointsToSend,
  punishmentDate,
  statusToggle,
  teacherClasses,
  type PunishmentForm,
} from './punishment-rules';

const form = (fields: Partial<PunishmentForm> = {}): PunishmentForm => ({
  ...emptyForm('k1', '2026-12-16'),
  studentId: 'st1',
  reason: 'Bavardage',
  ...fields,
});

describe('pointsToSend', () => {
  it.each<[PunishmentForm['type'], string, number | null]>([
    ['detention', '5', 5],
    ['detention', '2.7', 2],
    ['detention', ' 3 ', 3],
    ['detention', '0', 0],
    ['detention', '0.4', 0],
    ['detention', '-5', -5],
    ['detention', '', null],
    ['detention', 'abc', null],
    ['warning', '5', null],
    ['extra_work', '5', null],
  ])('%s with "%s" sends %s', (type, text, expected) => {
    expect(pointsToSend(type, text)).toBe(expected);
  });
});

describe('formProblem', () => {
  it.each<[string, Partial<PunishmentForm>, boolean, string | null]>([
    ['a complete new punishment', {}, false, null],
    ['no pupil, checked first', { studentId: '', courseId: '', reason: '' }, false, 'Veuillez sélectionner un élève'],
    ['no course, before the reason', { courseId: '', reason: '' }, false, 'Veuillez sélectionner la matière'],
    ['a blank reason', { reason: '   ' }, false, 'Le motif est requis'],
    ['an edit has no pupil or course to choose', { studentId: '', courseId: '' }, true, null],
    ['an edit with a blank reason', { studentId: '', reason: '' }, true, 'Le motif est requis'],
    ['negative points on a detention', { type: 'detention', points: '-5' }, false, NEGATIVE_POINTS],
    ['negative points left from a detention', { type: 'warning', points: '-5' }, false, null],
  ])('%s', (_case, fields, editing, expected) => {
    expect(formProblem(form(fields), editing)).toBe(expected);
  });
});

describe('bodies', () => {
  it('sends the optional fields of a new punishment only when set', () => {
    expect(creationBody(form({ type: 'warning', points: '5', description: '  ' }), 'c1', 'm-1')).toEqual({
      classroomId: 'c1',
      courseId: 'k1',
      studentId: 'st1',
      membershipId: 'm-1',
      type: 'warning',
      reason: 'Bavardage',
      date: '2026-12-16',
    });
    expect(
      creationBody(form({ type: 'detention', points: '2.7', description: ' Trois fois ', dueDate: '2026-12-20', reason: ' Retard ' }), 'c1', 'm-1'),
    ).toMatchObject({ type: 'detention', pointsToDeduct: 2, description: 'Trois fois', dueDate: '2026-12-20', reason: 'Retard' });
  });

  it.each<[string, Partial<PunishmentForm>, Record<string, unknown>]>([
    ['blanks become null', { description: ' ', dueDate: '' }, { description: null, dueDate: null, pointsToDeduct: null }],
    ['points of a detention', { type: 'detention', points: '4' }, { type: 'detention', pointsToDeduct: 4 }],
    ['points dropped for another type', { type: 'other', points: '4' }, { type: 'other', pointsToDeduct: null }],
  ])('a change: %s', (_case, fields, expected) => {
    const body = changeBody(form(fields));
    expect(Object.keys(body).sort()).toEqual(['date', 'description', 'dueDate', 'pointsToDeduct', 'reason', 'type']);
    expect(body).toMatchObject(expected);
  });

  it('builds the pending row with its labels, pupil and course', () => {
    const body = creationBody(form({ type: 'detention', points: '3' }), 'c1', 'm-1');
    expect(pendingPunishment('tmp-1', body, { id: 'st1', firstname: 'Koffi', lastname: 'AGBO' }, { id: 'k1', name: 'Maths' })).toEqual({
      id: 'tmp-1',
      type: 'detention',
      typeLabel: 'Retenue',
      status: 'pending',
      statusLabel: 'En attente',
      reason: 'Bavardage',
      description: null,
      date: '2026-12-16',
      dueDate: null,
      pointsToDeduct: 3,
      student: { id: 'st1', firstname: 'Koffi', lastname: 'AGBO' },
      course: { id: 'k1', name: 'Maths' },
    });
  });
});

describe('status toggle', () => {
  it.each([
    ['pending', 'Effectuée', 'completed', 'Effectuée', 'Marquée comme effectuée'],
    ['completed', 'En cours', 'pending', 'En attente', 'Remise en attente'],
    ['cancelled', 'En cours', 'pending', 'En attente', 'Remise en attente'],
  ] as const)('a %s punishment', (status, button, next, label, done) => {
    expect(statusToggle(status)).toEqual({ button, next, label, done });
  });
});

describe('classes and courses of the teacher', () => {
  it('lists the distinct classes by full name and the courses of each by name', () => {
    expect(teacherClasses(week)).toEqual([
      { id: 'c2', label: 'Cinquième B' },
      { id: 'c1', label: 'Sixième A' },
    ]);
    expect(coursesInClass(week, 'c2').map((c) => c.name)).toEqual(['Mathématiques', 'SVT']);
    expect(coursesInClass(week, 'c1').map((c) => c.name)).toEqual(['Mathématiques']);
    expect(coursesInClass(week, 'nope')).toEqual([]);
  });

  it.each([
    [[{ id: 'k1' }], 'k1'],
    [[{ id: 'k1' }, { id: 'k2' }], ''],
    [[], ''],
  ])('preselects the only course of %j', (courses, expected) => {
    expect(initialCourseId(courses)).toBe(expected);
  });
});

describe('punishmentDate', () => {
  it.each([
    ['2026-12-16', '16 déc. 2026'],
    ['2027-03-05', '5 mars 2027'],
    [null, ''],
  ])('%s reads %s', (value, text) => {
    expect(punishmentDate(value)).toBe(text);
  });
});
