import { describe, expect, it } from 'vitest';
import type { Classroom } from '@/services/classrooms.service';
import {
  classListFileName,
  classOfGroup,
  groupClasses,
  groupOptionLabel,
  orDash,
  pupilCount,
  runningNumber,
  schoolListFileName,
  sectionOptionLabel,
} from './class-list-rules';

const cls = (id: string, level: string, levelLabel: string | null, series: string | null, section: string | null): Classroom => ({
  id,
  name: id,
  fullName: `${levelLabel ?? level}${series ? ` ${series}` : ''}${section ? ` ${section}` : ''}`,
  level,
  levelLabel,
  series,
  section,
});

describe('groupClasses', () => {
  const classes = [
    cls('6a', '6e', 'Sixième', null, 'A'),
    cls('tle-d-2', 'Tle', 'Terminale', 'D', '2'),
    cls('6c', '6e', 'Sixième', null, 'C'),
    cls('tle-c', 'Tle', 'Terminale', 'C', null),
    cls('6b', '6e', 'Sixième', null, 'B'),
    cls('tle-d-10', 'Tle', 'Terminale', 'D', '10'),
    cls('cp', 'CP', null, null, null),
  ];

  it('makes one group per level and series, in the order first met, classes by section', () => {
    expect(
      groupClasses(classes).map((g) => ({ key: g.key, label: groupOptionLabel(g), classes: g.classes.map((c) => c.id) })),
    ).toEqual([
      { key: '6e__', label: 'Sixième (3 groupes)', classes: ['6a', '6b', '6c'] },
      { key: 'Tle__D', label: 'Terminale D (2 groupes)', classes: ['tle-d-2', 'tle-d-10'] },
      { key: 'Tle__C', label: 'Terminale C', classes: ['tle-c'] },
      { key: 'CP__', label: 'CP', classes: ['cp'] },
    ]);
  });

  it('selects the only class of a group at once, none for a group of several', () => {
    const groups = groupClasses(classes);
    expect(classOfGroup(groups.find((g) => g.key === 'Tle__C'))).toBe('tle-c');
    expect(classOfGroup(groups.find((g) => g.key === '6e__'))).toBeNull();
    expect(classOfGroup(undefined)).toBeNull();
  });

  it.each([
    [cls('x', '6e', 'Sixième', null, 'B'), 'Groupe B'],
    [cls('y', 'Tle', 'Terminale', 'C', null), 'Terminale C'],
  ])('labels a class of a group', (c, expected) => {
    expect(sectionOptionLabel(c)).toBe(expected);
  });
});

describe('list figures and texts', () => {
  it.each([
    [1, 20, 0, 1],
    [1, 20, 19, 20],
    [2, 20, 0, 21],
    [3, 50, 4, 105],
  ])('page %i of %i, row %i → #%i', (page, size, index, expected) => {
    expect(runningNumber(page, size, index)).toBe(expected);
  });

  it.each([
    [0, '0 élève'],
    [1, '1 élève'],
    [2, '2 élèves'],
    [31, '31 élèves'],
  ])('%i pupils', (n, expected) => {
    expect(pupilCount(n)).toBe(expected);
  });

  it.each([
    [null, '—'],
    ['', '—'],
    ['  ', '—'],
    ['Cotonou', 'Cotonou'],
  ])('cell %j', (value, expected) => {
    expect(orDash(value)).toBe(expected);
  });
});

describe('file names', () => {
  it.each([
    ['6e A  Bilingue', 'liste-eleves-6e-a-bilingue.pdf'],
    ['Terminale D 1', 'liste-eleves-terminale-d-1.pdf'],
    [null, 'liste-eleves-classe.pdf'],
  ])('class %j', (name, expected) => {
    expect(classListFileName(name)).toBe(expected);
  });

  it.each([
    ['Collège Les Palmiers', 'liste-eleves-collège-les-palmiers.csv'],
    ['', 'liste-eleves-ecole.csv'],
    [null, 'liste-eleves-ecole.csv'],
  ])('school %j', (name, expected) => {
    expect(schoolListFileName(name)).toBe(expected);
  });
});
