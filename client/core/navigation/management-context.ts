// The management context: GET /api/dashboard/director for the selected school. This module
// reads the fields that drive school selection; the dashboard figures belong to its screen.
import { api } from '@/core/api';

export interface AvailableSchool {
  id: string;
  name: string;
  /** Names of the user's roles in that school. */
  roleLabels?: string[];
  /** Codes of the user's roles in that school ("ROLE_DIRECTOR"). */
  roles?: string[];
}

export interface ManagementContext {
  hasAccess: boolean;
  message?: string | null;
  school?: { id: string; name: string } | null;
  availableSchools?: AvailableSchool[];
  [field: string]: unknown;
}

export function managementContextKey(schoolId: string | null) {
  return ['director-dashboard', schoolId] as const;
}

export function fetchManagementContext(schoolId: string | null): Promise<ManagementContext> {
  const query = schoolId ? `?schoolId=${encodeURIComponent(schoolId)}` : '';
  return api.get<ManagementContext>(`/api/dashboard/director${query}`);
}

/**
 * The school to adopt after reading the context, or null to keep the selection: when access is
 * granted and the stored school is empty or no longer available, the one the service proposes,
 * unless the context is already about it.
 */
export function schoolToAdopt(stored: string | null, context: ManagementContext | undefined): string | null {
  if (!context || !context.hasAccess) return null;
  const proposed = context.school?.id;
  if (!proposed) return null;
  const available = (context.availableSchools ?? []).map((school) => school.id);
  const storedIsValid = stored !== null && available.includes(stored);
  if (storedIsValid) return null;
  if (stored === proposed) return null;
  return proposed;
}
