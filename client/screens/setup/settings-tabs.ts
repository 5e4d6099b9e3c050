// The tabs of the settings page, in their order on screen. Each tab is its own lazy chunk and
// works on the school and academic year chosen in the page frame.
import { lazy, type ComponentType } from 'react';
import type { AcademicYear } from '@/services/academic-years.service';

export interface SettingsTabProps {
  schoolId: string;
  year: AcademicYear;
}

export interface SettingsTab {
  /** The value of the address's `tab` parameter. */
  value: string;
  label: string;
  Component: ComponentType<SettingsTabProps>;
}

export const SETTINGS_TABS: readonly SettingsTab[] = [
  { value: 'registrations', label: 'Inscriptions', Component: lazy(() => import('./RegistrationsTab')) },
  { value: 'periods', label: 'Périodes', Component: lazy(() => import('./PeriodsTab')) },
  { value: 'series', label: 'Séries / Filières', Component: lazy(() => import('./SeriesTab')) },
  { value: 'fees', label: 'Frais de scolarite', Component: lazy(() => import('./FeesTab')) },
  { value: 'payments', label: 'Paiements', Component: lazy(() => import('./PaymentsTab')) },
  { value: 'recruitment', label: 'Recrutement', Component: lazy(() => import('./RecruitmentTab')) },
  { value: 'payroll', label: 'Remunerations', Component: lazy(() => import('./PayrollTab')) },
];

/** The tab opened when the address names none, or one that does not exist. */
export const DEFAULT_SETTINGS_TAB = 'registrations';

/** The tab the address's `tab` parameter opens. */
export function settingsTabOf(param: string | null, tabs: readonly Pick<SettingsTab, 'value'>[] = SETTINGS_TABS): string {
  return param !== null && tabs.some((tab) => tab.value === param) ? param : DEFAULT_SETTINGS_TAB;
}
