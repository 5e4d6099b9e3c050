import { describe, expect, it } from 'vitest';
import type { SchoolSeries } from '@/services/school-calendar.service';
import { initialSelection, levelBadges, selectionSummary, seriesBody, seriesByCategory, toggleSeries } from './series-rules';

const series = (code: string, categoryLabel: string, usageCount = 0, levels: string[] = []): SchoolSeries => ({
  code,
  label: `Série ${code}`,
  category: categoryLabel.toUpperCase(),
  categoryLabel,
  levels,
  usageCount,
});
const A1 = series('A1', 'Littéraire');
const C = series('C', 'Scientifique', 1);
const D = series('D', 'Scientifique', 2, ['2nde', 'Tle']);
const G1 = series('G1', 'Tertiaire');
const items = [A1, C, D, G1];

describe('series selection', () => {
  it.each([
    ['follows the catalogue: every code', { allEnabled: true, enabledCodes: [] }, ['A1', 'C', 'D', 'G1']],
    ['its own list otherwise', { allEnabled: false, enabledCodes: ['C', 'D'] }, ['C', 'D']],
  ])('starts from %s', (_, answer, expected) => {
    expect(initialSelection({ items, ...answer })).toEqual(expected);
  });

  it.each([
    ['ticks a series', ['C'], A1, true, { selection: ['C', 'A1'] }],
    ['ticks a ticked series once', ['C'], C, true, { selection: ['C'] }],
    ['unticks an unused series', ['A1', 'C'], A1, false, { selection: ['C'] }],
    ['refuses unticking a used series', ['C', 'D'], D, false, { refusal: '2 classe(s) utilisent D : impossible de la retirer.' }],
  ])('%s', (_, selection, target, ticked, expected) => {
    expect(toggleSeries(selection, target, ticked)).toEqual(expected);
  });

  it.each([
    ['everything ticked: an empty list', ['G1', 'D', 'C', 'A1'], { codes: [] }, 'Tout le catalogue est proposé.'],
    ['a few: those, in catalogue order', ['D', 'A1'], { codes: ['A1', 'D'] }, '2 série(s) / filière(s) sélectionnée(s).'],
    ['unknown codes are left out', ['ZZ', 'C'], { codes: ['C'] }, '1 série(s) / filière(s) sélectionnée(s).'],
    [
      'nothing: refused',
      [],
      { refusal: 'Sélectionnez au moins une série / filière' },
      '0 série(s) / filière(s) sélectionnée(s).',
    ],
  ])('sends %s', (_, selection, body, summary) => {
    expect(seriesBody(selection, items)).toEqual(body);
    expect(selectionSummary(selection, items)).toBe(summary);
  });
});

describe('series display', () => {
  it('groups by category label in the order first met', () => {
    const groups = seriesByCategory([C, A1, D, G1]);
    expect(groups.map((g) => [g.label, g.series.map((s) => s.code)])).toEqual([
      ['Scientifique', ['C', 'D']],
      ['Littéraire', ['A1']],
      ['Tertiaire', ['G1']],
    ]);
  });

  it('labels the levels, or every level when there is none', () => {
    expect(levelBadges(D, { '2nde': 'Seconde' })).toEqual(['Seconde', 'Tle']);
    expect(levelBadges(A1, {})).toEqual(['Tous les niveaux']);
  });
});
