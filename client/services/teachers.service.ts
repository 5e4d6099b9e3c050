// The teachers of a school: the list and its picker search, identity and tax data, the
// courses a teacher teaches, adding a teacher (an existing account or a new one, with an
// optional draft contract), and the weekly slots a teacher is assigned to.
import { api } from '@/core/api';
import { teacherAreaKeys } from './teacher-area-keys';

export type ContractType = 'permanent' | 'vacataire' | 'ape';

/** A person's membership as a teacher in one school; `id` is the membership's id. */
export type Teacher = {
  id: string;
  fullname: string;
  firstname: string;
  lastname: string;
  email: string;
  /** "229" followed by the 10-digit local number. */
  phone: string;
  npi: string;
  ifu: string | null;
  /** true: commercial, false: non-commercial, null: not given. */
  ifuIsCommercial: boolean | null;
  courses: { id: string; name: string }[];
  createdAt: string | null;
  contractType?: ContractType | null;
};

export interface TeacherList {
  items: Teacher[];
  total?: number;
  year?: { label: string } | null;
}

export interface TeacherUpdate {
  firstname: string;
  lastname: string;
  email: string;
  phone: string;
  /** Sent only by those who may manage the tax identifier. */
  ifu?: string | null;
  ifuIsCommercial?: boolean | null;
}

/** The contract fields of an added teacher: none, or the type and start date at least. */
export interface ContractFields {
  contractType?: ContractType;
  startDate?: string;
  salary?: number;
  paidMonths?: number[];
}

export type EducationLevel = 'bac' | 'bac+2' | 'licence' | 'master' | 'doctorat';

export interface RegisterTeacherBody extends ContractFields {
  firstname: string;
  lastname: string;
  email: string;
  /** The 10 local digits, without the country prefix; empty when unknown. */
  phone: string;
  npi: string;
  educationLevel: string;
  diploma: string;
  subjects: string;
  yearsOfExperience: number;
  birthDate?: string;
  gender?: 'male' | 'female';
  address?: string;
}

/** A user of the system found by NPI or e-mail. */
export interface FoundUser {
  id?: string;
  firstname: string;
  lastname: string;
  email: string;
  phone?: string | null;
  npi?: string | null;
  teacherProfile?: {
    educationLevel?: string | null;
    diploma?: string | null;
    subjects?: string | null;
    yearsOfExperience?: number | null;
  } | null;
}

export interface UserSearchAnswer {
  found: boolean;
  user?: FoundUser | null;
}

/** A weekly slot of a teacher: one class (or one of its groups), one course, one time range. */
export type AssignmentSlot = {
  id: string;
  classroom: { id: string; name?: string; fullName: string } | null;
  group: { id?: string; name: string } | null;
  course: { id?: string; name: string } | null;
  dayOfWeek?: number;
  dayOfWeekLabel: string | null;
  startTime: string | null;
  endTime: string | null;
  /** A decimal as text, or null. */
  hourlyRate: string | null;
  /** A course shared by several classes: the host lists its guests, a guest is marked. */
  joint: { with: { id?: string; fullName: string }[]; isGuest: boolean } | null;
};

export interface NewAssignment {
  membershipId: string;
  classroomId: string;
  courseId: string;
  groupId?: string;
  jointClassroomIds?: string[];
  dayOfWeek: number;
  startTime: string;
  endTime: string;
  hourlyRate?: number;
}

const school = (schoolId: string) => `/api/schools/${encodeURIComponent(schoolId)}`;

// ---- query keys ------------------------------------------------------------

/** The school's teacher list. */
export const schoolTeachersKey = (schoolId: string) => ['school-teachers', schoolId] as const;
/** The picker's results for one school and one typed term. */
export const searchTeachersKey = (schoolId: string, term: string) => ['search-teachers', schoolId, term] as const;
/** A teacher's slots: the key the teacher area reads too. */
export const teacherTimetablesKey = teacherAreaKeys.teacherTimetables;

// ---- calls -----------------------------------------------------------------

/** The school's teachers for the current year; `search` and `courseId` filter the picker. */
export function listSchoolTeachers(schoolId: string, filters: { search?: string; courseId?: string } = {}): Promise<TeacherList> {
  const query = new URLSearchParams();
  const search = filters.search?.trim() ?? '';
  if (search !== '') query.set('search', search);
  if (filters.courseId) query.set('courseId', filters.courseId);
  const text = query.toString();
  const suffix = text !== '' ? `?${text}` : '';
  return api.get<TeacherList>(`${school(schoolId)}/teachers${suffix}`);
}

/** The teacher picker's source: the school's teachers matching the typed term. */
export const teacherSearch = {
  key: searchTeachersKey,
  search: (schoolId: string, term: string) => listSchoolTeachers(schoolId, { search: term }),
};

export function updateTeacher(id: string, body: TeacherUpdate): Promise<unknown> {
  return api.put(`/api/teachers/${encodeURIComponent(id)}`, body);
}

export function setTeacherCourses(id: string, courseIds: string[]): Promise<unknown> {
  return api.put(`/api/teachers/${encodeURIComponent(id)}/courses`, { courseIds });
}

/** Adds the teacher to the school; a queued answer (offline) carries no `isNewUser`. */
export function registerTeacher(schoolId: string, body: RegisterTeacherBody): Promise<{ isNewUser?: boolean }> {
  return api.post<{ isNewUser?: boolean }>(`${school(schoolId)}/register-teacher`, body);
}

/** Looks a user up by NPI or e-mail; a read, never queued. */
export function searchUser(identifier: string): Promise<UserSearchAnswer> {
  return api.get<UserSearchAnswer>(`/api/users/search?identifier=${encodeURIComponent(identifier)}`);
}

export function listTeacherTimetables(membershipId: string): Promise<{ items: AssignmentSlot[] }> {
  return api.get<{ items: AssignmentSlot[] }>(`/api/memberships/${encodeURIComponent(membershipId)}/timetables`);
}

export function createTeacherAssignment(schoolId: string, body: NewAssignment): Promise<unknown> {
  return api.post(`${school(schoolId)}/teacher-assignments`, body);
}

export function deleteTimetableSlot(id: string): Promise<unknown> {
  return api.delete(`/api/timetables/${encodeURIComponent(id)}`);
}
