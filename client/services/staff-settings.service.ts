// Staff settings of a school: online recruitment of teachers, the documents candidates
// provide, and the payroll parameters of a year.
import { api, type RequestOptions } from '@/core/api';

export interface TeacherRecruitmentFields {
  recruitmentEnabled: boolean;
  /** Date-times, or null. */
  recruitmentStartAt: string | null;
  recruitmentEndAt: string | null;
  /** Null: unlimited. */
  maxApplications: number | null;
  welcomeMessage: string | null;
}

export interface TeacherRecruitmentSettings extends TeacherRecruitmentFields {
  id: string;
}

export interface TeacherRecruitmentAnswer {
  /** The year the settings belong to. */
  year: { id: string } | null;
  settings: TeacherRecruitmentSettings | null;
}

export interface TeacherDocumentFields {
  name: string;
  description: string | null;
  isRequired: boolean;
}

export interface TeacherRequiredDocument extends TeacherDocumentFields {
  id: string;
  [field: string]: unknown;
}

export interface TeacherDocumentsAnswer {
  year: { id: string } | null;
  items: TeacherRequiredDocument[];
}

export type CalculationPeriod = 'monthly' | 'bimonthly';

export interface HourlyRate {
  level: string;
  /** Whole FCFA per hour. */
  rate: number;
}

export interface PayrollSettings {
  defaultHourlyRates: HourlyRate[];
  extraSessionCoefficient: number | null;
  payrollGenerationDay: number | null;
  calculationPeriod: CalculationPeriod;
  taxRate: number | null;
}

export interface PayrollCycle {
  cycle: string;
  cycleLabel: string;
  levels: { level: string; label: string }[];
}

export interface PayrollSettingsAnswer {
  settings: PayrollSettings | null;
  levelsStructure: PayrollCycle[];
}

export interface SavePayrollSettings extends PayrollSettings {
  yearId: string;
}

const school = (schoolId: string) => `/api/schools/${encodeURIComponent(schoolId)}`;

// ---- query keys ------------------------------------------------------------

export const teacherRecruitmentSettingsKey = (schoolId: string) => ['teacher-recruitment-settings', schoolId] as const;
export const teacherRequiredDocumentsKey = (schoolId: string) => ['teacher-required-documents', schoolId] as const;
/** One year's settings; without a year, those of the year the service chooses. The key of the
 * school alone is also the prefix of every year's key. */
export const payrollSettingsKey = (schoolId: string, yearId?: string) =>
  yearId ? (['payroll-settings', schoolId, yearId] as const) : (['payroll-settings', schoolId] as const);

// ---- recruitment -----------------------------------------------------------

/** The settings of the year the service chooses (no year is sent). */
export function getTeacherRecruitmentSettings(schoolId: string): Promise<TeacherRecruitmentAnswer> {
  return api.get<TeacherRecruitmentAnswer>(`${school(schoolId)}/teacher-recruitment-settings`);
}

export function createTeacherRecruitmentSettings(
  schoolId: string,
  body: TeacherRecruitmentFields & { yearId: string },
  options?: Pick<RequestOptions, 'clientEntityId' | 'offlineResult'>,
): Promise<TeacherRecruitmentSettings> {
  return api.post<TeacherRecruitmentSettings>(`${school(schoolId)}/teacher-recruitment-settings`, body, options);
}

export function updateTeacherRecruitmentSettings(
  id: string,
  body: TeacherRecruitmentFields,
): Promise<TeacherRecruitmentSettings> {
  return api.patch<TeacherRecruitmentSettings>(`/api/teacher-recruitment-settings/${encodeURIComponent(id)}`, body);
}

// ---- teacher documents -----------------------------------------------------

export function listTeacherRequiredDocuments(schoolId: string): Promise<TeacherDocumentsAnswer> {
  return api.get<TeacherDocumentsAnswer>(`${school(schoolId)}/teacher-required-documents`);
}

/** `yearId`: the year of the list's answer, or empty. */
export function createTeacherRequiredDocument(
  schoolId: string,
  body: TeacherDocumentFields & { yearId: string },
  options?: Pick<RequestOptions, 'clientEntityId' | 'offlineResult'>,
): Promise<TeacherRequiredDocument> {
  return api.post<TeacherRequiredDocument>(`${school(schoolId)}/teacher-required-documents`, body, options);
}

export function updateTeacherRequiredDocument(id: string, body: TeacherDocumentFields): Promise<TeacherRequiredDocument> {
  return api.patch<TeacherRequiredDocument>(`/api/teacher-required-documents/${encodeURIComponent(id)}`, body);
}

export function deleteTeacherRequiredDocument(id: string): Promise<unknown> {
  return api.delete(`/api/teacher-required-documents/${encodeURIComponent(id)}`);
}

// ---- payroll ---------------------------------------------------------------

/** The settings of the given year, or of the year the service chooses when none is given. */
export function getPayrollSettings(schoolId: string, yearId?: string): Promise<PayrollSettingsAnswer> {
  const query = yearId ? `?yearId=${encodeURIComponent(yearId)}` : '';
  return api.get<PayrollSettingsAnswer>(`${school(schoolId)}/payroll-settings${query}`);
}

export function savePayrollSettings(schoolId: string, body: SavePayrollSettings): Promise<{ message?: string }> {
  return api.post<{ message?: string }>(`${school(schoolId)}/payroll-settings`, body);
}
