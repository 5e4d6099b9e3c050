import { describe, expect, it } from 'vitest';
import type { PayrollCycle, PayrollSettingsAnswer } from '@/services/staff-settings.service';
import { applyToCycle, cycleHeading, formFromSettings, initiallyFolded, payrollBody, type PayrollForm } from './payroll-rules';

const primaire: PayrollCycle = {
  cycle: 'PRIMAIRE',
  cycleLabel: 'Primaire',
  levels: [
    { level: 'CI', label: 'CI' },
    { level: 'CP', label: 'CP' },
  ],
};
const lycee: PayrollCycle = {
  cycle: 'LYCEE',
  cycleLabel: 'Lycee',
  levels: [
    { level: '2nde', label: 'Seconde' },
    { level: '1ere', label: 'Premiere' },
    { level: 'Tle', label: 'Terminale' },
  ],
};
const college: PayrollCycle = { cycle: 'COLLEGE', cycleLabel: 'College', levels: [{ level: '6e', label: '6eme' }] };
const structure = [primaire, college, lycee];

describe('payroll form', () => {
  it('starts empty and monthly without settings, every cycle but the first folded', () => {
    const answer: PayrollSettingsAnswer = { settings: null, levelsStructure: structure };
    expect(formFromSettings(answer)).toEqual({
      rates: { CI: '', CP: '', '6e': '', '2nde': '', '1ere': '', Tle: '' },
      extraSessionCoefficient: '',
      payrollGenerationDay: '',
      calculationPeriod: 'monthly',
      taxRate: '',
    });
    expect([...initiallyFolded(answer)]).toEqual(['COLLEGE', 'LYCEE']);
  });

  it('starts from the saved settings, every cycle unfolded', () => {
    const answer: PayrollSettingsAnswer = {
      settings: {
        defaultHourlyRates: [{ level: 'Tle', rate: 3000 }],
        extraSessionCoefficient: 1.5,
        payrollGenerationDay: 25,
        calculationPeriod: 'bimonthly',
        taxRate: null,
      },
      levelsStructure: structure,
    };
    expect(formFromSettings(answer)).toMatchObject({
      rates: { CI: '', Tle: '3000' },
      extraSessionCoefficient: '1.5',
      payrollGenerationDay: '25',
      calculationPeriod: 'bimonthly',
      taxRate: '',
    });
    expect(initiallyFolded(answer).size).toBe(0);
  });

  it('counts the levels with a rate above 0 in the heading', () => {
    expect(cycleHeading(lycee, { '2nde': '2500', '1ere': '0', Tle: '' })).toBe('Lycee (3 niveaux, 1 configures)');
    expect(cycleHeading(primaire, {})).toBe('Primaire (2 niveaux, 0 configures)');
  });

  it.each([
    ['fills every level of the cycle', '2500', { CI: '1000', '2nde': '2500', '1ere': '2500', Tle: '2500' }],
    ['changes nothing when empty', '  ', { CI: '1000', '2nde': '', '1ere': '700', Tle: '' }],
  ])('"Appliquer a tous" %s', (_, value, expected) => {
    expect(applyToCycle({ CI: '1000', '2nde': '', '1ere': '700', Tle: '' }, lycee, value)).toEqual(expected);
  });
});

describe('payroll body', () => {
  const form: PayrollForm = {
    rates: { CI: '1500', CP: '0', '6e': '', '2nde': '2500.5', '1ere': ' 2000 ', Tle: '-300' },
    extraSessionCoefficient: '1,25',
    payrollGenerationDay: '28',
    calculationPeriod: 'bimonthly',
    taxRate: '3.75',
  };

  it('sends only the rates that read as integers above 0, the decimals as numbers', () => {
    expect(payrollBody('y1', form)).toEqual({
      yearId: 'y1',
      defaultHourlyRates: [
        { level: 'CI', rate: 1500 },
        { level: '1ere', rate: 2000 },
      ],
      extraSessionCoefficient: 1.25,
      payrollGenerationDay: 28,
      calculationPeriod: 'bimonthly',
      taxRate: 3.75,
    });
  });

  it.each([
    ['empty', ''],
    ['blank', '   '],
    ['unreadable', 'abc'],
  ])('sends null for %s numbers', (_, typed) => {
    const body = payrollBody('y1', { ...form, extraSessionCoefficient: typed, payrollGenerationDay: typed, taxRate: typed });
    expect([body.extraSessionCoefficient, body.payrollGenerationDay, body.taxRate]).toEqual([null, null, null]);
  });

  it('sends a tax rate of 0 as 0', () => {
    expect(payrollBody('y1', { ...form, taxRate: '0' }).taxRate).toBe(0);
  });
});
