// Assessments of a course in a class and period, and their grades. Every call sends and
// accepts plain JSON; changes go through the offline queue when the service is out of reach.
import { api, type RequestOptions } from '@/core/api';
import { mergeListByKey } from '@/core/offline-queue/merge';
import { isTempId } from '@/core/temp-ids';
import { queueListOfPendingRecord } from './queued-record-entries';
import { teacherAreaKeys } from './teacher-area-keys';
import { getClassroomGradingPolicy, type ClassroomGradingPolicy, type ListOf } from './teacher-area.service';

const id = encodeURIComponent;
const JSON_OPTIONS: RequestOptions = { contentType: 'application/json', accept: '' };

export interface AssessmentCategory {
  id: string;
  name: string;
  slug: string;
  defaultMaxGrade?: number | null;
  defaultCoefficient?: number | null;
}

export interface Assessment {
  id: string;
  title: string;
  /** YYYY-MM-DD. */
  date: string;
  maxGrade: number;
  coefficient: number;
  description: string | null;
  category: { id: string; name: string; slug: string };
  gradesCount: number;
  __offlinePending?: boolean;
  [field: string]: unknown;
}

export interface GradeRow {
  studentId: string;
  firstname: string;
  lastname: string;
  registrationId: string;
  gradeId: string | null;
  value: number | null;
  isAbsent: boolean;
  comment: string | null;
}

export interface GradeInput {
  studentId: string;
  registrationId: string;
  value: number | null;
  isAbsent: boolean;
  comment: string | null;
}

export interface AssessmentFields {
  title: string;
  date: string;
  maxGrade: number;
  coefficient: number;
  description?: string;
  categoryId: string;
}

export interface NewAssessment extends AssessmentFields {
  courseId: string;
  classroomId: string;
  periodId: string;
  membershipId: string;
}

/** A class's grading policy, as the teacher pages read it: categories, periods, current period. */
export interface TeacherGradingPolicy extends ClassroomGradingPolicy {
  policy?: {
    id?: string;
    name?: string;
    scale?: string;
    passingGrade?: number | null;
    categories?: AssessmentCategory[];
  } | null;
}

export const assessmentKeys = {
  all: ['assessments'] as const,
  list: teacherAreaKeys.assessments,
  gradingPolicy: teacherAreaKeys.gradingPolicy,
  grades: (assessmentId: string) => ['assessment-grades', assessmentId] as const,
  /** Every class average read of the teacher side; a grade save makes them stale. */
  averages: ['student-averages'] as const,
};

export const gradesQueueId = (assessmentId: string) => `grades-${assessmentId}`;

/** "Saisie de 3 notes". */
export const gradesSaveDescription = (count: number) => `Saisie de ${count} note${count > 1 ? 's' : ''}`;

export function getGradingPolicy(classroomId: string): Promise<TeacherGradingPolicy> {
  return getClassroomGradingPolicy(classroomId) as Promise<TeacherGradingPolicy>;
}

export function listAssessments(courseId: string, classroomId: string, periodId: string): Promise<ListOf<Assessment>> {
  return api.get<ListOf<Assessment>>(
    `/api/courses/${id(courseId)}/classrooms/${id(classroomId)}/assessments?periodId=${id(periodId)}`,
    JSON_OPTIONS,
  );
}

/** Offline, `pending` (the optimistic row under its temporary id) stands for the assessment until replayed. */
export function createAssessment(body: NewAssessment, pending: Assessment): Promise<unknown> {
  return api.post('/api/assessments', body, {
    ...JSON_OPTIONS,
    offlineDescription: `Creation evaluation - ${body.title}`,
    clientEntityId: pending.id,
    offlineResult: pending,
  });
}

export function updateAssessment(assessmentId: string, body: AssessmentFields): Promise<unknown> {
  return api.patch(`/api/assessments/${id(assessmentId)}`, body, {
    ...JSON_OPTIONS,
    offlineDescription: `Modification evaluation - ${body.title || assessmentId}`,
  });
}

export function deleteAssessment(assessmentId: string): Promise<unknown> {
  return api.delete(`/api/assessments/${id(assessmentId)}`, { ...JSON_OPTIONS, offlineDescription: 'Suppression evaluation' });
}

export function listGrades(assessmentId: string): Promise<ListOf<GradeRow>> {
  return api.get<ListOf<GradeRow>>(`/api/assessments/${id(assessmentId)}/grades`, JSON_OPTIONS);
}

/** Offline, every save of one assessment's grades lands in one queue entry, merged by pupil; an assessment created offline always queues them. */
export function saveGrades(assessmentId: string, grades: GradeInput[]): Promise<unknown> {
  const endpoint = `/api/assessments/${id(assessmentId)}/grades`;
  const merge = mergeListByKey('grades', 'studentId');
  const description = gradesSaveDescription(grades.length);
  const offlineResult = { savedCount: grades.length };
  if (isTempId(assessmentId)) {
    return queueListOfPendingRecord({
      recordId: assessmentId,
      endpoint,
      body: { grades },
      queueId: gradesQueueId(assessmentId),
      merge,
      description,
      offlineResult,
    });
  }
  return api.post(
    endpoint,
    { grades },
    {
      ...JSON_OPTIONS,
      queueId: gradesQueueId(assessmentId),
      mergeQueuedBody: merge,
      offlineDescription: description,
      offlineResult,
    },
  );
}
