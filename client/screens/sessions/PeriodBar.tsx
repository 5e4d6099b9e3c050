import { ChevronLeft, ChevronRight } from 'lucide-react';
import { Button } from '@/components/Button';
import type { PeriodMode } from './session-periods';

export const MODE_LABELS: Record<PeriodMode, string> = { day: 'Jour', week: 'Semaine', month: 'Mois' };

/** The mode buttons and the period navigation of the session pages. */
export function PeriodBar<M extends PeriodMode>({
  modes,
  mode,
  onModeChange,
  label,
  onShift,
}: {
  modes: readonly M[];
  mode: M;
  onModeChange: (mode: M) => void;
  label: string;
  onShift: (direction: 1 | -1) => void;
}) {
  return (
    <div className="flex flex-col gap-3 sm:flex-row sm:items-center sm:justify-between">
      <div className="flex gap-1" role="group" aria-label="Période">
        {modes.map((m) => (
          <Button
            key={m}
            size="sm"
            variant={m === mode ? 'primary' : 'secondary'}
            aria-pressed={m === mode}
            onClick={() => onModeChange(m)}
          >
            {MODE_LABELS[m]}
          </Button>
        ))}
      </div>
      <div className="flex items-center gap-2">
        <Button size="icon" variant="ghost" aria-label="Période précédente" onClick={() => onShift(-1)}>
          <ChevronLeft />
        </Button>
        <span className="min-w-44 text-center text-sm font-medium text-slate-800" aria-live="polite" data-testid="period-label">
          {label}
        </span>
        <Button size="icon" variant="ghost" aria-label="Période suivante" onClick={() => onShift(1)}>
          <ChevronRight />
        </Button>
      </div>
    </div>
  );
}
