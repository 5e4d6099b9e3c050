// The weekly timetables: a class's slots (the management's timetable page) and the school's
// classes to choose from.
import { api } from '@/core/api';
import { listAllClassrooms, type ClassroomPage } from './classrooms.service';

export { classroomTimetablesKey } from './classrooms.service';

/** One slot of a class's week, with its teacher and the classes that attend it together. */
export interface ClassroomTimetableSlot {
  id: string;
  dayOfWeek: number;
  startTime: string;
  endTime: string;
  classroom?: { id: string; name?: string; fullName?: string } | null;
  course?: { id: string; name: string } | null;
  group?: { id: string; name: string } | null;
  teacher?: { fullname?: string | null } | null;
  jointWith?: { fullName: string }[] | null;
}

export interface ClassroomTimetable {
  classroom?: { id: string; fullName: string } | null;
  items: ClassroomTimetableSlot[];
}

export const schoolClassroomsKey = (schoolId: string) => ['school-classrooms', schoolId] as const;

/** Every class of the school, for the class picker. */
export function listSchoolClassrooms(schoolId: string): Promise<ClassroomPage> {
  return listAllClassrooms(schoolId);
}

export function getClassroomTimetable(classroomId: string): Promise<ClassroomTimetable> {
  return api.get<ClassroomTimetable>(`/api/classrooms/${encodeURIComponent(classroomId)}/timetables`);
}
