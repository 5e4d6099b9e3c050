import { useState } from 'react';
import { defaultAcademicYearId, type AcademicYear } from './academic-years';

/**
 * The academic year a screen shows: the user's choice while it is among the years, else the
 * year in progress, else the first.
 */
export function useAcademicYear(years: readonly AcademicYear[] | undefined): [string | null, (yearId: string) => void] {
  const [chosen, setChosen] = useState<string | null>(null);
  const valid = chosen !== null && years?.some((year) => year.id === chosen) ? chosen : defaultAcademicYearId(years);
  return [valid, setChosen];
}
