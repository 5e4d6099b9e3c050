// One button per period of the class; the chosen one is highlighted.
import { Button } from '@/components/Button';
import type { GradingPeriod } from '@/services/teacher-area.service';

export function PeriodButtons({
  periods,
  chosen,
  onChoose,
}: {
  periods: readonly GradingPeriod[];
  chosen: string | null;
  onChoose: (periodId: string) => void;
}) {
  return (
    <div className="flex flex-wrap gap-2" role="group" aria-label="Périodes">
      {periods.map((period) => (
        <Button
          key={period.id}
          size="sm"
          variant={period.id === chosen ? 'primary' : 'secondary'}
          aria-pressed={period.id === chosen}
          onClick={() => onChoose(period.id)}
        >
          {period.name}
        </Button>
      ))}
    </div>
  );
}
