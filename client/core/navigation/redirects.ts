// Where each area's layout sends a user who does not belong there; null means "stay".
import { isCashier, isCashierOnly, isDirector, isTeacher, landingRoute } from '@/core/roles';

export type Area = 'guest' | 'management' | 'cashier' | 'teacher';

/** `roles` is null for a guest (nobody signed in). */
export function areaRedirect(area: Area, roles: readonly string[] | null): string | null {
  if (area === 'guest') return roles ? landingRoute(roles) : null;
  if (!roles) return '/';
  switch (area) {
    case 'management':
      if (isCashierOnly(roles)) return '/caisse/scolarites';
      if (isTeacher(roles) && !isDirector(roles)) return '/enseignant/dashboard';
      return null;
    case 'cashier':
      return isCashier(roles) ? null : '/dashboard';
    case 'teacher':
      return isTeacher(roles) ? null : '/dashboard';
  }
}
