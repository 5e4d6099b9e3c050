import { describe, expect, it } from 'vitest';
import { formatMoney, formatMoneyShort, parseAmount } from './money';

// French grouping uses a narrow no-break space.
const nb = (text: string) => text.replace(/ /g, '\u202f');

describe('money display', () => {
  it.each([
    { amount: 0, full: '0 FCFA', short: '0 F' },
    { amount: 1500, full: nb('1 500') + ' FCFA', short: nb('1 500') + ' F' },
    { amount: 150000, full: nb('150 000') + ' FCFA', short: nb('150 000') + ' F' },
    { amount: 1234567, full: nb('1 234 567') + ' FCFA', short: nb('1 234 567') + ' F' },
    { amount: -25000, full: '-' + nb('25 000') + ' FCFA', short: '-' + nb('25 000') + ' F' },
    { amount: null, full: '0 FCFA', short: '0 F' },
    { amount: Number.NaN, full: '0 FCFA', short: '0 F' },
  ])('$amount', ({ amount, full, short }) => {
    expect(formatMoney(amount)).toBe(full);
    expect(formatMoneyShort(amount)).toBe(short);
  });
});

describe('typed amounts', () => {
  it.each([
    { text: '25000', value: 25000 },
    { text: ' 25 000 ', value: 25000 },
    { text: nb('150 000'), value: 150000 },
    { text: '007', value: 7 },
    { text: '-300', value: -300 },
    { text: '12.5', value: null },
    { text: '1e3', value: null },
    { text: '0x10', value: null },
    { text: '12abc', value: null },
    { text: '', value: null },
    { text: 42, value: 42 },
    { text: 4.2, value: null },
    { text: '99999999999999999999', value: null },
  ])('"$text" reads $value', ({ text, value }) => {
    expect(parseAmount(text)).toBe(value);
  });
});
