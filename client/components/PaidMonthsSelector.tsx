import { Button } from './Button';
import { cn } from './cn';
import { PAID_MONTHS_TEXTS, SCHOOL_YEAR_MONTHS, selectedMonthsText, toggleMonth } from './paid-months';

export interface PaidMonthsSelectorProps {
  /** Calendar month numbers, in the order they were chosen. */
  value: readonly number[];
  onChange: (months: number[]) => void;
  /** The teachers screen writes its texts with accents, the contracts screen without. */
  variant?: 'accented' | 'plain';
  disabled?: boolean;
}

/** Twelve month toggles in school-year order, "select all", "clear" and the count. */
export function PaidMonthsSelector({ value, onChange, variant = 'accented', disabled }: PaidMonthsSelectorProps) {
  const texts = PAID_MONTHS_TEXTS[variant];
  return (
    <fieldset className="space-y-2" disabled={disabled}>
      <legend className="float-left text-sm font-medium text-slate-700">{texts.label}</legend>
      <div className="flex flex-wrap items-center justify-end gap-2">
        <div className="flex gap-3">
          <Button variant="link" size="sm" onClick={() => onChange([...SCHOOL_YEAR_MONTHS])}>
            {texts.selectAll}
          </Button>
          <Button variant="link" size="sm" onClick={() => onChange([])}>
            {texts.clearAll}
          </Button>
        </div>
      </div>
      <div className="clear-both grid grid-cols-4 gap-1.5 sm:grid-cols-6">
        {SCHOOL_YEAR_MONTHS.map((month) => {
          const on = value.includes(month);
          return (
            <button
              key={month}
              type="button"
              aria-pressed={on}
              onClick={() => onChange(toggleMonth(value, month))}
              className={cn(
                'h-8 rounded-md border text-sm font-medium transition-colors',
                'focus-visible:outline-2 focus-visible:outline-offset-2 focus-visible:outline-brand-500 disabled:opacity-55',
                on
                  ? 'border-brand-700 bg-brand-700 text-white hover:bg-brand-800'
                  : 'border-slate-300 bg-white text-slate-700 hover:bg-slate-50',
              )}
            >
              {texts.months[month]}
            </button>
          );
        })}
      </div>
      <p className="text-xs text-slate-500">{selectedMonthsText(value.length, texts)}</p>
    </fieldset>
  );
}
