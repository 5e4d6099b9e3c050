// Pupils and their registrations in the classes of a school: the year's registrations
// with their fee totals, the creation of a registration, the class lists and the
// payment-state, class-list and whole-school files.
import { api } from '@/core/api';
import { CSV_TYPE, downloadFile, PDF_TYPE, withQuery } from '@/core/api/files';

export interface Student {
  id: string;
  lastname?: string;
  firstname?: string;
  fullname: string;
  idNumber: string | null;
  educmasterNumber: string | null;
  birthAt?: string;
  birthIn?: string;
  phone?: string | null;
}

export type RegistrationStatus = 'active' | 'cancelled' | 'transferred';

export interface Registration {
  id: string;
  student: Student;
  classroom: { id: string; fullName: string };
  fees: number;
  totalPaid: number;
  remaining: number;
  progress: number | null;
  /** One of RegistrationStatus; any other value is shown as it comes. */
  status: string;
  hasCustomSchedule: boolean;
}

export interface StatusCounts {
  total: number;
  active: number;
  cancelled: number;
  transferred: number;
}

export interface ListView {
  totalItems: number;
  totalPages: number;
}

export interface RegistrationPage {
  items: Registration[];
  statusCounts?: Partial<StatusCounts>;
  view?: ListView;
}

export interface RegistrationFilters {
  yearId: string;
  status?: RegistrationStatus | null;
  search?: string;
  classroomId?: string | null;
  level?: string | null;
  page: number;
  limit: number;
}

/** The creation body; optional fields are left out rather than sent empty. */
export interface NewRegistration {
  yearId?: string;
  classroomId: string;
  firstname: string;
  lastname: string;
  birthAt: string;
  birthIn: string;
  phone?: string;
  educmasterNumber?: string;
  npiNumber?: string;
  parentFirstname?: string;
  parentLastname?: string;
  parentPhone?: string;
  parentEmail?: string;
  parentHasSmartphone?: boolean;
}

/** One pupil of a class list. */
export interface StudentListRow {
  id: string;
  fullname: string;
  birthAt: string | null;
  birthIn: string | null;
  matricule: string | null;
  parentName: string | null;
  parentPhone: string | null;
}

export interface StudentListPage {
  items: StudentListRow[];
  view?: ListView;
}

export interface StudentListFilters {
  yearId: string | null;
  classroomId: string;
  search: string;
  page: number;
  limit: number;
}

export const REGISTRATIONS_PAGE_SIZE = 20;

const school = (schoolId: string) => `/api/schools/${encodeURIComponent(schoolId)}`;

// ---- query keys ------------------------------------------------------------

/** Every registration list of a school, whatever its filters. */
export const registrationsKey = (schoolId: string) => ['registrations', schoolId] as const;
export const registrationsPageKey = (
  schoolId: string,
  yearId: string | null,
  status: string | null,
  search: string,
  page: number,
) => ['registrations', schoolId, yearId, status, search, page] as const;
export const schoolStudentsKey = (
  schoolId: string,
  yearId: string | null,
  classroomId: string | null,
  search: string,
  page: number,
  limit: number,
) => ['school-students', schoolId, yearId, classroomId, search, page, limit] as const;

// ---- calls -----------------------------------------------------------------

/** One page of the year's registrations; each filter is sent only when set. */
export function listRegistrations(schoolId: string, filters: RegistrationFilters): Promise<RegistrationPage> {
  const search = filters.search?.trim();
  return api.get<RegistrationPage>(
    withQuery(`${school(schoolId)}/registrations`, {
      yearId: filters.yearId,
      classroomId: filters.classroomId,
      level: filters.level,
      status: filters.status,
      search,
      page: filters.page,
      limit: filters.limit,
    }),
  );
}

/** Registers a pupil; offline the change is queued and the call answers the queued marker. */
export function createRegistration(schoolId: string, body: NewRegistration): Promise<unknown> {
  return api.post(`${school(schoolId)}/registrations`, body, { offlineResult: {} });
}

/** Saves the payment state of one class (PDF). */
export function downloadPaymentReport(
  schoolId: string,
  classroomId: string,
  yearId: string | null,
  fileName: string,
): Promise<void> {
  return downloadFile(
    { path: `${school(schoolId)}/registrations/payment-report`, query: { classroomId, yearId }, accept: PDF_TYPE },
    fileName,
  );
}

/** One page of a class list. */
export function listStudents(schoolId: string, filters: StudentListFilters): Promise<StudentListPage> {
  return api.get<StudentListPage>(
    withQuery(`${school(schoolId)}/student-list`, {
      yearId: filters.yearId,
      classroomId: filters.classroomId,
      search: filters.search.trim(),
      page: filters.page,
      limit: filters.limit,
    }),
  );
}

/** Saves the list of one class (PDF). */
export function downloadStudentList(
  schoolId: string,
  classroomId: string,
  yearId: string | null,
  fileName: string,
): Promise<void> {
  return downloadFile(
    { path: `${school(schoolId)}/student-list/export`, query: { classroomId, yearId }, accept: PDF_TYPE },
    fileName,
  );
}

/** Saves the pupils of the whole school, grouped by class (CSV). */
export function downloadAllStudents(schoolId: string, yearId: string | null, fileName: string): Promise<void> {
  return downloadFile({ path: `${school(schoolId)}/student-list/export-all`, query: { yearId }, accept: CSV_TYPE }, fileName);
}
