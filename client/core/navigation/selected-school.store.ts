import { create } from 'zustand';
import { MANAGEMENT_SCHOOL_KEY, readStoredSchool, writeStoredSchool } from './school-storage';

interface SelectedSchoolState {
  /** The school the management screens work on; null when none was chosen yet. */
  schoolId: string | null;
  setSchoolId: (schoolId: string | null) => void;
}

/** Management area: the selected school, kept under "norvane_selected_school". */
export const useSelectedSchoolStore = create<SelectedSchoolState>((set) => ({
  schoolId: readStoredSchool(MANAGEMENT_SCHOOL_KEY),
  setSchoolId: (schoolId) => {
    writeStoredSchool(MANAGEMENT_SCHOOL_KEY, schoolId);
    set({ schoolId });
  },
}));
