// The fees grid of a school's classes for a year: classes grouped by cycle, the amounts typed
// as text, the installments of the tuition, and what is sent when the grid is saved.
import type { ClassroomFee, ClassroomFeeInput, FeeInstallment, FirstInstallmentScope } from '@/services/school-settings.service';

export const MAX_INSTALLMENTS = 4;

/** The cycles in their order on screen, with the level codes of each. */
export const CYCLES: readonly { code: string; label: string; levels: readonly string[] }[] = [
  { code: 'MATERNELLE', label: 'Maternelle', levels: ['M1', 'M2'] },
  { code: 'PRIMAIRE', label: 'Primaire', levels: ['CI', 'CP', 'CE1', 'CE2', 'CM1', 'CM2'] },
  { code: 'COLLEGE', label: 'College', levels: ['6e', '5e', '4e', '3e'] },
  { code: 'LYCEE', label: 'Lycee', levels: ['2nde', '1ere', 'Tle'] },
  { code: 'LICENCE', label: 'Licence', levels: ['L1', 'L2', 'L3', 'BACH'] },
  { code: 'MASTER', label: 'Master', levels: ['MAS1', 'MAS2'] },
];

/** The group, after the six cycles, of the classes whose level is in none of them. */
export const OTHER_CYCLE = 'AUTRE';

export interface InstallmentDraft {
  amount: string;
  label: string;
  dueDate: string;
}

/** One class of the grid as edited: amounts as typed. */
export interface FeeDraft {
  classroomId: string;
  classroomFullName: string;
  level: string;
  registrationFee: string;
  tuitionFee: string;
  installments: InstallmentDraft[];
  firstInstallmentMandatory: boolean;
  firstInstallmentFor: FirstInstallmentScope;
}

export const defaultInstallmentLabel = (number: number) => `Tranche ${number}`;

const amountText = (amount: number | null | undefined) => (typeof amount === 'number' && amount !== 0 ? String(amount) : '');

/** A class as the service lists it, ready to edit; a class without saved fees has empty amounts. */
export function feeDraft(fee: ClassroomFee): FeeDraft {
  return {
    classroomId: fee.classroomId,
    classroomFullName: fee.classroomFullName,
    level: fee.level,
    registrationFee: amountText(fee.registrationFee),
    tuitionFee: amountText(fee.tuitionFee),
    installments: (fee.installments ?? []).map((line, index) => ({
      amount: amountText(line.amount),
      label: line.label || defaultInstallmentLabel(index + 1),
      dueDate: line.dueDate ?? '',
    })),
    firstInstallmentMandatory: fee.firstInstallmentMandatory ?? false,
    firstInstallmentFor: fee.firstInstallmentFor === 'new_only' ? 'new_only' : 'all',
  };
}

/** A typed amount in whole FCFA: 0 when empty or not a number, never below 0. */
export function amountOf(text: string): number {
  const compact = text.replace(/[\s\u00a0\u202f]/g, '');
  if (compact === '') return 0;
  const value = Number(compact);
  if (!Number.isFinite(value)) return 0;
  const whole = Math.round(value);
  return Number.isSafeInteger(whole) && whole > 0 ? whole : 0;
}

/** The class with `count` installments: the first lines kept, new ones empty and labelled. */
export function withInstallmentCount(draft: FeeDraft, count: number): FeeDraft {
  const wanted = Math.max(0, Math.min(MAX_INSTALLMENTS, Math.trunc(count)));
  const kept = draft.installments.slice(0, wanted);
  const added = Array.from({ length: wanted - kept.length }, (_, index) => ({
    amount: '',
    label: defaultInstallmentLabel(kept.length + index + 1),
    dueDate: '',
  }));
  return { ...draft, installments: [...kept, ...added] };
}

export function installmentTotal(draft: FeeDraft): number {
  return draft.installments.reduce((sum, line) => sum + amountOf(line.amount), 0);
}

/** The total line is shown when the class has installments and a tuition above 0. */
export function showsInstallmentTotal(draft: FeeDraft): boolean {
  return draft.installments.length > 0 && amountOf(draft.tuitionFee) > 0;
}

export interface InstallmentMismatch {
  sum: number;
  tuition: number;
  classroomFullName: string;
}

/**
 * The first class, in the grid's order, whose installments do not add up to its tuition; a
 * class without installments or with no tuition is never at fault.
 */
export function firstInstallmentMismatch(drafts: readonly FeeDraft[]): InstallmentMismatch | null {
  for (const draft of drafts) {
    if (!showsInstallmentTotal(draft)) continue;
    const sum = installmentTotal(draft);
    const tuition = amountOf(draft.tuitionFee);
    if (sum !== tuition) return { sum, tuition, classroomFullName: draft.classroomFullName };
  }
  return null;
}

const grouping = new Intl.NumberFormat('fr-FR', { maximumFractionDigits: 0 });
export const groupDigits = (amount: number) => grouping.format(amount);

export function mismatchMessage({ sum, tuition, classroomFullName }: InstallmentMismatch): string {
  return (
    `La somme des tranches (${groupDigits(sum)} FCFA) ne correspond pas aux frais de scolarite ` +
    `(${groupDigits(tuition)} FCFA) pour ${classroomFullName || 'une classe'}`
  );
}

/**
 * What is sent for a class: amounts in whole FCFA, no installments as null, the first
 * installment mandatory only when there are installments, and its scope `all` unless it is.
 */
export function feeInput(draft: FeeDraft): ClassroomFeeInput {
  const installments: FeeInstallment[] | null =
    draft.installments.length === 0
      ? null
      : draft.installments.map((line, index) => ({
          number: index + 1,
          amount: amountOf(line.amount),
          label: line.label.trim() || defaultInstallmentLabel(index + 1),
          dueDate: line.dueDate === '' ? null : line.dueDate,
        }));
  const mandatory = installments !== null && draft.firstInstallmentMandatory;
  return {
    classroomId: draft.classroomId,
    tuitionFee: amountOf(draft.tuitionFee),
    registrationFee: amountOf(draft.registrationFee),
    installments,
    firstInstallmentMandatory: mandatory,
    firstInstallmentFor: mandatory ? draft.firstInstallmentFor : 'all',
  };
}

export interface CycleGroup<T> {
  code: string;
  label: string;
  items: T[];
}

/** The classes grouped by cycle, in the cycles' order, then `AUTRE`; empty groups are left out. */
export function groupByCycle<T extends { level: string }>(items: readonly T[]): CycleGroup<T>[] {
  const groups: CycleGroup<T>[] = [
    ...CYCLES.map((cycle) => ({ code: cycle.code, label: cycle.label, items: [] as T[] })),
    { code: OTHER_CYCLE, label: OTHER_CYCLE, items: [] },
  ];
  for (const item of items) {
    const index = CYCLES.findIndex((cycle) => cycle.levels.includes(item.level));
    groups[index === -1 ? groups.length - 1 : index].items.push(item);
  }
  return groups.filter((group) => group.items.length > 0);
}

/** "(1 classe)", "(3 classes)". */
export const classCountText = (count: number) => `(${count} classe${count > 1 ? 's' : ''})`;
