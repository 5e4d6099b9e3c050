// Grading, assessments and grades, report cards, exercises and punishments.
// The family's routes and menu entries; the core composes them into the route table and menus.
import type { ScreenFamily } from '@/core/navigation/families';
import { isPedagogyManager } from '@/core/roles';

export const assessmentFamily: ScreenFamily = {
  name: 'assessment',
  routes: {
    management: [
      { path: 'notation', load: () => import('./GradingPolicyPage'), allow: isPedagogyManager },
      { path: 'bulletins', load: () => import('./ReportCardsPage'), allow: isPedagogyManager },
    ],
    teacher: [
      { path: 'evaluations', load: () => import('./TeacherAssessmentsPage'), offline: true },
      { path: 'evaluations/moyennes', load: () => import('./AveragesPage'), offline: true },
      { path: 'evaluations/:assessmentId/notes', load: () => import('./GradeEntryPage'), offline: true },
      { path: 'exercices', load: () => import('./TeacherExercisesPage'), offline: true },
      { path: 'exercices/:exerciseId/suivi', load: () => import('./ExerciseCompletionsPage'), offline: true },
      { path: 'punitions', load: () => import('./TeacherPunishmentsPage'), offline: true },
    ],
  },
  menu: {
    management: [
      { group: 'pedagogy', order: 40, label: 'Notation', path: '/notation', visibleTo: isPedagogyManager },
      { group: 'pedagogy', order: 50, label: 'Bulletins', path: '/bulletins', visibleTo: isPedagogyManager },
    ],
    teacher: [
      { group: 'assessment', order: 10, label: 'Évaluations', path: '/enseignant/evaluations' },
      { group: 'assessment', order: 20, label: 'Exercices', path: '/enseignant/exercices' },
      { group: 'assessment', order: 30, label: 'Punitions', path: '/enseignant/punitions' },
      { group: 'summer', order: 30, label: 'Évaluations', path: '/enseignant/vacances/evaluations' },
      { group: 'summer', order: 40, label: 'Exercices', path: '/enseignant/vacances/exercices' },
    ],
  },
};
