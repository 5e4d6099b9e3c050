import { cn } from './cn';

const TONES = {
  brand: 'bg-brand-600',
  success: 'bg-green-600',
  warning: 'bg-amber-500',
  danger: 'bg-red-600',
} as const;

/** Clamps a percentage to 0..100; anything that is not a finite number counts as 0. */
export function clampPercent(value: number): number {
  if (!Number.isFinite(value)) return 0;
  return Math.min(100, Math.max(0, value));
}

export interface ProgressBarProps {
  /** Percentage, 0 to 100 (values outside are clamped). */
  value: number;
  tone?: keyof typeof TONES;
  /** Accessible name ("Taux de recouvrement", ...). */
  label: string;
  className?: string;
}

export function ProgressBar({ value, tone = 'brand', label, className }: ProgressBarProps) {
  const percent = clampPercent(value);
  return (
    <div
      role="progressbar"
      aria-label={label}
      aria-valuemin={0}
      aria-valuemax={100}
      aria-valuenow={Math.round(percent)}
      className={cn('h-2 w-full overflow-hidden rounded-full bg-slate-200', className)}
    >
      <div className={cn('h-full rounded-full transition-[width]', TONES[tone])} style={{ width: `${percent}%` }} />
    </div>
  );
}
