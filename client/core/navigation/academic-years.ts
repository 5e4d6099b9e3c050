// The academic-year choice shared by the school page frame and the screens that use it.
export interface AcademicYear {
  id: string;
  startYear: number;
  endYear: number;
  inProgress?: boolean;
}

/** "2024-2025", followed by " (en cours)" for the year in progress. */
export function academicYearLabel(year: AcademicYear): string {
  return `${year.startYear}-${year.endYear}${year.inProgress ? ' (en cours)' : ''}`;
}

/** The year chosen at first: the year in progress, else the first of the list. */
export function defaultAcademicYearId(years: readonly AcademicYear[] | undefined): string | null {
  if (!years || years.length === 0) return null;
  return (years.find((year) => year.inProgress) ?? years[0]).id;
}
