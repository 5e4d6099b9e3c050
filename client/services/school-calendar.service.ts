// The school calendar: the academic periods of a year, and the series (streams) a school offers.
import { api } from '@/core/api';
import type { SeriesOption } from './classrooms.service';

/** One cut of an academic year; `id` is absent for a period not yet saved. */
export interface AcademicPeriod {
  id?: string;
  name: string;
  /** A key of the answer's `types`. */
  type: string;
  startDate: string;
  endDate: string;
  /** False when assessments or exercises are attached. */
  canDelete?: boolean;
  assessmentsCount?: number;
  exercisesCount?: number;
}

/** A period of a ready-made schedule. */
export type PeriodDraft = Pick<AcademicPeriod, 'name' | 'type' | 'startDate' | 'endDate'>;

export interface AcademicPeriodsAnswer {
  year: { id?: string; label: string; startDate: string; endDate: string };
  items: AcademicPeriod[];
  /** The period holding today, when the service names it. */
  currentPeriodId?: string | null;
  /** Type key to label ("trimester" → "Trimestre"). */
  types: Record<string, string>;
  /** Type key to the ready-made list of periods of that type. */
  defaultSchedules: Record<string, PeriodDraft[]>;
}

export interface SaveAcademicPeriods {
  yearId: string;
  /** Every period kept; a saved period left out is deleted. */
  periods: (PeriodDraft & { id?: string })[];
}

/** A series of the catalogue and how many of the school's classes carry it. */
export interface SchoolSeries extends SeriesOption {
  usageCount: number;
}

export interface SchoolSeriesAnswer {
  items: SchoolSeries[];
  /** The school follows the whole catalogue. */
  allEnabled: boolean;
  /** The school's own selection otherwise. */
  enabledCodes: string[];
  levelLabels: Record<string, string>;
}

const school = (schoolId: string) => `/api/schools/${encodeURIComponent(schoolId)}`;

// ---- query keys ------------------------------------------------------------

/** Every periods read, whatever the school and year. */
export const ACADEMIC_PERIODS_KEY = ['academic-periods'] as const;
export const academicPeriodsKey = (schoolId: string, yearId: string) => ['academic-periods', schoolId, yearId] as const;
export const schoolSeriesKey = (schoolId: string) => ['school-series', schoolId] as const;
/** The series selection changes what the class forms offer: read it fresh each time. */
export const SCHOOL_SERIES_STALE_TIME = 0;

// ---- calls -----------------------------------------------------------------

export function getAcademicPeriods(schoolId: string, yearId: string): Promise<AcademicPeriodsAnswer> {
  return api.get<AcademicPeriodsAnswer>(`${school(schoolId)}/academic-periods?yearId=${encodeURIComponent(yearId)}`);
}

export function saveAcademicPeriods(schoolId: string, body: SaveAcademicPeriods): Promise<{ message?: string }> {
  return api.put<{ message?: string }>(`${school(schoolId)}/academic-periods`, body);
}

export function getSchoolSeries(schoolId: string): Promise<SchoolSeriesAnswer> {
  return api.get<SchoolSeriesAnswer>(`${school(schoolId)}/series`);
}

/** `codes`: the selected series, or an empty list to follow the whole catalogue. */
export function saveSchoolSeries(schoolId: string, codes: string[]): Promise<{ message?: string }> {
  return api.put<{ message?: string }>(`${school(schoolId)}/series`, { codes });
}
