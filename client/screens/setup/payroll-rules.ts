// Rules of the payroll tab: the form of a school's payroll settings for a year, its cycle
// blocks and the body sent to the service.
import type {
  CalculationPeriod,
  PayrollCycle,
  PayrollSettingsAnswer,
  SavePayrollSettings,
} from '@/services/staff-settings.service';

/** The form as typed: every number is kept as its text until the save. */
export interface PayrollForm {
  /** Level code to the typed hourly rate. */
  rates: Record<string, string>;
  extraSessionCoefficient: string;
  payrollGenerationDay: string;
  calculationPeriod: CalculationPeriod;
  taxRate: string;
}

const text = (value: number | null | undefined) => (value === null || value === undefined ? '' : String(value));

/** The form of the saved settings; empty fields and a monthly period when there are none. */
export function formFromSettings(answer: PayrollSettingsAnswer): PayrollForm {
  const settings = answer.settings;
  const rates: Record<string, string> = {};
  for (const cycle of answer.levelsStructure) for (const { level } of cycle.levels) rates[level] = '';
  for (const { level, rate } of settings?.defaultHourlyRates ?? []) rates[level] = text(rate);
  return {
    rates,
    extraSessionCoefficient: text(settings?.extraSessionCoefficient),
    payrollGenerationDay: text(settings?.payrollGenerationDay),
    calculationPeriod: settings?.calculationPeriod === 'bimonthly' ? 'bimonthly' : 'monthly',
    taxRate: text(settings?.taxRate),
  };
}

/** The cycles folded at first: without saved settings every cycle but the first. */
export function initiallyFolded(answer: PayrollSettingsAnswer): Set<string> {
  if (answer.settings) return new Set();
  return new Set(answer.levelsStructure.slice(1).map((cycle) => cycle.cycle));
}

/** A typed rate as whole francs per hour; null unless it reads as an integer above 0. */
export function rateValue(typed: string | undefined): number | null {
  const trimmed = (typed ?? '').trim();
  if (!/^\d+$/.test(trimmed)) return null;
  const rate = Number(trimmed);
  return rate > 0 && Number.isSafeInteger(rate) ? rate : null;
}

/** "Lycee (3 niveaux, 1 configures)": the heading of a cycle block. */
export function cycleHeading(cycle: PayrollCycle, rates: Record<string, string>): string {
  const configured = cycle.levels.filter(({ level }) => Number((rates[level] ?? '').trim()) > 0).length;
  return `${cycle.cycleLabel} (${cycle.levels.length} niveaux, ${configured} configures)`;
}

/** "Appliquer a tous :" copies a value to every level of the cycle; an empty value changes nothing. */
export function applyToCycle(rates: Record<string, string>, cycle: PayrollCycle, value: string): Record<string, string> {
  if (value.trim() === '') return rates;
  const next = { ...rates };
  for (const { level } of cycle.levels) next[level] = value.trim();
  return next;
}

/** A typed decimal ("1.5" or "1,5"); null when empty or unreadable. */
export function decimalValue(typed: string): number | null {
  const trimmed = typed.trim().replace(',', '.');
  if (trimmed === '') return null;
  const value = Number(trimmed);
  return Number.isFinite(value) ? value : null;
}

/** A typed whole number; null when empty or unreadable. */
export function integerValue(typed: string): number | null {
  const trimmed = typed.trim();
  if (!/^-?\d+$/.test(trimmed)) return null;
  return Number(trimmed);
}

/** The save body: only the rates above 0, the numbers as numbers or null. */
export function payrollBody(yearId: string, form: PayrollForm): SavePayrollSettings {
  const defaultHourlyRates = Object.entries(form.rates).flatMap(([level, typed]) => {
    const rate = rateValue(typed);
    return rate === null ? [] : [{ level, rate }];
  });
  return {
    yearId,
    defaultHourlyRates,
    extraSessionCoefficient: decimalValue(form.extraSessionCoefficient),
    payrollGenerationDay: integerValue(form.payrollGenerationDay),
    calculationPeriod: form.calculationPeriod,
    taxRate: decimalValue(form.taxRate),
  };
}
