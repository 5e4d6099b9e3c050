// The class form's choices: levels grouped by cycle, the series a level may take, and how
// the chosen series follows the level.
import type { BadgeTone } from '@/components/Badge';
import type { Classroom, ClassroomConfig, ClassroomInput, SeriesOption } from '@/services/classrooms.service';

const CYCLES: Record<string, { label: string; tone: BadgeTone }> = {
  MATERNELLE: { label: 'Maternelle', tone: 'pink' },
  PRIMAIRE: { label: 'Primaire', tone: 'info' },
  COLLEGE: { label: 'Collège', tone: 'success' },
  LYCEE: { label: 'Lycée', tone: 'purple' },
};

/** The cycle's label and badge colour; any other code is shown as it is, in grey. */
export function cycleBadge(cycle: string): { label: string; tone: BadgeTone } {
  return CYCLES[cycle] ?? { label: cycle, tone: 'neutral' };
}

export interface LevelGroup {
  cycle: string;
  label: string;
  levels: { code: string; label: string }[];
}

/** The levels of the form, one group per cycle in the service's order. */
export function levelGroups(config: ClassroomConfig): LevelGroup[] {
  return Object.entries(config.levelsByCycle).map(([cycle, levels]) => ({
    cycle,
    label: config.cycleLabels[cycle] ?? cycle,
    levels: levels.map((code) => ({ code, label: config.levelLabels[code] ?? code })),
  }));
}

export function levelRequiresSeries(config: ClassroomConfig, level: string): boolean {
  return level !== '' && config.levelsRequiringSeries.includes(level);
}

/** The stored level and series of the class being edited. */
export interface StoredClass {
  level: string;
  series: string | null;
}

/**
 * The series offered for a level: the enabled ones valid for it (no level list, or one naming
 * it). When editing a class at its stored level, its stored series stays offered even when it
 * is no longer enabled, taken from the series still in use.
 */
export function seriesOptionsFor(config: ClassroomConfig, level: string, stored?: StoredClass | null): SeriesOption[] {
  if (!levelRequiresSeries(config, level)) return [];
  const options = config.seriesOptions.filter((option) => option.levels.length === 0 || option.levels.includes(level));
  if (stored?.series && stored.level === level && !options.some((option) => option.code === stored.series)) {
    const kept = config.seriesInUse.find((option) => option.code === stored.series);
    if (kept) options.push(kept);
  }
  return options;
}

export interface SeriesGroup {
  category: string;
  label: string;
  options: SeriesOption[];
}

/** The options grouped by category, in order of first appearance. */
export function groupSeriesOptions(options: readonly SeriesOption[]): SeriesGroup[] {
  const groups: SeriesGroup[] = [];
  for (const option of options) {
    let group = groups.find((g) => g.category === option.category);
    if (!group) {
      group = { category: option.category, label: option.categoryLabel, options: [] };
      groups.push(group);
    }
    group.options.push(option);
  }
  return groups;
}

/**
 * The series value once the level is `level` (empty for none): emptied when the level takes no
 * series, or when the value is neither the class's stored series at its stored level nor offered.
 */
export function seriesAfterLevel(config: ClassroomConfig, level: string, series: string, stored?: StoredClass | null): string {
  if (!levelRequiresSeries(config, level) || series === '') return '';
  if (stored && stored.level === level && stored.series === series) return series;
  return seriesOptionsFor(config, level, stored).some((option) => option.code === series) ? series : '';
}

/**
 * The row a class created offline shows until its creation is replayed: named the way the
 * service names classes (short name from the level code, full name from its label, each
 * followed by the series and the section).
 */
export function pendingClassroom(
  config: Pick<ClassroomConfig, 'levelLabels' | 'levelsByCycle'>,
  id: string,
  input: ClassroomInput,
): Classroom {
  const tail = [input.series, input.section].filter((part): part is string => !!part);
  const levelLabel = config.levelLabels[input.level] ?? input.level;
  const cycle = Object.entries(config.levelsByCycle).find(([, levels]) => levels.includes(input.level))?.[0] ?? null;
  return {
    id,
    name: [input.level, ...tail].join(' '),
    fullName: [levelLabel, ...tail].join(' '),
    cycle,
    level: input.level,
    levelLabel,
    series: input.series,
    section: input.section,
  };
}
