// The school's settings.
// The family's routes and menu entries; the core composes them into the route table and menus.
import type { ScreenFamily } from '@/core/navigation/families';
import { isDirector } from '@/core/roles';

export const setupFamily: ScreenFamily = {
  name: 'setup',
  routes: {
    management: [{ path: 'parametres', load: () => import('./SettingsPage'), allow: isDirector }],
  },
  menu: {
    management: [{ group: 'settings', order: 10, label: 'Paramètres', path: '/parametres', visibleTo: isDirector }],
  },
};
