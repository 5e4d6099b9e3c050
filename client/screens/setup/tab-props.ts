import type { AcademicYear } from '@/core/navigation/academic-years';

/** What the settings page hands to each of its tabs. */
export interface SettingsTabProps {
  schoolId: string;
  year: AcademicYear;
}
