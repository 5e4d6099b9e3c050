import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { configure, render, screen, within } from '@testing-library/react';
import { QueryClientProvider } from '@tanstack/react-query';
import { MemoryRouter } from 'react-router';
import type { ComponentType } from 'react';
import { installFetch, json, setNetwork, type Handler } from '@/test/fakes';
import { setUpScreenTests } from '@/test/screen-setup';
import { queryClient } from '@/core/query-cache';
import { useTeacherSchoolStore } from '@/core/navigation/teacher-school.store';
import { teacherAreaKeys } from '@/services/teacher-area-keys';
import { resetPreparations } from './offline-preparation';
import { MEMBERSHIP, TEACHER_SCHOOL, teacherDashboard, week } from '@/test/teacher-fixtures';
import TeacherClassesPage from './TeacherClassesPage';
import TeacherCoursesPage from './TeacherCoursesPage';
import TeacherDashboardPage from './TeacherDashboardPage';

vi.mock('sonner', () => import('@/test/toasts'));
configure({ asyncUtilTimeout: 5000 });
vi.setConfig({ testTimeout: 20000 });

setUpScreenTests();

beforeEach(() => {
  resetPreparations();
  useTeacherSchoolStore.getState().selectSchool(TEACHER_SCHOOL);
  queryClient.clear();
  queryClient.setQueryDefaults(['teacher-dashboard'], { retry: false, staleTime: 0 });
  // The browser is idle at once.
  vi.stubGlobal('requestIdleCallback', (task: () => void) => window.setTimeout(task, 0));
  vi.stubGlobal('cancelIdleCallback', (handle: number) => window.clearTimeout(handle));
  vi.useFakeTimers({ toFake: ['Date'] });
  vi.setSystemTime(new Date(2026, 11, 16, 9, 30));
});
afterEach(() => vi.useRealTimers());

function renderPage(Page: ComponentType) {
  return render(
    <QueryClientProvider client={queryClient}>
      <MemoryRouter>
        <Page />
      </MemoryRouter>
    </QueryClientProvider>,
  );
}

const dashboardRoute = (handler: Handler = () => json(200, teacherDashboard())) => ({ 'GET /api/dashboard/teacher': handler });

describe('teacher dashboard', () => {
  it('greets the teacher, shows the figures, links and today, and prepares the offline mode', async () => {
    const fetch = installFetch({
      ...dashboardRoute(),
      'GET /api/classrooms/c1/grading-policy': () => json(200, { periods: [{ id: 'p1', name: 'T1' }], currentPeriodId: null }),
    });
    renderPage(TeacherDashboardPage);
    expect(await screen.findByRole('heading', { name: 'Bonjour, Ama ADJO' })).toBeInTheDocument();
    expect(screen.getByText('Censeur')).toBeInTheDocument();
    expect(screen.getByText('Année 2026-2027')).toBeInTheDocument();
    expect(screen.getByText('Heures / semaine').parentElement).toHaveTextContent('5,5');

    const links = within(screen.getByRole('navigation', { name: 'Accès rapides' })).getAllByRole('link');
    expect(links.map((link) => [link.textContent, link.getAttribute('href')])).toEqual([
      ['Emploi du temps', '/enseignant/emploi-du-temps'],
      ['Mes classes', '/enseignant/classes'],
      ['Mes cours', '/enseignant/cours'],
      ['Historique séances', '/enseignant/historique-seances'],
      ['Séances suppl.', '/enseignant/seances-supplementaires'],
      ['Évaluations', '/enseignant/evaluations'],
    ]);

    expect(screen.getByRole('heading', { name: 'Emploi du temps - Mercredi' })).toBeInTheDocument();
    const today = within(screen.getByRole('list', { name: 'Cours du jour' })).getAllByRole('listitem');
    expect(today.map((item) => item.textContent)).toEqual([
      '08:00 - 09:00MathématiquesSixième ATerminé',
      '09:00 - 10:00MathématiquesSixième AEn cours',
      '11:00 - 12:30SVTCinquième BA venir',
      '15:00 - 16:00MathématiquesSixième A - RattrapageRattrapage',
    ]);

    expect(await screen.findByText('Prêt pour le hors-ligne')).toBeInTheDocument();
    // The pupils of each class are cached for the other teacher pages; the 404 reads are left out.
    expect(fetch.callsTo('GET /api/classrooms/c1/students')).toHaveLength(1);
    expect(fetch.callsTo('GET /api/courses/k1/classrooms/c1/assessments')).toHaveLength(1);
    expect(fetch.callsTo('GET /api/courses/k1/classrooms/c2/assessments')).toHaveLength(0);
    expect(queryClient.getQueryData(teacherAreaKeys.gradingPolicy('c1'))).toMatchObject({ periods: [{ id: 'p1' }] });
    expect(fetch.callsTo('GET /api/extra-sessions')[0].url).toContain(`membershipId=${MEMBERSHIP}`);
  });

  it('offline, shows the cached dashboard and the offline state, and prepares nothing', async () => {
    const fetch = installFetch(dashboardRoute());
    queryClient.setQueryData(teacherAreaKeys.dashboard(TEACHER_SCHOOL), teacherDashboard());
    setNetwork(false);
    renderPage(TeacherDashboardPage);
    expect(await screen.findByText('Hors-ligne — données de la dernière connexion')).toBeInTheDocument();
    expect(fetch.calls.filter((call) => call.path !== '/api/dashboard/teacher')).toEqual([]);
  });

  it.each<[string, Handler, string]>([
    ['a failed read', () => json(500, { message: 'Erreur' }), 'Impossible de charger le tableau de bord. Veuillez réessayer.'],
    ['no access with a reason', () => json(200, { hasAccess: false, message: 'Compte suspendu' }), 'Accès refuséCompte suspendu'],
    ['no access', () => json(200, { hasAccess: false }), "Accès refuséVous n'avez pas accès à ce tableau de bord."],
  ])('shows the alert for %s', async (_case, handler, text) => {
    const fetch = installFetch(dashboardRoute(handler));
    renderPage(TeacherDashboardPage);
    expect(await screen.findByRole('alert')).toHaveTextContent(text);
    await new Promise((resolve) => setTimeout(resolve, 20));
    expect(fetch.calls.filter((call) => call.path !== '/api/dashboard/teacher')).toEqual([]);
  });

  it('says when nothing is planned today', async () => {
    installFetch(dashboardRoute(() => json(200, teacherDashboard({ timetable: [], extraSessions: [], statistics: null }))));
    renderPage(TeacherDashboardPage);
    expect(await screen.findByText("Aucun cours prévu aujourd'hui.")).toBeInTheDocument();
    expect(screen.getByText('Heures / semaine').parentElement).toHaveTextContent('0');
  });
});

describe('classes and courses pages', () => {
  it('lists the classes with their courses, hours and slots', async () => {
    installFetch(dashboardRoute());
    renderPage(TeacherClassesPage);
    const list = await screen.findByRole('list', { name: 'Mes classes' });
    expect(screen.getByText('2 classes')).toBeInTheDocument();
    const [first, second] = within(list).getAllByRole('listitem');
    expect(first).toHaveTextContent('Cinquième B3,5h / semaine');
    expect(first).toHaveTextContent('SVTMathématiques2 créneaux / semaine');
    expect(second).toHaveTextContent('Sixième A2h / semaine');
    expect(within(second).getAllByRole('link').map((link) => [link.textContent, link.getAttribute('href')])).toEqual([
      ['Punitions', '/enseignant/punitions'],
      ['Exercices', '/enseignant/exercices'],
      ['Notes', '/enseignant/evaluations'],
    ]);
  });

  it('lists the courses with their classes, code and hours', async () => {
    installFetch(dashboardRoute());
    renderPage(TeacherCoursesPage);
    const list = await screen.findByRole('list', { name: 'Mes matières' });
    expect(screen.getByText('2 matières')).toBeInTheDocument();
    const [maths, svt] = within(list).getAllByRole('listitem');
    expect(maths).toHaveTextContent('MathématiquesMATH4h6e A, 5e B3 créneaux / semaine');
    expect(svt).toHaveTextContent('SVT1,5h5e B1 créneau / semaine');
    expect(within(svt).getAllByRole('link').map((link) => link.textContent)).toEqual(['Exercices', 'Notes']);
  });

  it.each<[string, ComponentType, string]>([
    ['classes', TeacherClassesPage, 'Aucune classe attribuée'],
    ['courses', TeacherCoursesPage, 'Aucune matière attribuée'],
  ])('says when no %s are assigned', async (_case, Page, text) => {
    installFetch(dashboardRoute(() => json(200, teacherDashboard({ timetable: [] }))));
    renderPage(Page);
    expect(await screen.findByText(text)).toBeInTheDocument();
  });

  it('opens offline from the cached dashboard', async () => {
    installFetch();
    setNetwork(false);
    queryClient.setQueryData(teacherAreaKeys.dashboard(TEACHER_SCHOOL), teacherDashboard({ timetable: week.slice(0, 1) }));
    renderPage(TeacherClassesPage);
    expect(await screen.findByText('1 classe')).toBeInTheDocument();
    expect(screen.getByText(/Données enregistrées lors de la dernière connexion/)).toBeInTheDocument();
  });
});
