// Class sessions: check-in, monitoring, extra sessions and cancellations, presence control, the teacher area pages.
// The family's routes and menu entries; the core composes them into the route table and menus.
import type { ScreenFamily } from '@/core/navigation/families';
import { isDirector, isSessionFollower } from '@/core/roles';

export const sessionsFamily: ScreenFamily = {
  name: 'sessions',
  routes: {
    management: [{ path: 'suivi-seances', load: () => import('./SessionMonitoringPage') }],
    teacher: [
      { path: 'dashboard', load: () => import('./TeacherDashboardPage'), offline: true },
      { path: 'classes', load: () => import('./TeacherClassesPage'), offline: true },
      { path: 'cours', load: () => import('./TeacherCoursesPage'), offline: true },
      { path: 'seance', load: () => import('./ClassSessionPage'), offline: true },
      { path: 'historique-seances', load: () => import('./TeacherSessionHistoryPage'), offline: true },
    ],
  },
  menu: {
    management: [
      { group: 'pedagogy', order: 60, label: 'Séances suppl.', path: '/seances-supplementaires', visibleTo: isSessionFollower },
      { group: 'pedagogy', order: 70, label: 'Annulations séances', path: '/annulations-seances', visibleTo: isSessionFollower },
      { group: 'pedagogy', order: 80, label: 'Suivi des séances', path: '/suivi-seances', visibleTo: isSessionFollower },
      { group: 'settings', order: 20, label: 'Contrôle de présence', path: '/controle-presence', visibleTo: isDirector },
    ],
    teacher: [
      { group: 'dashboard', order: 10, label: 'Accueil', path: '/enseignant/dashboard' },
      { group: 'pedagogy', order: 20, label: 'Mes classes', path: '/enseignant/classes' },
      { group: 'pedagogy', order: 30, label: 'Mes cours', path: '/enseignant/cours' },
      { group: 'pedagogy', order: 40, label: 'Historique séances', path: '/enseignant/historique-seances' },
      { group: 'pedagogy', order: 50, label: 'Séances suppl.', path: '/enseignant/seances-supplementaires' },
      { group: 'pedagogy', order: 60, label: 'Annuler une séance', path: '/enseignant/annuler-seance' },
      { group: 'summer', order: 20, label: 'Historique séances', path: '/enseignant/vacances/sessions' },
    ],
  },
};
