import { describe, expect, it } from 'vitest';
import { PAID_MONTHS_TEXTS, SCHOOL_YEAR_MONTHS, selectedMonthsText, toggleMonth } from './paid-months';

describe('paid months', () => {
  it.each([
    [[], 3, [3]],
    [[10, 1], 11, [10, 1, 11]],
    [[10, 1, 11], 1, [10, 11]],
  ])('toggling in %j the month %i gives %j', (list, month, result) => {
    expect(toggleMonth(list, month)).toEqual(result);
  });

  it('lists the school year from October to September', () => {
    expect(SCHOOL_YEAR_MONTHS).toEqual([10, 11, 12, 1, 2, 3, 4, 5, 6, 7, 8, 9]);
  });

  it.each([
    ['accented', 0, '0 mois sélectionné'],
    ['accented', 1, '1 mois sélectionné'],
    ['accented', 12, '12 mois sélectionnés'],
    ['plain', 1, '1 mois selectionne'],
    ['plain', 2, '2 mois selectionnes'],
  ] as const)('%s, %i months: "%s"', (variant, count, text) => {
    expect(selectedMonthsText(count, PAID_MONTHS_TEXTS[variant])).toBe(text);
  });
});
