import { describe, expect, it } from 'vitest';
import type { TeacherExtraSession, TeacherTimetableSlot } from '@/core/navigation/teacher-context';
import {
  currentWeek,
  extraSessionsThisWeek,
  greeting,
  openingDay,
  sessionLink,
  slotState,
  weekDays,
  type SlotState,
} from './teacher-week';

// Wednesday 16 December 2026 at the given local time; Sunday is the 20th.
const wed = (h: number, m: number, s = 0) => new Date(2026, 11, 16, h, m, s);
const sunday = (h: number, m: number) => new Date(2026, 11, 20, h, m);

const slot = (dayOfWeek: number, startTime: string, endTime: string, id = `${dayOfWeek}-${startTime}`): TeacherTimetableSlot => ({
  id,
  dayOfWeek,
  startTime,
  endTime,
  classroom: { id: 'c1', name: '6e A', fullName: 'Sixième A' },
  course: { id: 'k1', name: 'Mathématiques' },
});

describe('slotState', () => {
  it.each<[string, TeacherTimetableSlot, Date, SlotState]>([
    ['a minute before the start', slot(3, '08:00', '10:00'), wed(7, 59), 'upcoming'],
    ['at the start minute', slot(3, '08:00', '10:00'), wed(8, 0), 'ongoing'],
    ['in the middle', slot(3, '08:00', '10:00'), wed(9, 0), 'ongoing'],
    ['at the end minute (inclusive)', slot(3, '08:00', '10:00'), wed(10, 0, 59), 'ongoing'],
    ['one minute after the end', slot(3, '08:00', '10:00'), wed(10, 1), 'past'],
    ['times with seconds', slot(3, '08:00:00', '10:00:00'), wed(10, 1), 'past'],
    ['a later day of the week', slot(4, '08:00', '10:00'), wed(23, 0), 'upcoming'],
    ['an earlier day of the week', slot(2, '18:00', '19:00'), wed(0, 0), 'past'],
    ['Saturday seen from Sunday', slot(6, '08:00', '10:00'), sunday(7, 0), 'past'],
    ['Monday seen from Sunday', slot(1, '08:00', '10:00'), sunday(7, 0), 'past'],
    ['a Sunday slot later on Sunday', slot(7, '08:00', '10:00'), sunday(7, 0), 'upcoming'],
    ['a Sunday slot seen from Wednesday', slot(7, '08:00', '10:00'), wed(12, 0), 'upcoming'],
  ])('%s', (_case, s, now, expected) => {
    expect(slotState(s, now)).toBe(expected);
  });
});

const extra = (id: string, proposedDate: string, status = 'approved', startTime = '15:00'): TeacherExtraSession => ({
  id,
  proposedDate,
  status,
  startTime,
  endTime: '16:00',
  type: 'rattrapage',
  typeLabel: 'Rattrapage',
});

describe('extra sessions of the week', () => {
  it('keeps the approved ones of the current Monday-Sunday week, on their weekday', () => {
    expect(currentWeek(wed(12, 0))).toEqual({ monday: '2026-12-14', sunday: '2026-12-20' });
    const placed = extraSessionsThisWeek(
      [
        extra('mon', '2026-12-14', 'approved', '17:00'),
        extra('sun', '2026-12-20'),
        extra('before', '2026-12-13'),
        extra('after', '2026-12-21'),
        extra('pending', '2026-12-15', 'pending'),
        extra('wed', '2026-12-16', 'approved', '09:00'),
        { ...extra('nodate', ''), proposedDate: undefined },
      ],
      wed(12, 0),
    );
    expect(placed.map((p) => [p.session.id, p.day])).toEqual([
      ['wed', 3],
      ['sun', 7],
      ['mon', 1],
    ]);
  });

  it('follows the week across a month and a year', () => {
    expect(currentWeek(new Date(2027, 0, 2, 10, 0))).toEqual({ monday: '2026-12-28', sunday: '2027-01-03' });
    expect(currentWeek(sunday(23, 59))).toEqual({ monday: '2026-12-14', sunday: '2026-12-20' });
  });
});

describe('weekDays and openingDay', () => {
  const timetable = [slot(3, '10:00', '11:00', 'b'), slot(3, '08:00', '09:00', 'a'), slot(5, '08:00', '09:00', 'c')];

  it('lists Monday to Saturday with the slots sorted by start and the extra sessions after', () => {
    const days = weekDays(timetable, [extra('x', '2026-12-16')], wed(12, 0));
    expect(days.map((d) => [d.label, d.slots.map((s) => s.id).join(''), d.extras.length, d.count])).toEqual([
      ['Lundi', '', 0, 0],
      ['Mardi', '', 0, 0],
      ['Mercredi', 'ab', 1, 3],
      ['Jeudi', '', 0, 0],
      ['Vendredi', 'c', 0, 1],
      ['Samedi', '', 0, 0],
    ]);
  });

  it.each([
    ['today on a weekday', [] as TeacherTimetableSlot[], wed(12, 0), 3],
    ['Monday on a Sunday without Sunday lessons', [], sunday(9, 0), 1],
    ['Sunday on a Sunday with a Sunday lesson', [slot(7, '08:00', '09:00')], sunday(9, 0), 7],
  ])('opens %s', (_case, extraSlots, now, expected) => {
    const days = weekDays([...timetable, ...extraSlots], [], now);
    expect(openingDay(days, now)).toBe(expected);
    expect(days.some((d) => d.day === 7)).toBe(extraSlots.length > 0);
  });
});

describe('sessionLink', () => {
  it('carries the slot, today and the names, empty for what is missing', () => {
    const link = sessionLink(slot(3, '08:00', '10:00', 't-9'), wed(7, 30));
    const url = new URL(link, 'http://x');
    expect(url.pathname).toBe('/enseignant/seance');
    expect(Object.fromEntries(url.searchParams)).toEqual({
      timetableId: 't-9',
      classroomId: 'c1',
      courseId: 'k1',
      date: '2026-12-16',
      courseName: 'Mathématiques',
      classroomName: 'Sixième A',
      startTime: '08:00',
      endTime: '10:00',
    });
    const bare = new URL(
      sessionLink({ id: 't', dayOfWeek: 3, startTime: '08:00', endTime: '09:00', classroom: { id: 'c', name: '6e B' } }, wed(7, 0)),
      'http://x',
    ).searchParams;
    expect([bare.get('courseId'), bare.get('courseName'), bare.get('classroomName')]).toEqual(['', '', '6e B']);
  });
});

describe('greeting', () => {
  it.each([
    [wed(0, 0), 'Bonjour'],
    [wed(11, 59), 'Bonjour'],
    [wed(12, 0), 'Bon après-midi'],
    [wed(17, 59), 'Bon après-midi'],
    [wed(18, 0), 'Bonsoir'],
  ])('%s', (now, text) => {
    expect(greeting(now)).toBe(text);
  });
});
