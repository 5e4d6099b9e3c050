// Classes, their groups, the course catalogue and the class syllabi of each year.
import { api } from '@/core/api';

export type Classroom = {
  id: string;
  name: string;
  fullName: string;
  cycle?: string | null;
  level: string;
  levelLabel?: string | null;
  series: string | null;
  section: string | null;
};

export interface SeriesOption {
  code: string;
  label: string;
  category: string;
  categoryLabel: string;
  /** Levels the series is open to; empty means every level. */
  levels: string[];
}

export interface ClassroomConfig {
  levels: string[];
  levelsByCycle: Record<string, string[]>;
  cycleLabels: Record<string, string>;
  levelLabels: Record<string, string>;
  levelsRequiringSeries: string[];
  seriesOptions: SeriesOption[];
  seriesInUse: SeriesOption[];
}

export interface ClassroomPage {
  items: Classroom[];
  view?: { totalItems: number; totalPages: number; [field: string]: unknown };
}

export type ClassroomInput = {
  level: string;
  series: string | null;
  section: string | null;
};

export type ClassroomGroup = {
  id: string;
  name: string;
  timetablesCount: number;
};

/** One pupil of the class for the year in progress, with its current group. */
export interface GroupStudentRow {
  registrationId: string;
  groupId: string | null;
  student: { fullname: string };
}

/** A pupil's new group; null takes the pupil out of every group. */
export interface GroupAssignment {
  registrationId: string;
  groupId: string | null;
}

/** The pupils with their groups, sorted by name; after a save, the service's confirmation too. */
export interface GroupStudents {
  items: GroupStudentRow[];
  message?: string;
}

export interface Course {
  id: string;
  name: string;
  code?: string;
}

export interface ClassroomCourse {
  courseId: string;
  coefficient: number;
  optional: boolean;
  sortOrder: number;
}

export interface ClassroomCourses {
  items: ClassroomCourse[];
  courses: Course[];
  levelTemplate: ClassroomCourse[];
}

export interface ClassroomCoursesInput {
  classroomId: string;
  yearId: string;
  courses: ClassroomCourse[];
}

export interface ListFilters {
  search: string;
  page: number;
  limit: number;
}

export const CLASSROOMS_PAGE_SIZE = 50;

const school = (schoolId: string) => `/api/schools/${encodeURIComponent(schoolId)}`;

// ---- query keys ------------------------------------------------------------

export const classroomConfigKey = (schoolId: string) => ['classroom-config', schoolId] as const;
/** Every list of a school's classes, whatever its filters. */
export const classroomsKey = (schoolId: string) => ['classrooms', schoolId] as const;
export const classroomsPageKey = (schoolId: string, filters: { search: string; pagination: { page: number; limit: number } }) =>
  ['classrooms', schoolId, filters] as const;
/** The class picker of a page: every class, or those of one year. */
export const classroomsAllKey = (schoolId: string, yearId?: string | null) => ['classrooms', schoolId, yearId ?? 'all'] as const;
/** Every class of the school, for the assignment form. */
export const schoolClassroomsKey = (schoolId: string) => ['school-classrooms', schoolId] as const;
export const classroomGroupsKey = (classroomId: string) => ['classroom-groups', classroomId] as const;
export const classroomGroupStudentsKey = (classroomId: string) => ['classroom-group-students', classroomId] as const;
export const classroomTimetablesKey = (classroomId: string) => ['classroom-timetables', classroomId] as const;
export const classroomCoursesKey = (schoolId: string, classroomId: string, yearId: string) =>
  ['classroom-courses', schoolId, classroomId, yearId] as const;
export const COURSES_KEY = ['courses'] as const;

/** Keys made stale by a class creation, change or deletion. */
export const classroomChangeKeys = (schoolId: string) => [
  classroomsKey(schoolId),
  ['director-dashboard'],
  classroomConfigKey(schoolId),
  ['school-series', schoolId],
  ['school-classrooms', schoolId],
];

/** Keys made stale by a group operation. */
export const groupChangeKeys = (classroomId: string) => [
  classroomGroupsKey(classroomId),
  classroomGroupStudentsKey(classroomId),
  classroomTimetablesKey(classroomId),
];

/** Keys made stale by a saved syllabus. */
export const classroomCoursesChangeKeys = () => [['classroom-courses'], ['report-cards']];

// ---- calls -----------------------------------------------------------------

export function getClassroomConfig(schoolId: string): Promise<ClassroomConfig> {
  return api.get<ClassroomConfig>(`${school(schoolId)}/classrooms/config`);
}

/** One page of the school's classes; `search` is sent only when not empty. */
export function listClassrooms(schoolId: string, { search, page, limit }: ListFilters): Promise<ClassroomPage> {
  const query = new URLSearchParams({ page: String(page), limit: String(limit) });
  if (search !== '') query.set('search', search);
  return api.get<ClassroomPage>(`${school(schoolId)}/classrooms?${query}`);
}

/** Every class of the school, for the pickers. */
export function listAllClassrooms(schoolId: string, yearId?: string | null): Promise<ClassroomPage> {
  const query = yearId ? `yearId=${encodeURIComponent(yearId)}` : 'limit=200';
  return api.get<ClassroomPage>(`${school(schoolId)}/classrooms?${query}`);
}

/** Creates a class; offline, `pending` (its temporary id and row) stands for it until replayed. */
export function createClassroom(schoolId: string, body: ClassroomInput, pending?: Classroom): Promise<unknown> {
  return api.post(
    `${school(schoolId)}/classrooms`,
    body,
    pending ? { clientEntityId: pending.id, offlineResult: pending } : undefined,
  );
}

export function updateClassroom(classroomId: string, body: ClassroomInput): Promise<unknown> {
  return api.patch(`/api/classrooms/${encodeURIComponent(classroomId)}`, body);
}

export function deleteClassroom(classroomId: string): Promise<unknown> {
  return api.delete(`/api/classrooms/${encodeURIComponent(classroomId)}`);
}

export function listClassroomGroups(classroomId: string): Promise<{ items: ClassroomGroup[] }> {
  return api.get<{ items: ClassroomGroup[] }>(`/api/classrooms/${encodeURIComponent(classroomId)}/groups`);
}

/** Creates a group; offline, `pending` (its temporary id and row) stands for it until replayed. */
export function createClassroomGroup(classroomId: string, name: string, pending?: ClassroomGroup): Promise<unknown> {
  return api.post(
    `/api/classrooms/${encodeURIComponent(classroomId)}/groups`,
    { name: name.trim() },
    pending ? { clientEntityId: pending.id, offlineResult: pending } : undefined,
  );
}

export function renameClassroomGroup(groupId: string, name: string): Promise<unknown> {
  return api.patch(`/api/classroom-groups/${encodeURIComponent(groupId)}`, { name: name.trim() });
}

export function deleteClassroomGroup(groupId: string): Promise<unknown> {
  return api.delete(`/api/classroom-groups/${encodeURIComponent(groupId)}`);
}

/** The class's pupils of the year in progress, each with its group. */
export function listGroupStudents(classroomId: string): Promise<GroupStudents> {
  return api.get<GroupStudents>(`/api/classrooms/${encodeURIComponent(classroomId)}/group-students`);
}

/**
 * Moves the given pupils (only those that changed) to their new groups, all or nothing.
 * Answers the new distribution, or the queued-offline marker when the change waits in the queue.
 */
export function assignGroupStudents(classroomId: string, assignments: GroupAssignment[]): Promise<Partial<GroupStudents>> {
  return api.put<Partial<GroupStudents>>(`/api/classrooms/${encodeURIComponent(classroomId)}/group-students`, {
    assignments,
  });
}

/** The course catalogue, optionally filtered. */
export function listCourses(search = ''): Promise<{ items: Course[] }> {
  const query = search.trim() !== '' ? `?search=${encodeURIComponent(search.trim())}` : '';
  return api.get<{ items: Course[] }>(`/api/courses${query}`);
}

export function getClassroomCourses(schoolId: string, classroomId: string, yearId: string): Promise<ClassroomCourses> {
  const query = new URLSearchParams({ classroomId, yearId });
  return api.get<ClassroomCourses>(`${school(schoolId)}/classroom-courses?${query}`);
}

/** Replaces the class's syllabus for the year; answers the service's confirmation message. */
export function saveClassroomCourses(schoolId: string, body: ClassroomCoursesInput): Promise<{ message?: string }> {
  return api.put<{ message?: string }>(`${school(schoolId)}/classroom-courses`, body);
}
