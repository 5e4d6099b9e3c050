// Teachers, assignments, contracts, the school team and profiles, applications.
// The family's routes and menu entries; the core composes them into the route table and menus.
import type { ScreenFamily } from '@/core/navigation/families';
import { isDirector, isPedagogyManager } from '@/core/roles';

export const staffFamily: ScreenFamily = {
  name: 'staff',
  routes: {
    management: [
      { path: 'enseignants', load: () => import('./TeachersPage') },
      { path: 'enseignants/affectations', load: () => import('./TeacherAssignmentsPage'), allow: isPedagogyManager },
    ],
  },
  menu: {
    management: [
      { group: 'teams', order: 10, label: 'Personnel', path: '/equipes/personnel', visibleTo: isDirector },
      { group: 'teachers', order: 10, label: 'Tous les enseignants', path: '/enseignants' },
      { group: 'teachers', order: 30, label: 'Candidatures', path: '/recrutement/candidatures', visibleTo: isPedagogyManager },
      { group: 'teachers', order: 40, label: 'Affectations', path: '/enseignants/affectations', visibleTo: isPedagogyManager },
      { group: 'teachers', order: 50, label: 'Contrats', path: '/enseignants/contrats', visibleTo: isDirector },
      { group: 'account', order: 10, label: 'Mon profil', path: '/profil' },
    ],
    teacher: [{ group: 'account', order: 10, label: 'Mon profil', path: '/enseignant/profil' }],
    cashier: [{ group: 'main', order: 20, label: 'Mon profil', path: '/caisse/profil', icon: 'account' }],
  },
};
