// The subject averages of a class for one course and period, computed by the service with
// the class's grading policy, with the class figures.
import { api } from '@/core/api';

const id = encodeURIComponent;

export interface StudentAverage {
  studentId: string;
  firstname: string;
  lastname: string;
  /** Null when the pupil has no grade on the period. */
  average: number | null;
  gradesCount: number;
}

export interface StudentAverages {
  policy: {
    name: string;
    /** Null when the policy sets no pass mark. */
    passingGrade: number | null;
    /** The top of the policy's scale, when the service tells it. */
    scaleMax?: number | null;
  };
  statistics: {
    classAverage: number | null;
    highest: number | null;
    lowest: number | null;
    gradedStudents: number;
    totalStudents: number;
  };
  students: StudentAverage[];
}

export const studentAveragesKey = (courseId: string, classroomId: string, periodId: string) =>
  ['student-averages', courseId, classroomId, periodId] as const;

/** Every cached averages read: a grade save marks them all stale. */
export const allStudentAveragesKey = ['student-averages'] as const;

export function getStudentAverages(courseId: string, classroomId: string, periodId: string): Promise<StudentAverages> {
  return api.get<StudentAverages>(
    `/api/courses/${id(courseId)}/classrooms/${id(classroomId)}/averages?periodId=${id(periodId)}`,
    { contentType: 'application/json', accept: '' },
  );
}
