// The reads of the teacher area: the pupils of a class, the teacher's punishments, extra
// sessions and cancellations, a class's grading policy and periods, and the assessments and
// exercises of a course in a class. The dashboard's offline preparation fills the cache with
// them under the keys of `teacherAreaKeys`; the teacher screens read them the same way.
import { api } from '@/core/api';
import type { TeacherExtraSession } from '@/core/navigation/teacher-context';

const id = encodeURIComponent;

export interface ClassroomStudent {
  id: string;
  firstname: string;
  lastname: string;
  registrationId: string;
  [field: string]: unknown;
}

export interface GradingPeriod {
  id: string;
  name: string;
}

/** A class's grading policy with its periods, as the teacher side reads it. */
export interface ClassroomGradingPolicy {
  policy?: { name?: string; passingGrade?: number | null; categories?: unknown[] } | null;
  periods?: GradingPeriod[];
  currentPeriodId?: string | null;
}

export interface ListOf<T> {
  items: T[];
  [field: string]: unknown;
}

/** The active pupils of a class for the year in progress, sorted by last name. */
export function listClassroomStudents(classroomId: string): Promise<ListOf<ClassroomStudent>> {
  return api.get<ListOf<ClassroomStudent>>(`/api/classrooms/${id(classroomId)}/students`);
}

/** The punishments a teacher gave in a class. */
export function listTeacherPunishments(classroomId: string, membershipId: string): Promise<ListOf<unknown>> {
  return api.get<ListOf<unknown>>(`/api/classrooms/${id(classroomId)}/punishments?membershipId=${id(membershipId)}`);
}

export function listTeacherExtraSessions(membershipId: string): Promise<ListOf<TeacherExtraSession>> {
  return api.get<ListOf<TeacherExtraSession>>(`/api/extra-sessions?membershipId=${id(membershipId)}`);
}

export function listTeacherCancellations(membershipId: string): Promise<ListOf<unknown>> {
  return api.get<ListOf<unknown>>(`/api/session-cancellations?membershipId=${id(membershipId)}`);
}

export function getClassroomGradingPolicy(classroomId: string): Promise<ClassroomGradingPolicy> {
  return api.get<ClassroomGradingPolicy>(`/api/classrooms/${id(classroomId)}/grading-policy`);
}

/** The period a teacher page works on: the current one, else the first. */
export function workingPeriodId(policy: ClassroomGradingPolicy | undefined): string | null {
  if (!policy) return null;
  if (policy.currentPeriodId) return policy.currentPeriodId;
  return policy.periods?.[0]?.id ?? null;
}

export function listAssessments(courseId: string, classroomId: string, periodId: string): Promise<ListOf<unknown>> {
  return api.get<ListOf<unknown>>(
    `/api/courses/${id(courseId)}/classrooms/${id(classroomId)}/assessments?periodId=${id(periodId)}`,
  );
}

export function listExercises(courseId: string, classroomId: string, periodId: string): Promise<ListOf<unknown>> {
  return api.get<ListOf<unknown>>(
    `/api/courses/${id(courseId)}/classrooms/${id(classroomId)}/exercises?periodId=${id(periodId)}`,
  );
}
