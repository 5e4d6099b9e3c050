import { describe, expect, it } from 'vitest';
import type { TeacherTimetableSlot } from '@/core/navigation/teacher-context';
import { classCards, classCount, courseCards, courseCount, hoursText, slotsPerWeek } from './teacher-lists';

const c6a = { id: 'c1', name: '6e A', fullName: 'Sixième A' };
const c5b = { id: 'c2', name: '5e B', fullName: 'Cinquième B' };
const cE = { id: 'c3', name: 'Tle', fullName: 'École Terminale' };
const maths = { id: 'm', name: 'Mathématiques', code: 'MATH' };
const fr = { id: 'f', name: 'Français' };
const eps = { id: 'e', name: 'EPS' };

let n = 0;
const slot = (
  classroom: TeacherTimetableSlot['classroom'],
  course: TeacherTimetableSlot['course'],
  hoursNumber: number | null = 1,
): TeacherTimetableSlot => ({ id: `t${++n}`, dayOfWeek: 1, startTime: '08:00', endTime: '09:00', classroom, course, hoursNumber });

describe('classCards', () => {
  it('groups by class, sums hours, counts slots and lists each course once, sorted by full name', () => {
    const cards = classCards([
      slot(c6a, maths, 2),
      slot(c5b, fr, 1.5),
      slot(c6a, maths, 1),
      slot(c6a, fr, 0.25),
      slot(cE, eps, null),
      slot(null, maths),
    ]);
    expect(
      cards.map((c) => [c.classroom.fullName, c.courses.map((x) => x.name), c.weeklyHours, c.slotCount]),
    ).toEqual([
      ['Cinquième B', ['Français'], 1.5, 1],
      ['École Terminale', ['EPS'], 0, 1],
      ['Sixième A', ['Mathématiques', 'Français'], 3.25, 3],
    ]);
  });
});

describe('courseCards', () => {
  it('groups by course, joins distinct class names and sorts by name', () => {
    const cards = courseCards([slot(c6a, maths, 1), slot(c6a, maths, 1), slot(c5b, maths, 0.5), slot(c6a, fr), slot(c6a, null)]);
    expect(cards.map((c) => [c.course.name, c.classNames.join(', '), c.weeklyHours, c.slotCount])).toEqual([
      ['Français', '6e A', 1, 1],
      ['Mathématiques', '6e A, 5e B', 2.5, 3],
    ]);
  });

  it('is empty for no week', () => {
    expect([classCards(undefined), courseCards([])]).toEqual([[], []]);
  });
});

describe('texts', () => {
  it.each([
    [0, '0 classe', '0 matière', '0 créneau / semaine'],
    [1, '1 classe', '1 matière', '1 créneau / semaine'],
    [2, '2 classes', '2 matières', '2 créneaux / semaine'],
  ])('%i', (count, classes, courses, slots) => {
    expect([classCount(count), courseCount(count), slotsPerWeek(count)]).toEqual([classes, courses, slots]);
  });

  it('writes hours with a decimal comma', () => {
    expect([hoursText(3), hoursText(1.5), hoursText(0.33333)]).toEqual(['3', '1,5', '0,33']);
  });
});
