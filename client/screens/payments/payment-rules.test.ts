import { describe, expect, it } from 'vitest';
import {
  balanceBadgeText,
  classLines,
  classOptions,
  grantedText,
  initialLines,
  levelOptions,
  linesSum,
  methodLabel,
  methodParam,
  moratoriumProblem,
  operationsText,
  pageCounters,
  paymentBody,
  paymentFormErrors,
  pendingText,
  pickerSearchEnabled,
  registrationLine,
  resizeLines,
  scheduleBody,
  statusLook,
  sumMismatch,
  type ScheduleLineForm,
} from './payment-rules';

const line = (amount: string, label = 'L', dueDate = ''): ScheduleLineForm => ({ label, amount, dueDate });
// French grouping uses a narrow no-break space; compare on plain spaces.
const plain = (text: string | null) => text?.replace(/[\u202f\u00a0]/g, ' ') ?? null;

describe('payment form', () => {
  it.each([
    { amount: '', method: 'cash', errors: { amount: 'Le montant doit etre superieur a 0' } },
    { amount: '0', method: 'cash', errors: { amount: 'Le montant doit etre superieur a 0' } },
    { amount: '-5', method: 'cash', errors: { amount: 'Le montant doit etre superieur a 0' } },
    { amount: '12.5', method: 'cash', errors: { amount: 'Montant requis' } },
    { amount: 'abc', method: '', errors: { amount: 'Montant requis', method: 'Methode de paiement requise' } },
    { amount: '1', method: '', errors: { method: 'Methode de paiement requise' } },
    { amount: ' 25000 ', method: 'momo', errors: {} },
  ])('amount "$amount", method "$method"', ({ amount, method, errors }) => {
    expect(paymentFormErrors({ amount, method, payer: '', reference: '' })).toEqual(errors);
  });

  it.each([
    { payer: '', reference: '', body: { amount: 5000, method: 'cash' } },
    { payer: '  ', reference: ' R-1 ', body: { amount: 5000, method: 'cash', reference: 'R-1' } },
    { payer: ' Awa ', reference: '', body: { amount: 5000, method: 'cash', payer: 'Awa' } },
  ])('sends payer "$payer" and reference "$reference" only when given', ({ payer, reference, body }) => {
    expect(paymentBody({ amount: '5000', method: 'cash', payer, reference })).toEqual(body);
  });
});

describe('moratorium', () => {
  const schedule = (custom: number[], cls: number[]) => ({
    customInstallments: custom.map((amount, i) => ({ amount, label: i === 0 ? '' : `C${i + 1}`, dueDate: null })),
    classInstallments: cls.map((amount, i) => ({ amount, label: `K${i + 1}`, dueDate: '2026-01-15' })),
  });

  it.each([
    { name: 'own lines first', custom: [10, 20], cls: [30], lines: [line('10', 'Tranche 1'), line('20', 'C2')] },
    {
      name: 'else the class lines',
      custom: [],
      cls: [30, 40],
      lines: [line('30', 'K1', '2026-01-15'), line('40', 'K2', '2026-01-15')],
    },
    { name: 'else one empty line', custom: [], cls: [], lines: [line('', 'Tranche 1')] },
  ])('starts from $name', ({ custom, cls, lines }) => {
    expect(initialLines(schedule(custom, cls))).toEqual(lines);
  });

  it('resets from the class schedule even when the pupil has one', () => {
    expect(classLines(schedule([1], []))).toEqual([line('', 'Tranche 1')]);
    expect(classLines(schedule([1], [7]))).toEqual([line('7', 'K1', '2026-01-15')]);
  });

  const five = [line('1', 'A'), line('2', 'B'), line('3', 'C'), line('4', 'D'), line('5', 'E')];
  it.each([
    { from: five, n: 3, labels: ['A', 'B', 'C'] },
    { from: five.slice(0, 2), n: 4, labels: ['A', 'B', 'Tranche 3', 'Tranche 4'] },
    { from: five, n: 5, labels: ['A', 'B', 'C', 'D', 'E'] },
    { from: five.slice(0, 1), n: 9, labels: ['A', 'Tranche 2', 'Tranche 3', 'Tranche 4', 'Tranche 5', 'Tranche 6'] },
    { from: five, n: 0, labels: ['A'] },
  ])('$from.length lines to $n keeps $labels', ({ from, n, labels }) => {
    const resized = resizeLines(from, n);
    expect(resized.map((l) => l.label)).toEqual(labels);
    // Kept lines keep their amounts; added lines are empty.
    expect(resized.slice(from.length).every((l) => l.amount === '' && l.dueDate === '')).toBe(true);
  });

  it.each([
    {
      amounts: ['60000', '30000'],
      fees: 100000,
      sum: 90000,
      problem: "La somme des tranches (90 000 FCFA) doit être égale aux frais de l'élève (100 000 FCFA).",
    },
    { amounts: ['60000', '40000'], fees: 100000, sum: 100000, problem: null },
    { amounts: ['60000', 'x', ''], fees: 60000, sum: 60000, problem: null },
    { amounts: ['5', '7'], fees: 0, sum: 12, problem: null },
    { amounts: ['0'], fees: 0, sum: 0, problem: null },
  ])('lines $amounts against fees $fees', ({ amounts, fees, sum, problem }) => {
    const lines = amounts.map((a) => line(a));
    expect(linesSum(lines)).toBe(sum);
    expect(sumMismatch(sum, fees)).toBe(problem !== null);
    expect(plain(moratoriumProblem(lines, fees))).toBe(problem);
  });

  it('sends every line with an integer amount, a label and a date or null, and the trimmed reason', () => {
    expect(scheduleBody([line('1000', ' Rentrée ', '2026-10-01'), line('abc', '  ')], '  ')).toEqual({
      installments: [
        { amount: 1000, label: 'Rentrée', dueDate: '2026-10-01' },
        { amount: 0, label: 'Tranche 2', dueDate: null },
      ],
      reason: null,
    });
    expect(scheduleBody([line('1')], ' Parent au chômage ').reason).toBe('Parent au chômage');
  });

  it.each([
    { has: true, setBy: 'Awa Diallo', setAt: '2026-03-05T10:00:00Z', text: 'Moratoire accordé par Awa Diallo le 05/03/2026.' },
    { has: true, setBy: 'Awa Diallo', setAt: null, text: 'Moratoire accordé par Awa Diallo.' },
    { has: true, setBy: null, setAt: '2026-03-05T10:00:00Z', text: null },
    { has: false, setBy: 'Awa Diallo', setAt: null, text: null },
  ])('granted by $setBy at $setAt', ({ has, setBy, setAt, text }) => {
    expect(grantedText({ hasCustomSchedule: has, setBy, setAt })).toBe(text);
  });
});

describe('picker', () => {
  it.each([
    { search: '', level: '', classroomId: '', enabled: false },
    { search: '   ', level: '', classroomId: '', enabled: false },
    { search: 'ab', level: '', classroomId: '', enabled: true },
    { search: '', level: '6e', classroomId: '', enabled: true },
    { search: '', level: '', classroomId: 'c1', enabled: true },
  ])('search "$search", level "$level", class "$classroomId": $enabled', ({ search, level, classroomId, enabled }) => {
    expect(pickerSearchEnabled(search, level, classroomId)).toBe(enabled);
  });

  const classes = [
    { id: 'a', fullName: '6e A', level: '6e', levelLabel: 'Sixième' },
    { id: 'b', fullName: 'CM2', level: 'CM2', levelLabel: null },
    { id: 'c', fullName: '6e B', level: '6e', levelLabel: 'Sixième' },
  ];
  it('lists each level once in the order met, and the classes of a level', () => {
    expect(levelOptions(classes)).toEqual([
      { value: '6e', label: 'Sixième' },
      { value: 'CM2', label: 'CM2' },
    ]);
    expect(classOptions(classes, '6e').map((c) => c.label)).toEqual(['6e A', '6e B']);
    expect(classOptions(classes, '').map((c) => c.value)).toEqual(['a', 'b', 'c']);
  });

  it.each([
    { idNumber: '2600000012', em: 'EM-9', text: '6e A · Mat. 2600000012 · EM EM-9' },
    { idNumber: null, em: 'EM-9', text: '6e A · EM EM-9' },
    { idNumber: '26', em: null, text: '6e A · Mat. 26' },
    { idNumber: null, em: null, text: '6e A' },
  ])('line with matricule $idNumber and Educmaster $em', ({ idNumber, em, text }) => {
    expect(registrationLine({ classroom: { fullName: '6e A' }, student: { idNumber, educmasterNumber: em } })).toBe(text);
  });

  it.each([
    { remaining: 25000, text: 'Reste 25 000' },
    { remaining: 0, text: 'Soldé' },
    { remaining: null, text: 'Soldé' },
  ])('balance badge for $remaining', ({ remaining, text }) => {
    expect(plain(balanceBadgeText(remaining))).toBe(text);
  });
});

describe('payment lists', () => {
  it.each([
    { statuses: [], counters: { completed: 0, pending: 0, completedAmount: 0 } },
    {
      statuses: ['completed', 'pending', 'completed', 'failed', 'refunded', 'pending'],
      counters: { completed: 2, pending: 2, completedAmount: 1000 + 3000 },
    },
  ])('counts the page $statuses', ({ statuses, counters }) => {
    const items = statuses.map((status, i) => ({ status, amount: (i + 1) * 1000 }));
    expect(pageCounters(items)).toEqual(counters);
  });

  it.each([
    { code: 'cash', label: 'Espèces' },
    { code: 'momo', label: 'Mobile Money' },
    { code: 'bank_transfer', label: 'Virement' },
    { code: 'check', label: 'Chèque' },
    { code: 'card', label: 'card' },
    { code: 'all', label: 'all' },
  ])('method $code reads $label', ({ code, label }) => {
    expect(methodLabel(code)).toBe(label);
  });

  it('sends no method for "all"', () => {
    expect(methodParam('all')).toBe('');
    expect(methodParam('momo')).toBe('momo');
  });

  it.each([
    { status: 'completed', look: 'completed' },
    { status: 'failed', look: 'failed' },
    { status: 'refunded', look: 'refunded' },
    { status: 'pending', look: 'pending' },
    { status: 'cancelled', look: 'pending' },
  ])('status $status looks $look', ({ status, look }) => {
    expect(statusLook(status)).toBe(look);
  });

  it.each([
    { count: 0, operations: '0 opération', pending: 'opération à confirmer' },
    { count: 1, operations: '1 opération', pending: 'opération à confirmer' },
    { count: 2, operations: '2 opérations', pending: 'opérations à confirmer' },
  ])('$count operations', ({ count, operations, pending }) => {
    expect(operationsText(count)).toBe(operations);
    expect(pendingText(count)).toBe(pending);
  });
});
