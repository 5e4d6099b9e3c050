// Payroll statements and the advanced accounting.
// The family's routes and menu entries; the core composes them into the route table and menus.
import type { ScreenFamily } from '@/core/navigation/families';
import { isFinanceManager } from '@/core/roles';

export const accountingFamily: ScreenFamily = {
  name: 'accounting',
  menu: {
    management: [
      {
        group: 'accounting',
        order: 10,
        label: 'Comptabilité avancée',
        path: '/comptabilite-avancee',
        visibleTo: isFinanceManager,
      },
    ],
    teacher: [{ group: 'finances', order: 10, label: 'Mes salaires', path: '/enseignant/salaires' }],
  },
};
