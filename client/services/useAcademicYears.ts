// The academic years and the one a screen shows (the user's choice, else the year in
// progress, else the first), for every screen that offers the choice.
import { useQuery } from '@tanstack/react-query';
import { useAcademicYear } from '@/core/navigation/useAcademicYear';
import { ACADEMIC_YEARS_KEY, listAcademicYears, type AcademicYear } from './academic-years.service';

export interface AcademicYearChoice {
  years: AcademicYear[] | undefined;
  yearId: string | null;
  setYearId: (yearId: string) => void;
  /** The years have not been read yet. */
  pending: boolean;
}

export function useAcademicYears(): AcademicYearChoice {
  const query = useQuery({ queryKey: ACADEMIC_YEARS_KEY, queryFn: listAcademicYears });
  const years = query.data?.items;
  const [yearId, setYearId] = useAcademicYear(years);
  return { years, yearId, setYearId, pending: query.isPending };
}
