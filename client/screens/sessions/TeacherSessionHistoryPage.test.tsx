import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { configure, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { QueryClientProvider } from '@tanstack/react-query';
import { MemoryRouter } from 'react-router';
import { installFetch, json, setNetwork, type FakeRequest } from '@/test/fakes';
import { setUpScreenTests } from '@/test/screen-setup';
import { queryClient } from '@/core/query-cache';
import { useTeacherSchoolStore } from '@/core/navigation/teacher-school.store';
import type { CompletedSession } from '@/services/session-monitoring.service';
import { teacherAreaKeys } from '@/services/teacher-area-keys';
import { MEMBERSHIP, TEACHER_SCHOOL, teacherDashboard } from '@/test/teacher-fixtures';
import TeacherSessionHistoryPage from './TeacherSessionHistoryPage';

vi.mock('sonner', () => import('@/test/toasts'));
configure({ asyncUtilTimeout: 5000 });
vi.setConfig({ testTimeout: 20000 });

setUpScreenTests();

beforeEach(() => {
  useTeacherSchoolStore.getState().selectSchool(TEACHER_SCHOOL);
  queryClient.clear();
  queryClient.setQueryDefaults(['teacher-dashboard'], { retry: false, staleTime: 0 });
  queryClient.setQueryDefaults(['completed-sessions'], { retry: false });
  // Thursday 2 April 2026: its week runs from 30 March to 5 April.
  vi.useFakeTimers({ toFake: ['Date'] });
  vi.setSystemTime(new Date(2026, 3, 2, 10, 0));
});
afterEach(() => vi.useRealTimers());

const session = (over: Partial<CompletedSession>): CompletedSession => ({
  id: 'x',
  sessionDate: '2026-03-30',
  scheduledStartTime: '08:00:00',
  scheduledEndTime: '10:00:00',
  course: { name: 'Mathématiques' },
  classroom: { fullName: 'Sixième A' },
  attendance: { present: 20, late: 2, absent: 3, total: 25 },
  lessonContent: 'Les fractions',
  ...over,
});

const WEEK = {
  items: [
    session({ id: 'a', sessionDate: '2026-03-30' }),
    session({ id: 'b', sessionDate: '2026-04-01', scheduledStartTime: '10:00:00', scheduledEndTime: '12:00:00', course: { name: 'SVT' } }),
    session({
      id: 'c',
      sessionDate: '2026-04-01',
      attendance: { present: 1, late: 0, absent: 0, total: 1 },
      lessonContent: null,
    }),
  ],
  statistics: { sessionCount: 3, totalHours: 6, totalPresent: 41, totalLate: 4, totalAbsent: 6 },
};

const periods = (calls: FakeRequest[]) =>
  calls
    .filter((c) => c.path === '/api/sessions/completed')
    .map((c) => Object.fromEntries(new URL(c.url, 'http://x').searchParams));

function renderPage() {
  return render(
    <QueryClientProvider client={queryClient}>
      <MemoryRouter>
        <TeacherSessionHistoryPage />
      </MemoryRouter>
    </QueryClientProvider>,
  );
}

const label = () => screen.getByTestId('period-label');

describe('teacher session history', () => {
  it('shows the week with its figures, grouped by date newest first, and unfolds a session', async () => {
    const fetch = installFetch({
      'GET /api/dashboard/teacher': () => json(200, teacherDashboard()),
      'GET /api/sessions/completed': () => json(200, WEEK),
    });
    renderPage();
    const groups = await screen.findAllByRole('region');
    expect(label()).toHaveTextContent('30 Mars - 5 Avril');
    expect(groups.map((g) => g.getAttribute('aria-label'))).toEqual(['Mer 1 avr', 'Lun 30 mar']);
    expect(within(groups[0]).getAllByRole('button').map((b) => b.textContent)).toEqual([
      '10:00 - 12:00SVTSixième A22/25',
      '08:00 - 10:00MathématiquesSixième A1/1',
    ]);
    for (const [name, value] of [
      ['Séances', '3'],
      ['Heures', '6'],
      ['Présences', '45'],
      ['Absences', '6'],
    ])
      expect(screen.getByText(name).nextElementSibling).toHaveTextContent(value);

    const [svt, single] = within(groups[0]).getAllByRole('button');
    await userEvent.click(svt);
    expect(svt).toHaveAttribute('aria-expanded', 'true');
    const svtCard = svt.parentElement!;
    expect(svtCard).toHaveTextContent('20 présents2 retards3 absentsNotions abordéesLes fractions');
    await userEvent.click(single);
    expect(single.parentElement).toHaveTextContent(/1 présent$/);
    expect(periods(fetch.calls)).toEqual([{ membershipId: MEMBERSHIP, from: '2026-03-30', to: '2026-04-05' }]);
  });

  it('moves by week and month, and a mode change goes back to the current period', async () => {
    const fetch = installFetch({
      'GET /api/dashboard/teacher': () => json(200, teacherDashboard()),
      'GET /api/sessions/completed': () => json(200, { items: [], statistics: null }),
    });
    renderPage();
    expect(await screen.findByText('Aucune séance pour cette période.')).toBeInTheDocument();
    await userEvent.click(screen.getByRole('button', { name: 'Période précédente' }));
    expect(label()).toHaveTextContent('23 - 29 Mars');
    await userEvent.click(screen.getByRole('button', { name: 'Mois' }));
    expect(label()).toHaveTextContent('Avril 2026');
    await userEvent.click(screen.getByRole('button', { name: 'Période précédente' }));
    expect(label()).toHaveTextContent('Mars 2026');
    await userEvent.click(screen.getByRole('button', { name: 'Semaine' }));
    expect(label()).toHaveTextContent('30 Mars - 5 Avril');
    expect(screen.queryByText('Séances')).toBeNull();
    await waitFor(() =>
      expect(periods(fetch.calls).map((p) => [p.from, p.to])).toEqual([
        ['2026-03-30', '2026-04-05'],
        ['2026-03-23', '2026-03-29'],
        ['2026-04-01', '2026-04-30'],
        ['2026-03-01', '2026-03-31'],
      ]),
    );
  });

  it('offline, shows the cached week under the notice, and the error only without a copy', async () => {
    installFetch();
    setNetwork(false);
    queryClient.setQueryData(teacherAreaKeys.dashboard(TEACHER_SCHOOL), teacherDashboard());
    queryClient.setQueryData(teacherAreaKeys.completedSessions(MEMBERSHIP, '2026-03-30', '2026-04-05'), WEEK);
    renderPage();
    expect(await screen.findByText(/Données enregistrées lors de la dernière connexion/)).toBeInTheDocument();
    expect(screen.getAllByRole('region')).toHaveLength(2);
    expect(screen.queryByRole('alert')).toBeNull();

    await userEvent.click(screen.getByRole('button', { name: 'Période suivante' }));
    expect(await screen.findByText("Impossible de charger l'historique.")).toBeInTheDocument();
  });
});
