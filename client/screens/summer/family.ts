// Summer courses and their registrations.
// The family's routes and menu entries; the core composes them into the route table and menus.
import type { ScreenFamily } from '@/core/navigation/families';
import { isDirector, isStudentOffice } from '@/core/roles';

export const summerFamily: ScreenFamily = {
  name: 'summer',
  menu: {
    management: [
      { group: 'pedagogy', order: 90, label: 'Cours de vacances', path: '/cours-de-vacances', visibleTo: isDirector },
      {
        group: 'students',
        order: 40,
        label: 'Inscriptions vacances',
        path: '/inscriptions-vacances',
        visibleTo: isStudentOffice,
      },
    ],
  },
};
