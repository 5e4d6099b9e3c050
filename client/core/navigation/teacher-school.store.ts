import { create } from 'zustand';
import { TEACHER_SCHOOL_KEY, readStoredSchool, writeStoredSchool } from './school-storage';
import type { TeacherSchool } from './teacher-context';

interface TeacherSchoolState {
  /** The school the teacher works in; kept under "norvane_teacher_selected_school". */
  selectedSchoolId: string | null;
  /** The teacher's schools, as the last teacher dashboard listed them. */
  schools: TeacherSchool[];
  selectSchool: (schoolId: string) => void;
  /** Takes the dashboard's list; a selection not among a non-empty list falls back to its first school. */
  setSchools: (schools: TeacherSchool[]) => void;
}

export const useTeacherSchoolStore = create<TeacherSchoolState>((set, get) => ({
  selectedSchoolId: readStoredSchool(TEACHER_SCHOOL_KEY),
  schools: [],
  selectSchool: (schoolId) => {
    writeStoredSchool(TEACHER_SCHOOL_KEY, schoolId);
    set({ selectedSchoolId: schoolId });
  },
  setSchools: (schools) => {
    const current = get().selectedSchoolId;
    if (schools.length > 0 && !schools.some((school) => school.id === current)) {
      writeStoredSchool(TEACHER_SCHOOL_KEY, schools[0].id);
      set({ schools, selectedSchoolId: schools[0].id });
    } else {
      set({ schools });
    }
  },
}));
