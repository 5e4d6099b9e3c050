// The director dashboard and the notifications.
// The family's routes and menu entries; the core composes them into the route table and menus.
import type { ScreenFamily } from '@/core/navigation/families';

// The notifications open from every area's top bar, offline too.
const notifications = { path: 'notifications', load: () => import('./NotificationsPage'), offline: true };

export const dashboardFamily: ScreenFamily = {
  name: 'dashboard',
  routes: {
    management: [{ path: 'dashboard', load: () => import('./DashboardPage'), offline: true }, notifications],
    cashier: [notifications],
    teacher: [notifications],
  },
  menu: {
    management: [{ group: 'management', order: 10, label: 'Tableau de bord', path: '/dashboard' }],
  },
};
