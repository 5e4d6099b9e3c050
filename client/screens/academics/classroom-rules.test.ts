import { describe, expect, it } from 'vitest';
import type { ClassroomConfig, SeriesOption } from '@/services/classrooms.service';
import {
  cycleBadge,
  groupSeriesOptions,
  levelGroups,
  pendingClassroom,
  seriesAfterLevel,
  seriesOptionsFor,
} from './classroom-rules';

const series = (code: string, category: string, levels: string[] = []): SeriesOption => ({
  code,
  label: `Série ${code}`,
  category,
  categoryLabel: `Catégorie ${category}`,
  levels,
});

const config: ClassroomConfig = {
  levels: ['CM2', '6e', '2nde', 'Tle', 'L1'],
  levelsByCycle: { PRIMAIRE: ['CM2'], COLLEGE: ['6e'], LYCEE: ['2nde', 'Tle'], LICENCE: ['L1'] },
  cycleLabels: { PRIMAIRE: 'Primaire', COLLEGE: 'Collège', LYCEE: 'Lycée' },
  levelLabels: { CM2: 'CM2', '6e': '6ème', Tle: 'Terminale' },
  levelsRequiringSeries: ['2nde', 'Tle', 'L1'],
  seriesOptions: [
    series('A2', 'LIT', ['2nde', 'Tle']),
    series('C', 'SCI', ['Tle']),
    series('D', 'SCI', ['2nde', 'Tle']),
    series('INF', 'PRO'),
  ],
  seriesInUse: [series('G1', 'TER', ['Tle'])],
};

describe('levelGroups', () => {
  it('keeps the cycles in order, with the code when a label is missing', () => {
    expect(levelGroups(config)).toEqual([
      { cycle: 'PRIMAIRE', label: 'Primaire', levels: [{ code: 'CM2', label: 'CM2' }] },
      { cycle: 'COLLEGE', label: 'Collège', levels: [{ code: '6e', label: '6ème' }] },
      {
        cycle: 'LYCEE',
        label: 'Lycée',
        levels: [
          { code: '2nde', label: '2nde' },
          { code: 'Tle', label: 'Terminale' },
        ],
      },
      { cycle: 'LICENCE', label: 'LICENCE', levels: [{ code: 'L1', label: 'L1' }] },
    ]);
  });
});

describe('cycleBadge', () => {
  it.each([
    ['MATERNELLE', 'Maternelle', 'pink'],
    ['PRIMAIRE', 'Primaire', 'info'],
    ['COLLEGE', 'Collège', 'success'],
    ['LYCEE', 'Lycée', 'purple'],
    ['LICENCE', 'LICENCE', 'neutral'],
  ])('%s reads %s in %s', (code, label, tone) => {
    expect(cycleBadge(code)).toEqual({ label, tone });
  });
});

describe('seriesOptionsFor', () => {
  it.each([
    { level: '6e', stored: null, codes: [] },
    { level: '2nde', stored: null, codes: ['A2', 'D', 'INF'] },
    { level: 'Tle', stored: null, codes: ['A2', 'C', 'D', 'INF'] },
    { level: 'L1', stored: null, codes: ['INF'] },
    // A series no longer enabled stays offered for its class at the stored level only.
    { level: 'Tle', stored: { level: 'Tle', series: 'G1' }, codes: ['A2', 'C', 'D', 'INF', 'G1'] },
    { level: '2nde', stored: { level: 'Tle', series: 'G1' }, codes: ['A2', 'D', 'INF'] },
    { level: 'Tle', stored: { level: 'Tle', series: 'D' }, codes: ['A2', 'C', 'D', 'INF'] },
  ])('$level (stored $stored) offers $codes', ({ level, stored, codes }) => {
    expect(seriesOptionsFor(config, level, stored).map((o) => o.code)).toEqual(codes);
  });
});

describe('groupSeriesOptions', () => {
  it('groups by category in order of first appearance', () => {
    const groups = groupSeriesOptions([series('C', 'SCI'), series('A2', 'LIT'), series('D', 'SCI')]);
    expect(groups.map((g) => [g.label, g.options.map((o) => o.code)])).toEqual([
      ['Catégorie SCI', ['C', 'D']],
      ['Catégorie LIT', ['A2']],
    ]);
  });
});

describe('seriesAfterLevel', () => {
  it.each([
    { why: 'a level without series empties it', level: '6e', value: 'D', stored: null, next: '' },
    { why: 'a level that needs one keeps an offered value', level: '2nde', value: 'D', stored: null, next: 'D' },
    { why: 'a value not offered for the new level is cleared', level: '2nde', value: 'C', stored: null, next: '' },
    { why: 'switching to a level that needs one leaves it empty', level: 'Tle', value: '', stored: null, next: '' },
    {
      why: 'the stored series stays at the stored level',
      level: 'Tle',
      value: 'G1',
      stored: { level: 'Tle', series: 'G1' },
      next: 'G1',
    },
    {
      why: 'the stored series goes at another level',
      level: '2nde',
      value: 'G1',
      stored: { level: 'Tle', series: 'G1' },
      next: '',
    },
    { why: 'an unknown value is cleared', level: 'Tle', value: 'Z', stored: { level: 'Tle', series: 'G1' }, next: '' },
  ])('$why', ({ level, value, stored, next }) => {
    expect(seriesAfterLevel(config, level, value, stored)).toBe(next);
  });
});

describe('pendingClassroom', () => {
  it.each([
    { input: { level: 'Tle', series: 'D', section: '2' }, name: 'Tle D 2', fullName: 'Terminale D 2', cycle: 'LYCEE' },
    { input: { level: '6e', series: null, section: 'B' }, name: '6e B', fullName: '6ème B', cycle: 'COLLEGE' },
    { input: { level: 'CM2', series: null, section: null }, name: 'CM2', fullName: 'CM2', cycle: 'PRIMAIRE' },
    { input: { level: 'X9', series: null, section: '1' }, name: 'X9 1', fullName: 'X9 1', cycle: null },
  ])('names $input.level like the service: $fullName', ({ input, name, fullName, cycle }) => {
    expect(pendingClassroom(config, 'tmp-1', input)).toEqual({
      id: 'tmp-1',
      name,
      fullName,
      cycle,
      level: input.level,
      levelLabel: config.levelLabels[input.level] ?? input.level,
      series: input.series,
      section: input.section,
    });
  });
});
