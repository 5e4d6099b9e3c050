// Exercises of a course in a class and period, and which pupils did them. Every call sends
// and accepts plain JSON; changes go through the offline queue when the service is out of reach.
import { api, type RequestOptions } from '@/core/api';
import { mergeListByKey } from '@/core/offline-queue/merge';
import { isTempId } from '@/core/temp-ids';
import { queueListOfPendingRecord } from './queued-record-entries';
import { teacherAreaKeys } from './teacher-area-keys';
import type { ListOf } from './teacher-area.service';

const id = encodeURIComponent;
const JSON_OPTIONS: RequestOptions = { contentType: 'application/json', accept: '' };

export interface Exercise {
  id: string;
  title: string;
  description: string | null;
  /** YYYY-MM-DD: given on. */
  date: string;
  dueDate: string | null;
  completionCount: number;
  totalStudents: number;
  __offlinePending?: boolean;
  [field: string]: unknown;
}

export interface CompletionRow {
  studentId: string;
  firstname: string;
  lastname: string;
  registrationId: string;
  /** Empty when the row was built on the device. */
  completionId: string;
  isCompleted: boolean;
  completedAt: string | null;
  comment: string | null;
}

export interface CompletionInput {
  studentId: string;
  isCompleted: boolean;
  comment: string | null;
}

export interface NewExercise {
  courseId: string;
  classroomId: string;
  periodId: string;
  membershipId: string;
  title: string;
  date: string;
  dueDate?: string;
  description?: string;
}

export interface ExerciseChange {
  title: string;
  date: string;
  dueDate: string | null;
  description: string | null;
}

export const exerciseKeys = {
  all: ['exercises'] as const,
  list: teacherAreaKeys.exercises,
  completions: (exerciseId: string) => ['exercise-completions', exerciseId] as const,
};

export const completionsQueueId = (exerciseId: string) => `completions-${exerciseId}`;

/** "Suivi exercice - 2 eleves". */
export const completionsSaveDescription = (count: number) => `Suivi exercice - ${count} eleve${count > 1 ? 's' : ''}`;

export function listExercises(courseId: string, classroomId: string, periodId: string): Promise<ListOf<Exercise>> {
  return api.get<ListOf<Exercise>>(
    `/api/courses/${id(courseId)}/classrooms/${id(classroomId)}/exercises?periodId=${id(periodId)}`,
    JSON_OPTIONS,
  );
}

/** Offline, `pending` (the optimistic row under its temporary id) stands for the exercise until replayed. */
export function createExercise(body: NewExercise, pending: Exercise): Promise<unknown> {
  return api.post('/api/exercises', body, {
    ...JSON_OPTIONS,
    offlineDescription: `Creation exercice - ${body.title}`,
    clientEntityId: pending.id,
    offlineResult: pending,
  });
}

export function updateExercise(exerciseId: string, body: ExerciseChange): Promise<unknown> {
  return api.patch(`/api/exercises/${id(exerciseId)}`, body, {
    ...JSON_OPTIONS,
    offlineDescription: `Modification exercice - ${body.title}`,
  });
}

export function deleteExercise(exerciseId: string): Promise<unknown> {
  return api.delete(`/api/exercises/${id(exerciseId)}`, { ...JSON_OPTIONS, offlineDescription: 'Suppression exercice' });
}

export function listCompletions(exerciseId: string): Promise<ListOf<CompletionRow>> {
  return api.get<ListOf<CompletionRow>>(`/api/exercises/${id(exerciseId)}/completions`, JSON_OPTIONS);
}

/** Offline, every save of one exercise's follow-up lands in one queue entry, merged by pupil; an exercise created offline always queues it. */
export function saveCompletions(exerciseId: string, completions: CompletionInput[]): Promise<unknown> {
  const endpoint = `/api/exercises/${id(exerciseId)}/completions`;
  const merge = mergeListByKey('completions', 'studentId');
  const description = completionsSaveDescription(completions.length);
  const offlineResult = { savedCount: completions.length };
  if (isTempId(exerciseId)) {
    return queueListOfPendingRecord({
      recordId: exerciseId,
      endpoint,
      body: { completions },
      queueId: completionsQueueId(exerciseId),
      merge,
      description,
      offlineResult,
    });
  }
  return api.post(
    endpoint,
    { completions },
    {
      ...JSON_OPTIONS,
      queueId: completionsQueueId(exerciseId),
      mergeQueuedBody: merge,
      offlineDescription: description,
      offlineResult,
    },
  );
}
