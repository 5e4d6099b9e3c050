// Test data of the teacher screens: one teacher's week in the shape of the dashboard read.
import type { TeacherDashboardContext, TeacherTimetableSlot } from '@/core/navigation/teacher-context';

export const TEACHER_SCHOOL = 's-1';
export const MEMBERSHIP = 'm-1';

const c6a = { id: 'c1', name: '6e A', fullName: 'Sixième A' };
const c5b = { id: 'c2', name: '5e B', fullName: 'Cinquième B' };
const maths = { id: 'k1', name: 'Mathématiques', code: 'MATH' };
const svt = { id: 'k2', name: 'SVT', code: null };

const slot = (
  id: string,
  dayOfWeek: number,
  startTime: string,
  endTime: string,
  classroom: TeacherTimetableSlot['classroom'],
  course: TeacherTimetableSlot['course'],
  hoursNumber: number,
): TeacherTimetableSlot => ({ id, dayOfWeek, startTime, endTime, classroom, course, hoursNumber });

/** Wednesday: 08-09 maths 6e A, 09-10 maths 6e A, 11-12:30 SVT 5e B; Thursday: maths 5e B. */
export const week: TeacherTimetableSlot[] = [
  slot('w3', 3, '11:00:00', '12:30:00', c5b, svt, 1.5),
  slot('w1', 3, '08:00', '09:00', c6a, maths, 1),
  slot('w2', 3, '09:00', '10:00', c6a, maths, 1),
  slot('t1', 4, '08:00', '10:00', c5b, maths, 2),
];

export function teacherDashboard(overrides: Partial<TeacherDashboardContext> = {}): TeacherDashboardContext {
  return {
    hasAccess: true,
    message: null,
    user: { firstname: 'Ama', lastname: 'ADJO' },
    membership: { id: MEMBERSHIP, roleLabels: ['Enseignant', 'Censeur'] },
    school: { id: TEACHER_SCHOOL, name: 'École Démo' },
    availableSchools: [{ id: TEACHER_SCHOOL, name: 'École Démo' }],
    academicYear: { label: '2026-2027' },
    statistics: { classroomCount: 2, courseCount: 2, totalWeeklyHours: 5.5 },
    timetable: week,
    extraSessions: [
      {
        id: 'x-today',
        type: 'rattrapage',
        typeLabel: 'Rattrapage',
        status: 'approved',
        proposedDate: '2026-12-16',
        startTime: '15:00',
        endTime: '16:00',
        classroom: c6a,
        course: maths,
      },
      {
        id: 'x-last-week',
        type: 'td',
        typeLabel: 'Travaux dirigés',
        status: 'approved',
        proposedDate: '2026-12-09',
        startTime: '15:00',
        endTime: '16:00',
        classroom: c6a,
        course: maths,
      },
      {
        id: 'x-pending',
        type: 'td',
        typeLabel: 'Travaux dirigés',
        status: 'pending',
        proposedDate: '2026-12-16',
        startTime: '17:00',
        endTime: '18:00',
        classroom: c6a,
        course: maths,
      },
    ],
    ...overrides,
  };
}
