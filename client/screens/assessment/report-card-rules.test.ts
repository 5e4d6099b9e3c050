import { describe, expect, it } from 'vitest';
import {
  formatAverage,
  formatCoefficient,
  generalAverageText,
  generateToast,
  initialPeriodId,
  pdfFileName,
  publishToast,
  rankText,
  summaryText,
  tableScale,
} from './report-card-rules';

describe('report-card figures', () => {
  it.each([
    [12.5, '12,50'],
    [12, '12,00'],
    [12.345, '12,345'],
    [12.3456, '12,346'],
    [0, '0,00'],
    [null, '—'],
  ])('average %s → %s', (value, text) => {
    expect(formatAverage(value)).toBe(text);
  });

  it.each([
    [4, '4'],
    [2.5, '2,5'],
    [0.25, '0,25'],
  ])('coefficient %s → %s', (value, text) => {
    expect(formatCoefficient(value)).toBe(text);
  });

  it.each([
    [12.5, 20, '12,50 / 20'],
    [7.125, 10, '7,125 / 10'],
    [null, 20, '—'],
  ])('general average %s on %s → %s', (value, scale, text) => {
    expect(generalAverageText(value, scale)).toBe(text);
  });

  it.each([
    [2, 30, '2 / 30'],
    [null, 30, '—'],
  ])('rank %s of %s → %s', (rank, count, text) => {
    expect(rankText(rank, count)).toBe(text);
  });

  it.each([
    [[{ scaleMax: 10 }, { scaleMax: 20 }], 10],
    [[{ scaleMax: null }], 20],
    [[{}], 20],
    [[], 20],
  ])('table scale of %j → %s', (cards, scale) => {
    expect(tableScale(cards)).toBe(scale);
  });
});

describe('summary line', () => {
  it.each([
    [{ total: 0, published: 0, drafts: 0, computedAt: null }, 'Aucun bulletin calculé pour cette classe et cette période.'],
    [{ total: 1, published: 0, drafts: 1, computedAt: null }, '1 bulletin · 0 publié · 1 brouillon'],
    [{ total: 3, published: 2, drafts: 1, computedAt: null }, '3 bulletins · 2 publiés · 1 brouillon'],
  ])('%j', (summary, text) => {
    expect(summaryText(summary)).toBe(text);
  });

  it('adds when the cards were computed, day, short month, hour and minute', () => {
    const at = new Date(2026, 11, 5, 14, 7).toISOString();
    expect(summaryText({ total: 2, published: 0, drafts: 2, computedAt: at })).toMatch(
      /^2 bulletins · 0 publié · 2 brouillons · Calculés le 05 déc\.?,? (à )?14:07$/,
    );
  });
});

describe('toasts', () => {
  it.each([
    [{ message: '28 bulletins calculés', skippedPublished: 0 }, { text: '28 bulletins calculés' }],
    [
      { message: '3 bulletins calculés', skippedPublished: 2 },
      { text: '3 bulletins calculés', description: '2 bulletin(s) déjà publié(s) laissé(s) intact(s).' },
    ],
    [{}, { text: 'Bulletins calculés' }],
  ])('computing %j', (answer, toast) => {
    expect(generateToast(answer)).toEqual(toast);
  });

  it.each([
    [{ message: '2 bulletins publiés', skippedWithoutGrades: [] }, true, { text: '2 bulletins publiés' }],
    [
      { message: '2 bulletins publiés', skippedWithoutGrades: ['KOFFI Ama', 'ZINSOU Jean'] },
      true,
      { text: '2 bulletins publiés', description: 'Sans aucune note, non publié(s) : KOFFI Ama, ZINSOU Jean' },
    ],
    [{}, false, { text: 'Bulletins dépubliés' }],
  ])('publishing %j', (answer, publish, toast) => {
    expect(publishToast(answer, publish)).toEqual(toast);
  });
});

describe('period chosen first', () => {
  const periods = [
    { id: 't1', startDate: '2026-09-01', endDate: '2026-12-20' },
    { id: 't2', startDate: '2027-01-04', endDate: '2027-03-31' },
    { startDate: '2027-04-01', endDate: '2027-06-30' },
  ];
  it.each([
    ['the current one named by the service', 't2', '2026-10-01', 't2'],
    ['a current id not among the periods is ignored', 'zz', '2027-02-01', 't2'],
    ['the one holding today', null, '2026-10-01', 't1'],
    ['the first when none holds today', undefined, '2026-08-01', 't1'],
  ])('%s', (_, current, today, expected) => {
    expect(initialPeriodId(periods, current, today)).toBe(expected);
  });

  it('none without a saved period', () => {
    expect(initialPeriodId([], null, '2026-10-01')).toBeNull();
  });
});

it('names the PDF files after the class, the period and the pupil', () => {
  expect(pdfFileName('6e A', 'Trimestre 1')).toBe('bulletins-6e-a-trimestre-1.pdf');
  expect(pdfFileName('6e A', 'Trimestre 1', 'KOFFI Ama')).toBe('bulletins-6e-a-trimestre-1-koffi-ama.pdf');
});
