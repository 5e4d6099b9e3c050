// One key factory for the data of the teacher area. The dashboard's offline preparation
// fills the cache under these keys, and each teacher screen (classes, timetables,
// assessments, exercises, punishments, requests) reads the same keys, so that what was
// prepared is found, online or not. Never spell these keys by hand in a screen.
import { teacherDashboardKey } from '@/core/navigation/teacher-context';

export const teacherAreaKeys = {
  // The teacher layout reads the same dashboard query for its school list.
  dashboard: teacherDashboardKey,
  teacherTimetables: (membershipId: string) => ['teacher-timetables', membershipId] as const,
  classroomStudents: (classroomId: string) => ['classroom-students', classroomId] as const,
  /** The last copy of a slot's session on a date, kept so that an offline opening finds its roster and marks. */
  classSession: (timetableId: string, sessionDate: string) => ['class-session', timetableId, sessionDate] as const,
  punishments: (classroomId: string, membershipId: string) => ['punishments', classroomId, membershipId] as const,
  extraSessions: (membershipId: string) => ['extra-sessions', membershipId] as const,
  completedSessions: (membershipId: string, from: string, to: string) =>
    ['completed-sessions', membershipId, from, to] as const,
  sessionCancellations: (membershipId: string) => ['session-cancellations', membershipId] as const,
  gradingPolicy: (classroomId: string) => ['grading-policy', classroomId] as const,
  assessments: (courseId: string, classroomId: string, periodId: string) =>
    ['assessments', courseId, classroomId, periodId] as const,
  exercises: (courseId: string, classroomId: string, periodId: string) =>
    ['exercises', courseId, classroomId, periodId] as const,
};
