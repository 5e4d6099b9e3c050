import { describe, expect, it } from 'vitest';
import { fitOnPage, timetableFileName } from './timetable-pdf';
import { gridTitle, slotsForGroup } from './timetable-rules';

describe('timetableFileName', () => {
  it.each([
    ['6e A', 'emploi-du-temps-6e-A.pdf'],
    ['Terminale   D  2', 'emploi-du-temps-Terminale-D-2.pdf'],
    ['Tle\tC\n1', 'emploi-du-temps-Tle-C-1.pdf'],
    ['1ère A/B', 'emploi-du-temps-1ère-A-B.pdf'],
    ['CM2 : "bis" <x>|y*?\\z', 'emploi-du-temps-CM2-bis-x-y-z.pdf'],
    ['  6e A  ', 'emploi-du-temps-6e-A.pdf'],
  ])('%j', (name, file) => {
    expect(timetableFileName(name)).toBe(file);
  });
});

describe('fitOnPage', () => {
  const inside = (p: ReturnType<typeof fitOnPage>) =>
    p.x >= 10 - 1e-9 && p.y >= 10 - 1e-9 && p.x + p.width <= 287 + 1e-9 && p.y + p.height <= 200 + 1e-9;

  it.each([
    ['a wide image fills the width', 2000, 1000, { x: 10, y: 10, width: 277, height: 138.5 }],
    ['a tall image fills the height, centred', 1000, 1900, { x: 148.5 - 50, y: 10, width: 100, height: 190 }],
    ['the page proportions fill both', 277, 190, { x: 10, y: 10, width: 277, height: 190 }],
  ])('%s', (_case, w, h, expected) => {
    const place = fitOnPage(w, h);
    for (const [key, value] of Object.entries(expected)) expect(place[key as keyof typeof place]).toBeCloseTo(value, 6);
    expect(inside(place)).toBe(true);
    expect(place.width / place.height).toBeCloseTo(w / h, 6);
  });
});

describe('group filter', () => {
  const slots = [
    { id: 'all', group: null },
    { id: 'a', group: { id: 'gA' } },
    { id: 'b', group: { id: 'gB' } },
    { id: 'none' },
  ];
  it.each([
    [null, ['all', 'a', 'b', 'none']],
    ['gA', ['all', 'a', 'none']],
    ['gB', ['all', 'b', 'none']],
  ])('group %s', (groupId, ids) => {
    expect(slotsForGroup(slots, groupId).map((s) => s.id)).toEqual(ids);
  });

  it('names the group in the title', () => {
    expect([gridTitle('6e A', null), gridTitle('6e A', 'Groupe 1')]).toEqual(['6e A', '6e A — Groupe 1']);
  });
});
