import type { ReactNode } from 'react';
import { cn } from './cn';
import { Card } from './Card';
import { Skeleton } from './Skeleton';

const TONES = {
  brand: 'bg-brand-50 text-brand-700',
  success: 'bg-green-50 text-green-700',
  warning: 'bg-amber-50 text-amber-700',
  danger: 'bg-red-50 text-red-700',
  info: 'bg-blue-50 text-blue-700',
  purple: 'bg-purple-50 text-purple-700',
  neutral: 'bg-slate-100 text-slate-600',
} as const;

export interface CounterCardProps {
  label: ReactNode;
  value: ReactNode;
  icon?: ReactNode;
  tone?: keyof typeof TONES;
  /** A second line under the number. */
  hint?: ReactNode;
  /** Colour of the second line: grey unless it calls for attention. */
  hintTone?: keyof typeof HINT_TONES;
  loading?: boolean;
  className?: string;
}

const HINT_TONES = {
  muted: 'text-slate-500',
  warning: 'font-medium text-amber-700',
  danger: 'font-medium text-red-700',
  success: 'font-medium text-green-700',
} as const;

/** Label, big number and an icon in a tinted circle. */
export function CounterCard({
  label,
  value,
  icon,
  tone = 'brand',
  hint,
  hintTone = 'muted',
  loading,
  className,
}: CounterCardProps) {
  return (
    <Card className={cn('flex items-center justify-between gap-4 p-4 sm:p-5', className)}>
      <div className="min-w-0">
        <p className="truncate text-sm font-medium text-slate-500">{label}</p>
        {loading ? (
          <Skeleton className="mt-2 h-7 w-24" />
        ) : (
          <p className="mt-1 truncate text-2xl font-semibold tabular-nums text-slate-900">{value}</p>
        )}
        {hint ? <p className={cn('mt-0.5 truncate text-xs', HINT_TONES[hintTone])}>{hint}</p> : null}
      </div>
      {icon ? (
        <span className={cn('flex size-11 shrink-0 items-center justify-center rounded-full [&_svg]:size-5', TONES[tone])}>
          {icon}
        </span>
      ) : null}
    </Card>
  );
}

/** The grid that holds counter cards: 2 to 4 columns depending on the width. */
export function CounterGrid({ className, children }: { className?: string; children: ReactNode }) {
  return <div className={cn('grid grid-cols-1 gap-4 sm:grid-cols-2 xl:grid-cols-4', className)}>{children}</div>;
}
