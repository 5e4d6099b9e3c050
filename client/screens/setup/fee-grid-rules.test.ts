import { describe, expect, it } from 'vitest';
import type { ClassroomFee } from '@/services/school-settings.service';
import {
  amountOf,
  classCountText,
  feeDraft,
  feeInput,
  firstInstallmentMismatch,
  groupByCycle,
  mismatchMessage,
  showsInstallmentTotal,
  withInstallmentCount,
  type FeeDraft,
} from './fee-grid-rules';

const draft = (over: Partial<FeeDraft> = {}): FeeDraft => ({
  classroomId: 'c1',
  classroomFullName: '6e A',
  level: '6e',
  registrationFee: '',
  tuitionFee: '',
  installments: [],
  firstInstallmentMandatory: false,
  firstInstallmentFor: 'all',
  ...over,
});
const lines = (...amounts: string[]) => amounts.map((amount, i) => ({ amount, label: `Tranche ${i + 1}`, dueDate: '' }));

describe('typed amounts', () => {
  it.each([
    ['', 0],
    ['   ', 0],
    ['abc', 0],
    ['12abc', 0],
    ['-5000', 0],
    ['150000', 150000],
    ['150 000', 150000],
    ['1500.6', 1501],
    ['1e20', 0],
  ])('%j is %d FCFA', (text, amount) => expect(amountOf(text)).toBe(amount));
});

describe('the installments check before saving', () => {
  it.each([
    {
      case: '300000 against 100000+100000+90000',
      row: { tuitionFee: '300000', installments: lines('100000', '100000', '90000') },
      sum: 290000,
    },
    {
      case: 'the same lines with tuition 0',
      row: { tuitionFee: '0', installments: lines('100000', '100000', '90000') },
      sum: null,
    },
    {
      case: 'the same lines with no tuition typed',
      row: { tuitionFee: '', installments: lines('100000', '100000', '90000') },
      sum: null,
    },
    {
      case: 'lines adding up to the tuition',
      row: { tuitionFee: '300000', installments: lines('100000', '100000', '100000') },
      sum: null,
    },
    { case: 'an empty line counted as 0', row: { tuitionFee: '300000', installments: lines('300000', '') }, sum: null },
    { case: 'no installments', row: { tuitionFee: '300000' }, sum: null },
  ])('$case', ({ row, sum }) => {
    const mismatch = firstInstallmentMismatch([draft(row)]);
    expect(mismatch?.sum ?? null).toBe(sum);
  });

  it('stops at the first class at fault, in order, with grouped amounts in the message', () => {
    const rows = [
      draft({ classroomId: 'ok', tuitionFee: '1000', installments: lines('1000') }),
      draft({
        classroomId: 'a',
        classroomFullName: 'CM2 A',
        tuitionFee: '300000',
        installments: lines('100000', '100000', '90000'),
      }),
      draft({ classroomId: 'b', classroomFullName: 'CM2 B', tuitionFee: '5000', installments: lines('1') }),
    ];
    const mismatch = firstInstallmentMismatch(rows);
    expect(mismatch).toEqual({ sum: 290000, tuition: 300000, classroomFullName: 'CM2 A' });
    expect(mismatchMessage(mismatch!).replace(/\s/g, ' ')).toBe(
      'La somme des tranches (290 000 FCFA) ne correspond pas aux frais de scolarite (300 000 FCFA) pour CM2 A',
    );
    expect(mismatchMessage({ ...mismatch!, classroomFullName: '' })).toMatch(/pour une classe$/);
  });

  it('shows the total line only with installments and a tuition above 0', () => {
    expect(showsInstallmentTotal(draft({ tuitionFee: '0', installments: lines('5') }))).toBe(false);
    expect(showsInstallmentTotal(draft({ tuitionFee: '10', installments: [] }))).toBe(false);
    expect(showsInstallmentTotal(draft({ tuitionFee: '10', installments: lines('5') }))).toBe(true);
  });
});

describe('what a class sends', () => {
  it.each([
    {
      case: '"Pas de tranches" with the first-installment switch on',
      row: withInstallmentCount(
        draft({
          tuitionFee: '300000',
          installments: lines('150000', '150000'),
          firstInstallmentMandatory: true,
          firstInstallmentFor: 'new_only',
        }),
        0,
      ),
      sent: { tuitionFee: 300000, installments: null, firstInstallmentMandatory: false, firstInstallmentFor: 'all' },
    },
    {
      case: 'a mandatory first installment for new pupils',
      row: draft({
        tuitionFee: '2000',
        installments: lines('1000', '1000'),
        firstInstallmentMandatory: true,
        firstInstallmentFor: 'new_only',
      }),
      sent: {
        tuitionFee: 2000,
        installments: [
          { number: 1, amount: 1000, label: 'Tranche 1', dueDate: null },
          { number: 2, amount: 1000, label: 'Tranche 2', dueDate: null },
        ],
        firstInstallmentMandatory: true,
        firstInstallmentFor: 'new_only',
      },
    },
    {
      case: 'a scope left at new_only while the switch is off',
      row: draft({ installments: lines('x'), firstInstallmentMandatory: false, firstInstallmentFor: 'new_only' }),
      sent: {
        tuitionFee: 0,
        installments: [{ number: 1, amount: 0, label: 'Tranche 1', dueDate: null }],
        firstInstallmentMandatory: false,
        firstInstallmentFor: 'all',
      },
    },
    {
      case: 'a blank label and a due date',
      row: draft({ registrationFee: 'douze', installments: [{ amount: '5', label: '  ', dueDate: '2025-10-05' }] }),
      sent: {
        registrationFee: 0,
        installments: [{ number: 1, amount: 5, label: 'Tranche 1', dueDate: '2025-10-05' }],
      },
    },
  ])('$case', ({ row, sent }) => {
    expect(feeInput(row)).toEqual(expect.objectContaining({ classroomId: 'c1', ...sent }));
  });
});

describe('the installment count', () => {
  it('keeps the first lines and adds empty labelled ones', () => {
    const start = draft({ installments: [{ amount: '10', label: 'Rentrée', dueDate: '2025-09-01' }] });
    expect(withInstallmentCount(start, 3).installments).toEqual([
      { amount: '10', label: 'Rentrée', dueDate: '2025-09-01' },
      { amount: '', label: 'Tranche 2', dueDate: '' },
      { amount: '', label: 'Tranche 3', dueDate: '' },
    ]);
    expect(withInstallmentCount(withInstallmentCount(start, 3), 1).installments).toEqual(start.installments);
    expect(withInstallmentCount(start, 9).installments).toHaveLength(4);
  });

  it('reads a saved class: its lines, defaults for the rest, empty amounts when nothing is saved', () => {
    const saved: ClassroomFee = {
      classroomId: 'c9',
      classroomFullName: 'CP A',
      level: 'CP',
      registrationFee: 0,
      tuitionFee: 60000,
      installments: [{ number: 1, amount: 60000, label: '', dueDate: null }],
      firstInstallmentMandatory: true,
      firstInstallmentFor: 'new_only',
    };
    expect(feeDraft(saved)).toEqual({
      classroomId: 'c9',
      classroomFullName: 'CP A',
      level: 'CP',
      registrationFee: '',
      tuitionFee: '60000',
      installments: [{ amount: '60000', label: 'Tranche 1', dueDate: '' }],
      firstInstallmentMandatory: true,
      firstInstallmentFor: 'new_only',
    });
  });
});

describe('grouping by cycle', () => {
  it('orders the cycles, drops empty ones and puts unknown levels last under AUTRE', () => {
    const rows = [
      { id: 'x', level: 'BTS1' },
      { id: 'tle', level: 'Tle' },
      { id: 'm1', level: 'M1' },
      { id: 'cp', level: 'CP' },
      { id: 'mas', level: 'MAS2' },
      { id: 'ci', level: 'CI' },
    ];
    expect(groupByCycle(rows).map((g) => [g.code, g.label, g.items.map((r) => r.id)])).toEqual([
      ['MATERNELLE', 'Maternelle', ['m1']],
      ['PRIMAIRE', 'Primaire', ['cp', 'ci']],
      ['LYCEE', 'Lycee', ['tle']],
      ['MASTER', 'Master', ['mas']],
      ['AUTRE', 'AUTRE', ['x']],
    ]);
  });

  it.each([
    [1, '(1 classe)'],
    [2, '(2 classes)'],
  ])('%d class(es): %s', (count, text) => expect(classCountText(count)).toBe(text));
});
