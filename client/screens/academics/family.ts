// Classes, programmes and timetables.
// The family's routes and menu entries; the core composes them into the route table and menus.
import type { ScreenFamily } from '@/core/navigation/families';

export const academicsFamily: ScreenFamily = {
  name: 'academics',
  routes: {
    management: [
      { path: 'classes', load: () => import('./ClassroomsPage') },
      { path: 'programmes', load: () => import('./ProgramsPage') },
      { path: 'emplois-du-temps', load: () => import('./TimetablesPage') },
    ],
    teacher: [{ path: 'emploi-du-temps', load: () => import('./TeacherTimetablePage'), offline: true }],
  },
  menu: {
    management: [
      { group: 'pedagogy', order: 10, label: 'Classes', path: '/classes' },
      { group: 'pedagogy', order: 20, label: 'Programmes', path: '/programmes' },
      { group: 'pedagogy', order: 30, label: 'Emplois du temps', path: '/emplois-du-temps' },
    ],
    teacher: [
      { group: 'pedagogy', order: 10, label: 'Emploi du temps', path: '/enseignant/emploi-du-temps' },
      { group: 'summer', order: 10, label: 'Emploi du temps', path: '/enseignant/vacances/emploi-du-temps' },
    ],
  },
};
