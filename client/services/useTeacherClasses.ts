// The teacher's classes with their courses, and the teacher's membership id, from the
// teacher dashboard of the selected school: what the class and course selector and the
// teacher pages that send `membershipId` read.
import { useMemo } from 'react';
import { teacherClassOptions, type TeacherClassOption } from '@/components/class-course-options';
import { useTeacherDashboard } from './useTeacherDashboard';

export interface TeacherClasses {
  /** Undefined while the dashboard has not arrived. */
  classes: TeacherClassOption[] | undefined;
  membershipId: string | null;
  isError: boolean;
}

export function useTeacherClasses(): TeacherClasses {
  const { query } = useTeacherDashboard();
  const timetable = query.data?.timetable;
  const classes = useMemo(() => (query.data ? teacherClassOptions(timetable) : undefined), [query.data, timetable]);
  return { classes, membershipId: query.data?.membership?.id ?? null, isError: query.isError };
}
