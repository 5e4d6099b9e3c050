// The rules of the fee screens, kept free of React: the payment form, the moratorium lines,
// the picker's filters, the counters of a payment page and the labels of methods and statuses.
import { formatMoney } from '@/core/money';
import { formatDate } from '@/core/dates';
import { shouldRetryRead } from '@/core/query-cache';
import type { Installment, Payment, RegistrationSchedule } from '@/services/payments.service';

// ---- reads -----------------------------------------------------------------------

/** A refusal of the service (4xx) is final: the read is not tried again. */
export function retryUnlessRefused(failureCount: number, error: unknown): boolean {
  const status = (error as { status?: unknown } | null)?.status;
  if (typeof status === 'number' && status >= 400 && status < 500) return false;
  return shouldRetryRead(failureCount, error);
}

// ---- payment form ---------------------------------------------------------------

export interface PaymentForm {
  amount: string;
  method: string;
  payer: string;
  reference: string;
}

export const EMPTY_PAYMENT_FORM: PaymentForm = { amount: '', method: '', payer: '', reference: '' };

export type PaymentFormErrors = Partial<Record<'amount' | 'method', string>>;

/** The typed amount read as a base-10 integer: empty gives 0, text that is no number gives NaN. */
export function readAmount(text: string): number {
  const trimmed = text.trim();
  if (trimmed === '') return 0;
  return /^-?\d+$/.test(trimmed) ? Number.parseInt(trimmed, 10) : Number.NaN;
}

/** The form's refusals, field by field; empty when it can be sent. */
export function paymentFormErrors(form: PaymentForm): PaymentFormErrors {
  const errors: PaymentFormErrors = {};
  const amount = readAmount(form.amount);
  if (Number.isNaN(amount)) errors.amount = 'Montant requis';
  else if (amount < 1) errors.amount = 'Le montant doit etre superieur a 0';
  if (form.method === '') errors.method = 'Methode de paiement requise';
  return errors;
}

/** The body of a payment: the payer and the external reference only when given. */
export function paymentBody(form: PaymentForm): { amount: number; method: string; payer?: string; reference?: string } {
  const body: { amount: number; method: string; payer?: string; reference?: string } = {
    amount: readAmount(form.amount),
    method: form.method,
  };
  const payer = form.payer.trim();
  const reference = form.reference.trim();
  if (payer !== '') body.payer = payer;
  if (reference !== '') body.reference = reference;
  return body;
}

// ---- moratorium -----------------------------------------------------------------

/** A line of the moratorium form, as typed. */
export interface ScheduleLineForm {
  label: string;
  amount: string;
  dueDate: string;
}

export const MAX_INSTALLMENTS = 6;

const trancheLabel = (n: number) => `Tranche ${n}`;
const emptyLine = (n: number): ScheduleLineForm => ({ label: trancheLabel(n), amount: '', dueDate: '' });

function toForm(lines: readonly Installment[]): ScheduleLineForm[] {
  return lines.map((line, index) => ({
    label: line.label || trancheLabel(index + 1),
    amount: String(line.amount ?? ''),
    dueDate: line.dueDate ?? '',
  }));
}

/** The lines the dialog starts from: the pupil's own, else the class's, else one empty line. */
export function initialLines(
  schedule: Pick<RegistrationSchedule, 'customInstallments' | 'classInstallments'>,
): ScheduleLineForm[] {
  if (schedule.customInstallments?.length) return toForm(schedule.customInstallments);
  return classLines(schedule);
}

/** "Réinitialiser depuis la classe": the class schedule, or one empty line. */
export function classLines(schedule: Pick<RegistrationSchedule, 'classInstallments'>): ScheduleLineForm[] {
  if (schedule.classInstallments?.length) return toForm(schedule.classInstallments);
  return [emptyLine(1)];
}

/** n lines: the first n kept, then empty lines "Tranche {i}". */
export function resizeLines(lines: readonly ScheduleLineForm[], n: number): ScheduleLineForm[] {
  const count = Math.min(MAX_INSTALLMENTS, Math.max(1, Math.trunc(n)));
  const kept = lines.slice(0, count);
  for (let i = kept.length + 1; i <= count; i++) kept.push(emptyLine(i));
  return kept;
}

/** A line's amount as an integer; 0 when it is not a number. */
export function lineAmount(line: ScheduleLineForm): number {
  const value = readAmount(line.amount);
  return Number.isNaN(value) ? 0 : value;
}

export function linesSum(lines: readonly ScheduleLineForm[]): number {
  return lines.reduce((sum, line) => sum + lineAmount(line), 0);
}

/** Whether the total of the lines is shown as wrong: it differs from fees that are above 0. */
export function sumMismatch(sum: number, fees: number): boolean {
  return fees > 0 && sum !== fees;
}

/** The refusal of a save, or null: with fees above 0 the lines must add up to them. */
export function moratoriumProblem(lines: readonly ScheduleLineForm[], fees: number): string | null {
  const sum = linesSum(lines);
  if (!sumMismatch(sum, fees)) return null;
  return `La somme des tranches (${formatMoney(sum)}) doit être égale aux frais de l'élève (${formatMoney(fees)}).`;
}

/** The saved schedule: every line with its integer amount, label and due date, and the reason. */
export function scheduleBody(
  lines: readonly ScheduleLineForm[],
  reason: string,
): { installments: Installment[]; reason: string | null } {
  return {
    installments: lines.map((line, index) => ({
      amount: lineAmount(line),
      label: line.label.trim() || trancheLabel(index + 1),
      dueDate: line.dueDate || null,
    })),
    reason: reason.trim() || null,
  };
}

/** "Moratoire accordé par X le 05/03/2026."; null when nobody is known. */
export function grantedText(schedule: Pick<RegistrationSchedule, 'hasCustomSchedule' | 'setBy' | 'setAt'>): string | null {
  if (!schedule.hasCustomSchedule || !schedule.setBy) return null;
  const date = formatDate(schedule.setAt);
  return `Moratoire accordé par ${schedule.setBy}${date ? ` le ${date}` : ''}.`;
}

export const installmentCountLabel = (n: number) => (n === 1 ? '1 tranche' : `${n} tranches`);

// ---- picker ---------------------------------------------------------------------

export interface PickerClassroom {
  id: string;
  fullName: string;
  level: string;
  levelLabel?: string | null;
}

/** The search runs once some text is typed or a filter is chosen. */
export function pickerSearchEnabled(search: string, level: string, classroomId: string): boolean {
  return search.trim() !== '' || level !== '' || classroomId !== '';
}

/** Each level once, by its label (or code), in the order first met. */
export function levelOptions(classes: readonly PickerClassroom[]): { value: string; label: string }[] {
  const seen = new Map<string, string>();
  for (const c of classes) if (!seen.has(c.level)) seen.set(c.level, c.levelLabel || c.level);
  return [...seen].map(([value, label]) => ({ value, label }));
}

/** The classes of the chosen level, or all of them. */
export function classOptions(classes: readonly PickerClassroom[], level: string): { value: string; label: string }[] {
  return classes.filter((c) => level === '' || c.level === level).map((c) => ({ value: c.id, label: c.fullName }));
}

/** The line under a pupil's name: class, matricule and Educmaster number when known. */
export function registrationLine(r: {
  classroom: { fullName: string };
  student: { idNumber: string | null; educmasterNumber: string | null };
}): string {
  let line = r.classroom.fullName;
  if (r.student.idNumber) line += ` · Mat. ${r.student.idNumber}`;
  if (r.student.educmasterNumber) line += ` · EM ${r.student.educmasterNumber}`;
  return line;
}

const grouping = new Intl.NumberFormat('fr-FR', { maximumFractionDigits: 0 });
export const groupDigits = (n: number | null | undefined) => grouping.format(n ?? 0);

/** "Reste 25 000" while something remains, else "Soldé". */
export function balanceBadgeText(remaining: number | null | undefined): string {
  return (remaining ?? 0) > 0 ? `Reste ${groupDigits(remaining)}` : 'Soldé';
}

// ---- payment lists ----------------------------------------------------------------

/** The counters computed from the rows of the page shown. */
export function pageCounters(items: readonly Pick<Payment, 'status' | 'amount'>[]): {
  completed: number;
  pending: number;
  completedAmount: number;
} {
  let completed = 0;
  let pending = 0;
  let completedAmount = 0;
  for (const p of items) {
    if (p.status === 'completed') {
      completed += 1;
      completedAmount += p.amount;
    } else if (p.status === 'pending') pending += 1;
  }
  return { completed, pending, completedAmount };
}

export const STATUS_FILTERS = [
  { value: '', label: 'Tous' },
  { value: 'completed', label: 'Complétés' },
  { value: 'pending', label: 'En attente' },
  { value: 'failed', label: 'Échoués' },
] as const;

export const ALL_METHODS = 'all';

/** The method filter: its "all" entry and the four method codes with their labels. */
export const METHOD_FILTERS = [
  { value: ALL_METHODS, label: 'Toutes méthodes' },
  { value: 'cash', label: 'Espèces' },
  { value: 'momo', label: 'Mobile Money' },
  { value: 'bank_transfer', label: 'Virement' },
  { value: 'check', label: 'Chèque' },
] as const;

/** The label of a method code in the filters; the code itself when unknown. */
export function methodLabel(code: string): string {
  return METHOD_FILTERS.find((m) => m.value === code && m.value !== ALL_METHODS)?.label ?? code;
}

/** The code sent for a method filter; nothing for "all". */
export const methodParam = (value: string) => (value === ALL_METHODS ? '' : value);

export type StatusLook = 'pending' | 'completed' | 'failed' | 'refunded';

/** The look of a status badge; an unknown status looks pending. */
export function statusLook(status: string): StatusLook {
  return status === 'completed' || status === 'failed' || status === 'refunded' ? status : 'pending';
}

/** Only a completed payment has a receipt. */
export const hasReceipt = (p: Pick<Payment, 'status'>) => p.status === 'completed';

/** The instant shown for a payment in the lists: when paid, else when recorded. */
export const paymentInstant = (p: Pick<Payment, 'paidAt' | 'createdAt'>) => p.paidAt ?? p.createdAt;

/** "1 opération", "3 opérations". */
export const operationsText = (count: number) => `${count} opération${count > 1 ? 's' : ''}`;

/** "opération à confirmer", "opérations à confirmer". */
export const pendingText = (count: number) => `opération${count > 1 ? 's' : ''} à confirmer`;
