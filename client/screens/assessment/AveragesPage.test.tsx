import { beforeEach, describe, expect, it, vi } from 'vitest';
import { configure, render, screen, within } from '@testing-library/react';
import { QueryClientProvider } from '@tanstack/react-query';
import { MemoryRouter, Route, Routes } from 'react-router';
import { installFetch, json, setNetwork, type Handler } from '@/test/fakes';
import { setUpScreenTests } from '@/test/screen-setup';
import { queryClient } from '@/core/query-cache';
import { studentAveragesKey, type StudentAverages } from '@/services/averages.service';
import AveragesPage from './AveragesPage';

vi.mock('sonner', () => import('@/test/toasts'));
configure({ asyncUtilTimeout: 5000 });
vi.setConfig({ testTimeout: 20000 });

setUpScreenTests();

beforeEach(() => {
  queryClient.clear();
  queryClient.setQueryDefaults(['student-averages'], { retry: false });
});

const PATH = '/api/courses/k1/classrooms/c1/averages';
const SEARCH = '?courseId=k1&classroomId=c1&periodId=t1';

const averages = (fields: Partial<StudentAverages> = {}): StudentAverages => ({
  policy: { name: 'Collège', passingGrade: 12 },
  statistics: { classAverage: 11.5, highest: 14.25, lowest: 8, gradedStudents: 4, totalStudents: 6 },
  students: [
    { studentId: 'a', firstname: 'Ama', lastname: 'ZINSOU', average: 11.99, gradesCount: 1 },
    { studentId: 'b', firstname: 'Koffi', lastname: 'AGBO', average: null, gradesCount: 0 },
    { studentId: 'c', firstname: 'Rita', lastname: 'HOUNSOU', average: 14.25, gradesCount: 3 },
    { studentId: 'd', firstname: 'Paul', lastname: 'DOSSA', average: 12, gradesCount: 2 },
    { studentId: 'e', firstname: 'Éric', lastname: 'ÉKUÉ', average: null, gradesCount: 0 },
    { studentId: 'f', firstname: 'Lea', lastname: 'BIO', average: 12, gradesCount: 2 },
  ],
  ...fields,
});

function renderPage(search = SEARCH) {
  return render(
    <QueryClientProvider client={queryClient}>
      <MemoryRouter initialEntries={[`/enseignant/evaluations/moyennes${search}`]}>
        <Routes>
          <Route path="/enseignant/evaluations/moyennes" element={<AveragesPage />} />
        </Routes>
      </MemoryRouter>
    </QueryClientProvider>,
  );
}

const lines = () =>
  within(screen.getByRole('list', { name: 'Classement des élèves' }))
    .getAllByRole('listitem')
    .map((item) => item.textContent);
const figure = (label: string) => screen.getByText(label).parentElement!;

describe('averages page', () => {
  it('reads the course, class and period of the address and shows the figures and the ranking', async () => {
    const fetch = installFetch({ [`GET ${PATH}`]: () => json(200, averages()) });
    renderPage();
    expect(await screen.findByText('Collège • Moyenne requise : 12')).toBeInTheDocument();
    expect(fetch.callsTo(`GET ${PATH}`)[0].url).toContain('periodId=t1');
    expect(screen.getByRole('heading', { name: 'Moyennes des élèves' })).toBeInTheDocument();
    expect(screen.getByRole('link', { name: 'Retour aux évaluations' })).toHaveAttribute('href', '/enseignant/evaluations');

    expect(figure('Moyenne')).toHaveTextContent('11.50');
    expect(figure('Plus haute')).toHaveTextContent('14.25');
    expect(figure('Plus basse')).toHaveTextContent('8.00');
    expect(figure('Notés')).toHaveTextContent('4/6');

    // Equal averages keep the service's order; the pupils without average close the list.
    expect(lines()).toEqual([
      '1HOUNSOU Rita3 notes14.25',
      '2DOSSA Paul2 notes12.00',
      '3BIO Lea2 notes12.00',
      '4ZINSOU Ama1 note11.99',
      '—AGBO Koffi0 notes—',
      '—ÉKUÉ Éric0 notes—',
    ]);
    const badge = (text: string) => screen.getAllByText(text)[0];
    expect(badge('12.00')).toHaveClass('text-green-700');
    expect(badge('11.99')).toHaveClass('text-red-700');
  });

  it('without pass mark names only the policy, colours against 10 and writes "—" for missing figures', async () => {
    installFetch({
      [`GET ${PATH}`]: () =>
        json(
          200,
          averages({
            policy: { name: 'Lycée', passingGrade: null },
            statistics: { classAverage: null, highest: null, lowest: null, gradedStudents: 0, totalStudents: 2 },
            students: [
              { studentId: 'a', firstname: 'Ama', lastname: 'ZINSOU', average: 10, gradesCount: 1 },
              { studentId: 'b', firstname: 'Koffi', lastname: 'AGBO', average: 9.99, gradesCount: 1 },
            ],
          }),
        ),
    });
    renderPage();
    expect(await screen.findByText('Lycée')).toBeInTheDocument();
    expect(screen.queryByText(/Moyenne requise/)).toBeNull();
    for (const label of ['Moyenne', 'Plus haute', 'Plus basse']) expect(figure(label)).toHaveTextContent('—');
    expect(figure('Notés')).toHaveTextContent('0/2');
    expect(screen.getByText('10.00')).toHaveClass('text-green-700');
    expect(screen.getByText('9.99')).toHaveClass('text-red-700');
  });

  it.each<[string, string, Handler | null]>([
    ['a failed read', SEARCH, () => json(403, { message: "Vous n'enseignez pas ce cours" })],
    ['an address without its period', '?courseId=k1&classroomId=c1', null],
  ])('shows the red alert for %s', async (_case, search, handler) => {
    const fetch = installFetch(handler ? { [`GET ${PATH}`]: handler } : {});
    renderPage(search);
    expect(await screen.findByRole('alert')).toHaveTextContent('ErreurImpossible de charger les moyennes.');
    if (!handler) expect(fetch.calls).toEqual([]);
  });

  it('offline, shows the averages kept from the last connection', async () => {
    installFetch({ [`GET ${PATH}`]: () => json(200, averages()) });
    queryClient.setQueryData(studentAveragesKey('k1', 'c1', 't1'), averages());
    setNetwork(false);
    renderPage();
    expect(await screen.findByText(/Données enregistrées lors de la dernière connexion/)).toBeInTheDocument();
    expect(screen.getByText('Collège • Moyenne requise : 12')).toBeInTheDocument();
    expect(lines()).toHaveLength(6);
    expect(screen.queryByRole('alert')).toBeNull();
  });
});
