import { describe, expect, it } from 'vitest';
import type { AssignmentSlot } from '@/services/teachers.service';
import {
  assignmentBody,
  canCreateAssignment,
  chooseClass,
  deleteConfirmText,
  EMPTY_ASSIGNMENT,
  hourlyRateText,
  prefilledRate,
  sharedWithLine,
  showsGroupField,
  showsJointField,
  timeRange,
  toggleJointClass,
  typeRate,
  type AssignmentForm,
} from './assignment-rules';

const slot = (over: Partial<AssignmentSlot> = {}): AssignmentSlot => ({
  id: 't-1',
  classroom: { id: 'c-6a', fullName: '6e A' },
  group: null,
  course: { name: 'Mathématiques' },
  dayOfWeek: 1,
  dayOfWeekLabel: 'Lundi',
  startTime: '08:00',
  endTime: '10:00',
  hourlyRate: null,
  joint: null,
  ...over,
});

const host = slot({ joint: { with: [{ fullName: '6e B' }, { fullName: '6e C' }], isGuest: false } });
const guest = slot({ classroom: { id: 'c-6b', fullName: '6e B' }, joint: { with: [{ fullName: '6e A' }], isGuest: true } });

describe('the slot table', () => {
  it.each([
    ['a plain slot', slot(), null, 'Etes-vous sur de vouloir supprimer cette affectation ? Cette action est irreversible.'],
    [
      'the host of a shared course',
      host,
      'Commun avec 6e B, 6e C',
      "Ce créneau est le créneau principal d'un cours commun avec 6e B, 6e C. Le supprimer retirera aussi le cours de l'emploi du temps de ces classes. Cette action est irreversible.",
    ],
    [
      'a guest of a shared course',
      guest,
      'Commun avec 6e A',
      "Ce créneau fait partie d'un cours commun : seule la classe 6e B sera retirée du cours. Cette action est irreversible.",
    ],
  ])('%s: shared line and deletion warning', (_case, row, line, warning) => {
    expect(sharedWithLine(row)).toBe(line);
    expect(deleteConfirmText(row)).toBe(warning);
  });

  it.each([
    ['3000', '3 000 FCFA/h'],
    ['2500.00', '2 500 FCFA/h'],
    ['0', '-'],
    ['0.00', '-'],
    [null, '-'],
    ['', '-'],
  ])('rate %j reads "%s"', (rate, text) => {
    expect(hourlyRateText(rate).replace(/\s/g, ' ')).toBe(text);
  });

  it.each([
    [slot(), '08:00 - 10:00'],
    [slot({ endTime: null }), '-'],
  ])('time range', (row, text) => {
    expect(timeRange(row)).toBe(text);
  });
});

describe('the new assignment form', () => {
  const rates = [
    { level: '6e', rate: 3000 },
    { level: 'Tle', rate: 4500 },
  ];
  const withClass = (over: Partial<AssignmentForm> = {}): AssignmentForm => ({
    ...EMPTY_ASSIGNMENT,
    classroomId: 'c-6a',
    ...over,
  });

  it.each<[string, AssignmentForm, string | null | undefined, typeof rates | null | undefined, string]>([
    ['a level with a default rate', withClass(), '6e', rates, '3000'],
    ['another level replaces a pre-filled rate', withClass({ hourlyRate: '3000' }), 'Tle', rates, '4500'],
    ['a level without a rate empties a pre-filled one', withClass({ hourlyRate: '3000' }), '3e', rates, ''],
    ['a class without a level keeps the rate', withClass({ hourlyRate: '3000' }), null, rates, '3000'],
    ['settings without default rates keep it', withClass({ hourlyRate: '3000' }), '3e', [], '3000'],
    ['settings not read yet keep it', withClass({ hourlyRate: '3000' }), '3e', undefined, '3000'],
    ['a typed rate is never replaced', withClass({ hourlyRate: '5000', rateTyped: true }), 'Tle', rates, '5000'],
  ])('pre-fill: %s', (_case, form, level, table, rate) => {
    expect(prefilledRate(form, level, table)).toBe(rate);
  });

  it('a class choice turns the pre-fill on again, resets the group and drops itself from the shared list', () => {
    const typed = typeRate(withClass({ groupId: 'g-1', jointClassroomIds: ['c-6b', 'c-6c'] }), '5 0a00');
    expect(typed).toMatchObject({ hourlyRate: '5000', rateTyped: true });
    expect(chooseClass(typed, 'c-6b')).toMatchObject({
      classroomId: 'c-6b',
      groupId: '',
      jointClassroomIds: ['c-6c'],
      rateTyped: false,
      hourlyRate: '5000',
    });
  });

  it.each<[string, Partial<AssignmentForm>, number, number, boolean, boolean]>([
    ['no class yet', { classroomId: '' }, 2, 5, false, false],
    ['a class with groups', {}, 2, 5, true, true],
    ['a class without groups', {}, 0, 5, false, true],
    ['another class ticked hides the group', { jointClassroomIds: ['c-6b'] }, 2, 5, false, true],
    ['a group chosen hides the shared list', { groupId: 'g-1' }, 2, 5, true, false],
    ['a school of one class', {}, 2, 1, true, false],
  ])('%s: group field %s, shared list %s', (_case, change, groups, classes, group, joint) => {
    const form = withClass(change);
    expect([showsGroupField(form, groups), showsJointField(form, classes)]).toEqual([group, joint]);
  });

  it('ticks and unticks classes in order', () => {
    const once = toggleJointClass(withClass(), 'c-6c');
    const twice = toggleJointClass(once, 'c-6b');
    expect(twice.jointClassroomIds).toEqual(['c-6c', 'c-6b']);
    expect(toggleJointClass(twice, 'c-6c').jointClassroomIds).toEqual(['c-6b']);
  });

  const complete = withClass({ courseId: 'k-1', day: '3', startTime: '08:00', endTime: '09:00' });
  it.each<[keyof AssignmentForm]>([['classroomId'], ['courseId'], ['day'], ['startTime'], ['endTime']])(
    'creation waits for %s',
    (field) => {
      expect(canCreateAssignment(complete)).toBe(true);
      expect(canCreateAssignment({ ...complete, [field]: '' })).toBe(false);
    },
  );

  it.each<[string, 'permanent' | 'vacataire' | undefined, Partial<AssignmentForm>, object]>([
    ['a permanent teacher never sends a rate', 'permanent', { hourlyRate: '3000' }, {}],
    ['a vacataire sends the rate entered', 'vacataire', { hourlyRate: '3000' }, { hourlyRate: 3000 }],
    ['a vacataire with no rate sends none', 'vacataire', { hourlyRate: '' }, {}],
    ['a group is sent', undefined, { groupId: 'g-1' }, { groupId: 'g-1' }],
    ['shared classes are sent', undefined, { jointClassroomIds: ['c-6b'] }, { jointClassroomIds: ['c-6b'] }],
  ])('body: %s', (_case, contractType, change, extra) => {
    expect(assignmentBody({ id: 'm-1', contractType }, { ...complete, ...change })).toEqual({
      membershipId: 'm-1',
      classroomId: 'c-6a',
      courseId: 'k-1',
      dayOfWeek: 3,
      startTime: '08:00',
      endTime: '09:00',
      ...extra,
    });
  });
});
