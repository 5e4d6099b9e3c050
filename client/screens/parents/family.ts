// The parents of the pupils: the list, their children and new parents.
// The family's routes and menu entries; the core composes them into the route table and menus.
import type { ScreenFamily } from '@/core/navigation/families';
import { isStudentOffice } from '@/core/roles';

export const parentsFamily: ScreenFamily = {
  name: 'parents',
  routes: {
    management: [{ path: 'parents', load: () => import('./ParentsPage'), allow: isStudentOffice }],
  },
  menu: {
    management: [{ group: 'students', order: 60, label: 'Parents', path: '/parents', visibleTo: isStudentOffice }],
  },
};
