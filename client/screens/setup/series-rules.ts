// Rules of the series tab: the school's selection of the series catalogue. An empty list
// sent to the service means "the whole catalogue", so that series added later are offered too.
import type { SchoolSeries, SchoolSeriesAnswer } from '@/services/school-calendar.service';

export const EMPTY_SELECTION = 'Sélectionnez au moins une série / filière';

/** The selection shown first: every series when the school follows the catalogue. */
export function initialSelection(answer: Pick<SchoolSeriesAnswer, 'items' | 'allEnabled' | 'enabledCodes'>): string[] {
  return answer.allEnabled ? answer.items.map((series) => series.code) : [...answer.enabledCodes];
}

export type Toggle = { selection: string[]; refusal?: undefined } | { selection?: undefined; refusal: string };

/** Ticks or unticks a series; a series carried by classes cannot be unticked. */
export function toggleSeries(selection: readonly string[], series: SchoolSeries, ticked: boolean): Toggle {
  if (ticked) return { selection: selection.includes(series.code) ? [...selection] : [...selection, series.code] };
  if (series.usageCount > 0) {
    return { refusal: `${series.usageCount} classe(s) utilisent ${series.code} : impossible de la retirer.` };
  }
  return { selection: selection.filter((code) => code !== series.code) };
}

export function allTicked(selection: readonly string[], items: readonly SchoolSeries[]): boolean {
  return items.every((series) => selection.includes(series.code));
}

export function selectionSummary(selection: readonly string[], items: readonly SchoolSeries[]): string {
  if (allTicked(selection, items)) return 'Tout le catalogue est proposé.';
  const count = items.filter((series) => selection.includes(series.code)).length;
  return `${count} série(s) / filière(s) sélectionnée(s).`;
}

/**
 * The codes to send: none when everything is ticked (follow the catalogue), else the ticked
 * series in catalogue order; an empty selection is refused, since it would mean "all".
 */
export function seriesBody(
  selection: readonly string[],
  items: readonly SchoolSeries[],
): { codes: string[]; refusal?: undefined } | { codes?: undefined; refusal: string } {
  const ticked = items.filter((series) => selection.includes(series.code)).map((series) => series.code);
  if (ticked.length === 0) return { refusal: EMPTY_SELECTION };
  return { codes: ticked.length === items.length ? [] : ticked };
}

export interface SeriesCategory {
  label: string;
  series: SchoolSeries[];
}

/** The series under their category label, categories in the order first met. */
export function seriesByCategory(items: readonly SchoolSeries[]): SeriesCategory[] {
  const groups = new Map<string, SeriesCategory>();
  for (const series of items) {
    const group = groups.get(series.categoryLabel) ?? { label: series.categoryLabel, series: [] };
    group.series.push(series);
    groups.set(series.categoryLabel, group);
  }
  return [...groups.values()];
}

/** The level badges of a series: "Tous les niveaux" when it has none. */
export function levelBadges(series: Pick<SchoolSeries, 'levels'>, levelLabels: Record<string, string>): string[] {
  if (series.levels.length === 0) return ['Tous les niveaux'];
  return series.levels.map((level) => levelLabels[level] ?? level);
}
