// The academic years, shared by every school.
import { api } from '@/core/api';
import type { AcademicYear } from '@/core/navigation/academic-years';

export type { AcademicYear };

export const ACADEMIC_YEARS_KEY = ['academic-years'] as const;

export function listAcademicYears(): Promise<{ items: AcademicYear[] }> {
  return api.get<{ items: AcademicYear[] }>('/api/academic-years');
}
