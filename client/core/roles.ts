// Role tests shared by every menu, guard and landing decision. They only
// shape the client; the service checks every right itself.

export type Roles = readonly string[] | null | undefined;

export const HEADS = ['ROLE_DIRECTOR', 'ROLE_PRINCIPAL', 'ROLE_FOUNDER'] as const;
const ADMIN = 'ROLE_ADMIN';
const SCHOOL_STAFF = [...HEADS, 'ROLE_DEAN', 'ROLE_ACCOUNTANT', 'ROLE_SECRETARY', 'ROLE_SUPERVISOR', 'ROLE_PREFECT'];

/** French names of the roles, for badges and profiles. */
export const ROLE_LABELS: Readonly<Record<string, string>> = {
  ROLE_DIRECTOR: 'Directeur',
  ROLE_PRINCIPAL: 'Proviseur',
  ROLE_FOUNDER: 'Fondateur',
  ROLE_DEAN: 'Censeur',
  ROLE_ACCOUNTANT: 'Comptable',
  ROLE_SECRETARY: 'Secrétaire',
  ROLE_SUPERVISOR: 'Surveillant',
  ROLE_PREFECT: 'Préfet',
  ROLE_CASHIER: 'Caissier',
  ROLE_TEACHER: 'Enseignant',
  ROLE_ADMIN: 'Administrateur',
};

export function roleLabel(role: string): string {
  return ROLE_LABELS[role] ?? role;
}

const has = (roles: Roles, role: string) => !!roles && roles.includes(role);
const hasAny = (roles: Roles, list: readonly string[]) => !!roles && roles.some((r) => list.includes(r));
/** A test that also passes for administrators. */
const withAdmin = (list: readonly string[]) => (roles: Roles) => has(roles, ADMIN) || hasAny(roles, list);

export const isTeacher = (roles: Roles) => has(roles, 'ROLE_TEACHER');
export const isDirector = withAdmin(HEADS);
export const isDualRole = (roles: Roles) => isTeacher(roles) && isDirector(roles);
export const isPedagogyManager = withAdmin([...HEADS, 'ROLE_DEAN']);
export const isStudentOffice = withAdmin([...HEADS, 'ROLE_DEAN', 'ROLE_SECRETARY']);
export const isFeeDesk = withAdmin([...HEADS, 'ROLE_ACCOUNTANT', 'ROLE_SECRETARY', 'ROLE_CASHIER']);
export const canSeeRegistrations = (roles: Roles) => isStudentOffice(roles) || isFeeDesk(roles);
export const isFinanceManager = withAdmin([...HEADS, 'ROLE_ACCOUNTANT']);
export const isSchoolStaff = withAdmin(SCHOOL_STAFF);
export const isSessionFollower = withAdmin([...HEADS, 'ROLE_DEAN', 'ROLE_SUPERVISOR', 'ROLE_PREFECT']);
export const isCashier = (roles: Roles) => has(roles, 'ROLE_CASHIER');

export const isCashierOnly = (roles: Roles) =>
  isCashier(roles) && !isTeacher(roles) && !hasAny(roles, SCHOOL_STAFF) && !has(roles, ADMIN);

export const isSessionMonitorOnly = (roles: Roles) =>
  !isTeacher(roles) &&
  !isDirector(roles) &&
  hasAny(roles, ['ROLE_SUPERVISOR', 'ROLE_PREFECT']) &&
  !has(roles, 'ROLE_DEAN');

/** Where a user lands after log-in (and where guards send them back). */
export function landingRoute(roles: Roles): string {
  if (isTeacher(roles) && !isDirector(roles)) return '/enseignant/dashboard';
  if (isCashierOnly(roles)) return '/caisse/scolarites';
  if (isSessionMonitorOnly(roles)) return '/suivi-seances';
  return '/dashboard';
}
