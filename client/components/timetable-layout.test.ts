import { describe, expect, it } from 'vitest';
import { courseColour, gridDays, gridRange, layoutDay, layoutWeek, nameHash, toMinutes, type GridSlot } from './timetable-layout';

let next = 0;
const slot = (startTime: string, endTime: string, dayOfWeek = 1): GridSlot => ({
  id: `s${++next}`,
  dayOfWeek,
  startTime,
  endTime,
});

/** "start-end:column/columns" for each slot, in the order given. */
function placements(times: [string, string][]): string[] {
  const slots = times.map(([start, end]) => slot(start, end));
  const placed = layoutDay(slots);
  return slots.map((s) => {
    const p = placed.get(s);
    return p ? `${s.startTime}-${s.endTime}:${p.column}/${p.columns}` : `${s.startTime}-${s.endTime}:none`;
  });
}

describe('layoutDay', () => {
  it.each<[string, [string, string][], string[]]>([
    ['a lone slot takes the full width', [['08:00', '10:00']], ['08:00-10:00:0/1']],
    [
      'two overlapping slots share one cluster of two columns',
      [
        ['08:00', '10:00'],
        ['09:00', '11:00'],
      ],
      ['08:00-10:00:0/2', '09:00-11:00:1/2'],
    ],
    [
      'a third slot starting when the first ends reuses its column',
      [
        ['08:00', '10:00'],
        ['09:00', '11:00'],
        ['10:00', '12:00'],
      ],
      ['08:00-10:00:0/2', '09:00-11:00:1/2', '10:00-12:00:0/2'],
    ],
    [
      'a slot starting when the previous ends opens a new cluster at full width',
      [
        ['08:00', '10:00'],
        ['10:00', '11:00'],
      ],
      ['08:00-10:00:0/1', '10:00-11:00:0/1'],
    ],
    [
      'three slots at the same hours take three columns, the shorter first',
      [
        ['08:00', '12:00'],
        ['08:00', '09:00'],
        ['08:00', '10:00'],
      ],
      ['08:00-12:00:2/3', '08:00-09:00:0/3', '08:00-10:00:1/3'],
    ],
    [
      'a long slot keeps later slots in its cluster',
      [
        ['08:00', '12:00'],
        ['08:00', '09:00'],
        ['11:00', '12:00'],
        ['12:00', '13:00'],
      ],
      ['08:00-12:00:1/2', '08:00-09:00:0/2', '11:00-12:00:0/2', '12:00-13:00:0/1'],
    ],
    [
      'given out of order, slots are sorted before clustering',
      [
        ['14:00', '15:00'],
        ['08:00', '10:00'],
        ['09:30', '10:30'],
      ],
      ['14:00-15:00:0/1', '08:00-10:00:0/2', '09:30-10:30:1/2'],
    ],
    [
      'seconds are ignored and an unreadable slot is left out',
      [
        ['08:00:00', '10:00:00'],
        ['09:00', 'x'],
        ['11:00', '10:00'],
      ],
      ['08:00:00-10:00:00:0/1', '09:00-x:none', '11:00-10:00:none'],
    ],
  ])('%s', (_case, times, expected) => {
    expect(placements(times)).toEqual(expected);
  });
});

describe('gridRange and gridDays', () => {
  it.each<[string, GridSlot[], number, number]>([
    ['07:00-19:00 when every slot fits', [slot('07:00', '08:00'), slot('18:00', '19:00')], 7, 19],
    ['widened to the hour before an early slot', [slot('06:30', '08:00')], 6, 19],
    ['widened to the hour after a late slot', [slot('18:00', '19:30')], 7, 20],
    ['both ways', [slot('05:00', '06:00'), slot('20:15', '21:01')], 5, 22],
  ])('%s', (_case, slots, firstHour, endHour) => {
    const range = gridRange(slots);
    expect([range.startMin / 60, range.endMin / 60]).toEqual([firstHour, endHour]);
    // One mark per whole hour, the end excluded (twelve marks for 07:00-19:00).
    expect(range.hours[0]).toBe(firstHour);
    expect(range.hours).toHaveLength(endHour - firstHour);
  });

  it('shows Sunday only when a slot falls on it', () => {
    expect(gridDays([slot('08:00', '09:00', 6)]).map((d) => d.short)).toEqual(['Lun', 'Mar', 'Mer', 'Jeu', 'Ven', 'Sam']);
    expect(gridDays([slot('08:00', '09:00', 7)]).map((d) => d.label)).toEqual([
      'Lundi',
      'Mardi',
      'Mercredi',
      'Jeudi',
      'Vendredi',
      'Samedi',
      'Dimanche',
    ]);
  });
});

describe('layoutWeek', () => {
  it('places the boxes by the times over the range, side by side when they overlap', () => {
    const a = slot('08:00', '10:00', 2);
    const b = slot('09:00', '11:00', 2);
    const c = slot('13:00', '14:00', 3);
    const { boxes } = layoutWeek([a, b, c]);
    const byId = Object.fromEntries(boxes.map((box) => [box.slot.id, box]));
    expect(byId[a.id]).toMatchObject({ day: 2, top: (60 / 720) * 100, height: (120 / 720) * 100, left: 0, width: 50 });
    expect(byId[b.id]).toMatchObject({ day: 2, top: (120 / 720) * 100, left: 50, width: 50 });
    expect(byId[c.id]).toMatchObject({ day: 3, left: 0, width: 100 });
  });

  it('keeps an early Sunday slot inside the body of a widened range', () => {
    const early = slot('06:00', '07:30', 7);
    const { range, days, boxes } = layoutWeek([early, slot('08:00', '09:00', 1)]);
    expect(range.startMin).toBe(360);
    expect(days.at(-1)?.day).toBe(7);
    expect(boxes.find((box) => box.slot === early)).toMatchObject({ day: 7, top: 0, height: (90 / 780) * 100 });
  });

  it('leaves out a slot of an unknown day', () => {
    expect(layoutWeek([slot('08:00', '09:00', 0), slot('08:00', '09:00', 8)]).boxes).toEqual([]);
  });
});

describe('course colours', () => {
  // Hashes worked out apart from the code, with the 32-bit step done by hand.
  it.each([
    ['A', 65, 'green'],
    ['SVT', 82513, 'green'],
    ['Maths', 74115659, 'purple'],
    ['Mathématiques', 1636046364, 'pink'],
    ['Français', -1575530339, 'purple'],
    ['Anglais', -3489126887, 'teal'],
    ['Histoire-Géographie', -1109040165, 'indigo'],
    ['Education Physique et Sportive', 5004271543, 'teal'],
  ])('%s hashes to %i and is %s', (name, hash, colour) => {
    expect(nameHash(name)).toBe(hash);
    expect(courseColour(name)).toBe(colour);
  });

  it('is grey without a course', () => {
    expect(courseColour(undefined)).toBe('grey');
    expect(courseColour('')).toBe('grey');
  });

  it('reads HH:MM with or without seconds', () => {
    expect([toMinutes('07:05'), toMinutes('7:05:59'), toMinutes('')]).toEqual([425, 425, Number.NaN]);
  });
});
