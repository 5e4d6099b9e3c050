import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { configure, render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { QueryClientProvider } from '@tanstack/react-query';
import { MemoryRouter } from 'react-router';
import { installFetch, json, setNetwork } from '@/test/fakes';
import { setUpScreenTests } from '@/test/screen-setup';
import { queryClient } from '@/core/query-cache';
import { useTeacherSchoolStore } from '@/core/navigation/teacher-school.store';
import { teacherAreaKeys } from '@/services/teacher-area-keys';
import { TEACHER_SCHOOL, teacherDashboard } from '@/test/teacher-fixtures';
import TeacherTimetablePage from './TeacherTimetablePage';

vi.mock('sonner', () => import('@/test/toasts'));
configure({ asyncUtilTimeout: 5000 });
vi.setConfig({ testTimeout: 20000 });

setUpScreenTests();

beforeEach(() => {
  useTeacherSchoolStore.getState().selectSchool(TEACHER_SCHOOL);
  queryClient.clear();
  queryClient.setQueryDefaults(['teacher-dashboard'], { retry: false, staleTime: 0 });
});
afterEach(() => vi.useRealTimers());

/** The device's clock at the given local instant (timers stay real). */
const clockAt = (at: Date) => {
  vi.useFakeTimers({ toFake: ['Date'] });
  vi.setSystemTime(at);
};

function renderPage() {
  return render(
    <QueryClientProvider client={queryClient}>
      <MemoryRouter>
        <TeacherTimetablePage />
      </MemoryRouter>
    </QueryClientProvider>,
  );
}

const cards = () => within(screen.getByRole('tabpanel')).queryAllByRole('listitem');

describe('teacher timetable', () => {
  it("opens on today's tab with the slot states, buttons and this week's extra session", async () => {
    clockAt(new Date(2026, 11, 16, 9, 30));
    installFetch({ 'GET /api/dashboard/teacher': () => json(200, teacherDashboard()) });
    renderPage();
    const today = await screen.findByRole('tab', { name: /Mercredi/ });
    expect(today).toHaveAttribute('aria-selected', 'true');
    // Three slots and the approved extra session of this week.
    expect(within(today).getByText('4')).toBeInTheDocument();
    expect(within(screen.getByRole('tab', { name: /Jeudi/ })).getByText('1')).toBeInTheDocument();
    expect(screen.getAllByRole('tab').map((tab) => tab.textContent?.replace(/\d+$/, ''))).toEqual([
      'Lundi',
      'Mardi',
      'Mercredi',
      'Jeudi',
      'Vendredi',
      'Samedi',
    ]);

    const [past, ongoing, upcoming, extra] = cards();
    expect(past).toHaveTextContent('08:00 - 09:00');
    expect(within(past).queryByRole('link')).toBeNull();
    expect(ongoing).toHaveTextContent('En cours');
    expect(within(ongoing).getByRole('link', { name: 'Gérer' })).toBeInTheDocument();
    expect(upcoming).toHaveTextContent('11:00 - 12:30SVTCinquième B');
    const start = within(upcoming).getByRole('link', { name: 'Démarrer' });
    const url = new URL(start.getAttribute('href')!, 'http://x');
    expect(url.pathname).toBe('/enseignant/seance');
    expect(Object.fromEntries(url.searchParams)).toEqual({
      timetableId: 'w3',
      classroomId: 'c2',
      courseId: 'k2',
      date: '2026-12-16',
      courseName: 'SVT',
      classroomName: 'Cinquième B',
      startTime: '11:00:00',
      endTime: '12:30:00',
    });
    expect(extra).toHaveTextContent('15:00 - 16:00MathématiquesSixième ARattrapage');
    expect(within(extra).queryByRole('link')).toBeNull();
    expect(cards()).toHaveLength(4);

    await userEvent.click(screen.getByRole('tab', { name: /Jeudi/ }));
    expect(cards()).toHaveLength(1);
    expect(within(cards()[0]).queryByRole('link')).toBeNull();
    await userEvent.click(screen.getByRole('tab', { name: /Samedi/ }));
    expect(screen.getByText('Aucun cours prévu le samedi.')).toBeInTheDocument();
  });

  it('on Sunday opens Monday and offers no button', async () => {
    clockAt(new Date(2026, 11, 20, 10, 0));
    installFetch({ 'GET /api/dashboard/teacher': () => json(200, teacherDashboard()) });
    renderPage();
    expect(await screen.findByRole('tab', { name: /Lundi/ })).toHaveAttribute('aria-selected', 'true');
    await userEvent.click(screen.getByRole('tab', { name: /Mercredi/ }));
    expect(cards()).toHaveLength(4);
    expect(screen.queryAllByRole('link')).toEqual([]);
  });

  it('keeps the cached week when the refresh fails, and shows the error only without data', async () => {
    clockAt(new Date(2026, 11, 16, 9, 30));
    installFetch({ 'GET /api/dashboard/teacher': () => json(500, { message: 'Erreur' }) });
    queryClient.setQueryData(teacherAreaKeys.dashboard(TEACHER_SCHOOL), teacherDashboard());
    const view = renderPage();
    expect(await screen.findByRole('tab', { name: /Mercredi/ })).toBeInTheDocument();
    expect(screen.queryByRole('alert')).toBeNull();
    view.unmount();

    queryClient.clear();
    renderPage();
    expect(await screen.findByRole('alert')).toHaveTextContent("Impossible de charger l'emploi du temps.");
  });

  it('shows the offline notice first when offline', async () => {
    clockAt(new Date(2026, 11, 16, 9, 30));
    installFetch();
    setNetwork(false);
    queryClient.setQueryData(teacherAreaKeys.dashboard(TEACHER_SCHOOL), teacherDashboard());
    renderPage();
    expect(await screen.findByText(/Données enregistrées lors de la dernière connexion/)).toBeInTheDocument();
    expect(screen.getByRole('tab', { name: /Mercredi/ })).toBeInTheDocument();
  });
});
