import { describe, expect, it } from 'vitest';
import * as roles from './roles';

type Test = Exclude<keyof typeof roles, 'ROLE_LABELS' | 'HEADS' | 'landingRoute' | 'roleLabel'>;

const ALL = [
  'ROLE_DIRECTOR',
  'ROLE_PRINCIPAL',
  'ROLE_FOUNDER',
  'ROLE_DEAN',
  'ROLE_ACCOUNTANT',
  'ROLE_SECRETARY',
  'ROLE_SUPERVISOR',
  'ROLE_PREFECT',
  'ROLE_CASHIER',
  'ROLE_TEACHER',
  'ROLE_ADMIN',
];

// For each test: the single roles that pass it.
const PASSING: Record<Test, string[]> = {
  isTeacher: ['ROLE_TEACHER'],
  isDirector: ['ROLE_DIRECTOR', 'ROLE_PRINCIPAL', 'ROLE_FOUNDER', 'ROLE_ADMIN'],
  isDualRole: [],
  isPedagogyManager: ['ROLE_DIRECTOR', 'ROLE_PRINCIPAL', 'ROLE_FOUNDER', 'ROLE_DEAN', 'ROLE_ADMIN'],
  isStudentOffice: ['ROLE_DIRECTOR', 'ROLE_PRINCIPAL', 'ROLE_FOUNDER', 'ROLE_DEAN', 'ROLE_SECRETARY', 'ROLE_ADMIN'],
  isFeeDesk: ['ROLE_DIRECTOR', 'ROLE_PRINCIPAL', 'ROLE_FOUNDER', 'ROLE_ACCOUNTANT', 'ROLE_SECRETARY', 'ROLE_CASHIER', 'ROLE_ADMIN'],
  canSeeRegistrations: ['ROLE_DIRECTOR', 'ROLE_PRINCIPAL', 'ROLE_FOUNDER', 'ROLE_DEAN', 'ROLE_ACCOUNTANT', 'ROLE_SECRETARY', 'ROLE_CASHIER', 'ROLE_ADMIN'],
  isFinanceManager: ['ROLE_DIRECTOR', 'ROLE_PRINCIPAL', 'ROLE_FOUNDER', 'ROLE_ACCOUNTANT', 'ROLE_ADMIN'],
  isSchoolStaff: ['ROLE_DIRECTOR', 'ROLE_PRINCIPAL', 'ROLE_FOUNDER', 'ROLE_DEAN', 'ROLE_ACCOUNTANT', 'ROLE_SECRETARY', 'ROLE_SUPERVISOR', 'ROLE_PREFECT', 'ROLE_ADMIN'],
  isSessionFollower: ['ROLE_DIRECTOR', 'ROLE_PRINCIPAL', 'ROLE_FOUNDER', 'ROLE_DEAN', 'ROLE_SUPERVISOR', 'ROLE_PREFECT', 'ROLE_ADMIN'],
  isCashier: ['ROLE_CASHIER'],
  isCashierOnly: ['ROLE_CASHIER'],
  isSessionMonitorOnly: ['ROLE_SUPERVISOR', 'ROLE_PREFECT'],
};

describe('role tests, one role at a time', () => {
  const cases = (Object.keys(PASSING) as Test[]).flatMap((test) => ALL.map((role) => ({ test, role, pass: PASSING[test].includes(role) })));
  it.each(cases)('$test([$role]) is $pass', ({ test, role, pass }) => {
    expect(roles[test]([role])).toBe(pass);
  });
});

describe('role tests on combinations', () => {
  it.each<{ test: Test; given: string[]; pass: boolean }>([
    { test: 'isDualRole', given: ['ROLE_TEACHER', 'ROLE_DIRECTOR'], pass: true },
    { test: 'isDualRole', given: ['ROLE_TEACHER', 'ROLE_ADMIN'], pass: true },
    { test: 'isDualRole', given: ['ROLE_TEACHER', 'ROLE_DEAN'], pass: false },
    { test: 'isCashierOnly', given: ['ROLE_CASHIER', 'ROLE_TEACHER'], pass: false },
    { test: 'isCashierOnly', given: ['ROLE_CASHIER', 'ROLE_SECRETARY'], pass: false },
    { test: 'isCashierOnly', given: ['ROLE_CASHIER', 'ROLE_PREFECT'], pass: false },
    { test: 'isCashierOnly', given: ['ROLE_CASHIER', 'ROLE_ADMIN'], pass: false },
    { test: 'isSessionMonitorOnly', given: ['ROLE_SUPERVISOR', 'ROLE_DEAN'], pass: false },
    { test: 'isSessionMonitorOnly', given: ['ROLE_SUPERVISOR', 'ROLE_TEACHER'], pass: false },
    { test: 'isSessionMonitorOnly', given: ['ROLE_PREFECT', 'ROLE_ADMIN'], pass: false },
    { test: 'isSessionMonitorOnly', given: ['ROLE_PREFECT', 'ROLE_CASHIER'], pass: true },
    { test: 'isTeacher', given: [], pass: false },
    { test: 'isDirector', given: [], pass: false },
  ])('$test($given) is $pass', ({ test, given, pass }) => {
    expect(roles[test](given)).toBe(pass);
  });

  it.each([null, undefined])('no roles (%s) pass no test', (value) => {
    for (const test of Object.keys(PASSING) as Test[]) expect(roles[test](value)).toBe(false);
  });
});

describe('landing route', () => {
  it.each([
    { given: ['ROLE_TEACHER'], route: '/enseignant/dashboard' },
    { given: ['ROLE_TEACHER', 'ROLE_DEAN'], route: '/enseignant/dashboard' },
    { given: ['ROLE_TEACHER', 'ROLE_CASHIER'], route: '/enseignant/dashboard' },
    { given: ['ROLE_TEACHER', 'ROLE_DIRECTOR'], route: '/dashboard' },
    { given: ['ROLE_CASHIER'], route: '/caisse/scolarites' },
    { given: ['ROLE_CASHIER', 'ROLE_ACCOUNTANT'], route: '/dashboard' },
    { given: ['ROLE_SUPERVISOR'], route: '/suivi-seances' },
    { given: ['ROLE_PREFECT'], route: '/suivi-seances' },
    { given: ['ROLE_SUPERVISOR', 'ROLE_DEAN'], route: '/dashboard' },
    { given: ['ROLE_SUPERVISOR', 'ROLE_CASHIER'], route: '/suivi-seances' },
    { given: ['ROLE_DIRECTOR'], route: '/dashboard' },
    { given: ['ROLE_ACCOUNTANT'], route: '/dashboard' },
    { given: ['ROLE_SECRETARY'], route: '/dashboard' },
    { given: ['ROLE_ADMIN'], route: '/dashboard' },
    { given: [], route: '/dashboard' },
  ])('$given lands on $route', ({ given, route }) => {
    expect(roles.landingRoute(given)).toBe(route);
  });
});

describe('role labels', () => {
  it.each([
    ['ROLE_DIRECTOR', 'Directeur'],
    ['ROLE_DEAN', 'Censeur'],
    ['ROLE_ACCOUNTANT', 'Comptable'],
    ['ROLE_SECRETARY', 'Secrétaire'],
    ['ROLE_SUPERVISOR', 'Surveillant'],
    ['ROLE_CASHIER', 'Caissier'],
    ['ROLE_TEACHER', 'Enseignant'],
    ['ROLE_UNKNOWN', 'ROLE_UNKNOWN'],
  ])('%s is "%s"', (role, label) => {
    expect(roles.roleLabel(role)).toBe(label);
  });

  it('names every role', () => {
    for (const role of ALL) expect(roles.ROLE_LABELS[role]).toBeTruthy();
  });
});
