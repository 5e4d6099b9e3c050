// Students, registrations, school fees and payments, pre-registrations, parents and the bulk imports.
// The family's routes and menu entries; the core composes them into the route table and menus.
import type { ScreenFamily } from '@/core/navigation/families';
import { canSeeRegistrations, isDirector, isFinanceManager, isSchoolStaff, isStudentOffice } from '@/core/roles';

export const enrolmentFamily: ScreenFamily = {
  name: 'enrolment',
  routes: {
    management: [
      { path: 'inscriptions', load: () => import('./RegistrationsPage'), allow: canSeeRegistrations },
      { path: 'eleves', load: () => import('./StudentsPage'), allow: isSchoolStaff },
    ],
  },
  menu: {
    management: [
      { group: 'students', order: 10, label: 'Liste des élèves', path: '/eleves', visibleTo: isSchoolStaff },
      { group: 'students', order: 20, label: 'Inscriptions', path: '/inscriptions', visibleTo: canSeeRegistrations },
      { group: 'students', order: 30, label: 'Import élèves (CSV)', path: '/import-eleves', visibleTo: isStudentOffice },
      { group: 'students', order: 50, label: 'Préinscriptions', path: '/preinscriptions', visibleTo: isStudentOffice },
      { group: 'accounting', order: 20, label: 'Import frais (CSV)', path: '/import-frais', visibleTo: isFinanceManager },
      { group: 'teachers', order: 20, label: 'Import enseignants (CSV)', path: '/import-enseignants', visibleTo: isDirector },
    ],
  },
};
