import { forwardRef } from 'react';
import { cn } from './cn';
import { courseColour, layoutWeek, PIXELS_PER_HOUR, shortTime, type CourseColour, type GridSlot } from './timetable-layout';

/** A slot of a class's timetable, as the grid shows it. */
export interface TimetableGridSlot extends GridSlot {
  course?: { id?: string; name?: string | null } | null;
  group?: { id?: string; name: string } | null;
  teacher?: { fullname?: string | null } | null;
  jointWith?: { fullName: string }[] | null;
}

export interface TimetableGridProps {
  slots: readonly TimetableGridSlot[];
  /** Shown centred over the grid as "Emploi du temps - {title}". */
  title?: string;
  className?: string;
}

// Whole class names (never built) so that the style sheet keeps them.
const COLOUR_CLASSES: Record<CourseColour, string> = {
  blue: 'border-blue-300 bg-blue-100 text-blue-900',
  green: 'border-green-300 bg-green-100 text-green-900',
  yellow: 'border-yellow-300 bg-yellow-100 text-yellow-900',
  purple: 'border-purple-300 bg-purple-100 text-purple-900',
  pink: 'border-pink-300 bg-pink-100 text-pink-900',
  indigo: 'border-indigo-300 bg-indigo-100 text-indigo-900',
  orange: 'border-orange-300 bg-orange-100 text-orange-900',
  teal: 'border-teal-300 bg-teal-100 text-teal-900',
  grey: 'border-slate-300 bg-slate-100 text-slate-800',
};

const pad2 = (n: number) => String(n).padStart(2, '0');

/** The lines of a slot's box and of its tooltip. */
export function slotLines(slot: TimetableGridSlot): { box: string[]; tooltip: string[] } {
  const course = slot.course?.name || 'N/A';
  const teacher = slot.teacher?.fullname || 'N/A';
  const times = `${shortTime(slot.startTime)} - ${shortTime(slot.endTime)}`;
  const joint = (slot.jointWith ?? []).map((c) => c.fullName).join(', ');
  const box = [course];
  const tooltip = [course];
  if (slot.group) {
    box.push(`👥 ${slot.group.name}`);
    tooltip.push(slot.group.name);
  }
  if (joint) {
    box.push(`🤝 Avec ${joint}`);
    tooltip.push(`Commun avec ${joint}`);
  }
  box.push(teacher, times);
  tooltip.push(teacher, times);
  return { box, tooltip };
}

/**
 * A class's week: one column per day (Monday to Saturday, Sunday when a slot falls on it),
 * the hours down the side, and a box per slot; slots that overlap share their day's width.
 * The ref is the element to print (title included).
 */
export const TimetableGrid = forwardRef<HTMLDivElement, TimetableGridProps>(function TimetableGrid(
  { slots, title, className },
  ref,
) {
  const { range, days, boxes } = layoutWeek(slots);
  const span = range.endMin - range.startMin;
  const bodyHeight = (span / 60) * PIXELS_PER_HOUR;
  const columns = `4.5rem repeat(${days.length}, minmax(0, 1fr))`;

  return (
    <div ref={ref} className={cn('bg-white', className)}>
      {title ? <p className="mb-3 text-center text-lg font-semibold text-slate-900">Emploi du temps - {title}</p> : null}
      <div className="overflow-x-auto">
        <div className="min-w-[800px]" role="grid" aria-label={title ? `Emploi du temps - ${title}` : 'Emploi du temps'}>
          <div className="grid border-b border-slate-200 text-sm font-semibold text-slate-700" style={{ gridTemplateColumns: columns }} role="row">
            <div className="px-2 py-2" role="columnheader">
              Heure
            </div>
            {days.map((day) => (
              <div key={day.day} className="px-2 py-2 text-center" role="columnheader">
                <span className="hidden sm:inline">{day.label}</span>
                <span className="sm:hidden">{day.short}</span>
              </div>
            ))}
          </div>
          <div className="grid" style={{ gridTemplateColumns: columns, height: bodyHeight }} role="row">
            <div className="relative border-r border-slate-200" role="rowheader">
              {range.hours.map((hour) => (
                <span
                  key={hour}
                  className="absolute right-2 -translate-y-1/2 text-xs tabular-nums text-slate-500"
                  style={{ top: `${((hour * 60 - range.startMin) / span) * 100}%` }}
                >
                  {pad2(hour)}:00
                </span>
              ))}
            </div>
            {days.map((day) => (
              <div key={day.day} className="relative border-r border-slate-100" role="gridcell" aria-label={day.label}>
                {range.hours.map((hour) => (
                  <div
                    key={hour}
                    aria-hidden
                    className="absolute inset-x-0 border-t border-slate-100"
                    style={{ top: `${((hour * 60 - range.startMin) / span) * 100}%` }}
                  />
                ))}
                {boxes
                  .filter((box) => box.day === day.day)
                  .map((box) => {
                    const lines = slotLines(box.slot);
                    return (
                      <div
                        key={box.slot.id}
                        data-slot={box.slot.id}
                        title={lines.tooltip.join('\n')}
                        className={cn(
                          'absolute overflow-hidden rounded-md border px-1.5 py-1 text-xs leading-tight',
                          COLOUR_CLASSES[courseColour(box.slot.course?.name)],
                        )}
                        style={{
                          top: `${box.top}%`,
                          height: `${box.height}%`,
                          left: `calc(${box.left}% + 2px)`,
                          width: `calc(${box.width}% - 4px)`,
                        }}
                      >
                        {lines.box.map((line, i) => (
                          <p key={i} className={cn('truncate', i === 0 && 'font-semibold')}>
                            {line}
                          </p>
                        ))}
                      </div>
                    );
                  })}
              </div>
            ))}
          </div>
        </div>
      </div>
    </div>
  );
});
