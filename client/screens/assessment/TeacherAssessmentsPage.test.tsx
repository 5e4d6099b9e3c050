import { beforeEach, describe, expect, it, vi } from 'vitest';
import { configure, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { QueryClientProvider } from '@tanstack/react-query';
import { MemoryRouter, Route, Routes, useLocation } from 'react-router';
import { installFetch, json, setNetwork, type Handler } from '@/test/fakes';
import { recordedToasts } from '@/test/toasts';
import { setUpScreenTests } from '@/test/screen-setup';
import { queueStore } from '@/core/offline-queue';
import { queryClient } from '@/core/query-cache';
import { isTempId } from '@/core/temp-ids';
import { useTeacherSchoolStore } from '@/core/navigation/teacher-school.store';
import { MEMBERSHIP, TEACHER_SCHOOL, teacherDashboard } from '@/test/teacher-fixtures';
import type { Assessment } from '@/services/assessments.service';
import TeacherAssessmentsPage, { NO_POLICY_TEXT } from './TeacherAssessmentsPage';

vi.mock('sonner', () => import('@/test/toasts'));
configure({ asyncUtilTimeout: 8000 });
vi.setConfig({ testTimeout: 30000 });

setUpScreenTests();
beforeEach(() => {
  queryClient.clear();
  useTeacherSchoolStore.getState().selectSchool(TEACHER_SCHOOL);
});

const categories = [
  { id: 'cat-i', name: 'Interrogation', slug: 'interro', defaultMaxGrade: 10, defaultCoefficient: 1 },
  { id: 'cat-d', name: 'Devoir', slug: 'devoir', defaultMaxGrade: 20, defaultCoefficient: 2 },
];
const policy = {
  policy: { id: 'pol', name: 'Collège', scale: 'numerical_20', passingGrade: 10, categories },
  periods: [
    { id: 'p1', name: 'Trimestre 1' },
    { id: 'p2', name: 'Trimestre 2' },
  ],
  currentPeriodId: 'p2',
};
const assessment = (
  id: string,
  title: string,
  category: (typeof categories)[number],
  fields: Partial<Assessment> = {},
): Assessment => ({
  id,
  title,
  date: '2026-12-10',
  maxGrade: 20,
  coefficient: 1,
  description: null,
  category: { id: category.id, name: category.name, slug: category.slug },
  gradesCount: 0,
  ...fields,
});

function Where() {
  const location = useLocation();
  return <output aria-label="Adresse">{location.pathname + location.search}</output>;
}

function renderPage() {
  return render(
    <QueryClientProvider client={queryClient}>
      <MemoryRouter initialEntries={['/enseignant/evaluations']}>
        <Routes>
          <Route path="/enseignant/evaluations" element={<TeacherAssessmentsPage />} />
          <Route path="*" element={<Where />} />
        </Routes>
      </MemoryRouter>
    </QueryClientProvider>,
  );
}

async function choose(label: string, option: string) {
  await userEvent.click(await screen.findByRole('combobox', { name: label }));
  await userEvent.click(await screen.findByRole('option', { name: option }));
}

const routes = (list: Handler, extra: Record<string, Handler> = {}) => ({
  'GET /api/dashboard/teacher': () => json(200, teacherDashboard()),
  'GET /api/classrooms/c1/grading-policy': () => json(200, policy),
  'GET /api/courses/k1/classrooms/c1/assessments': list,
  ...extra,
});

describe('assessments page', () => {
  it('lists the assessments of the current period by category, switches period and opens grade entry', async () => {
    const fetch = installFetch(
      routes((req) =>
        json(200, {
          items: req.url.includes('periodId=p2')
            ? [
                assessment('a1', 'Interro 1', categories[0], { gradesCount: 1, maxGrade: 10 }),
                assessment('a2', 'Devoir 1', categories[1], { coefficient: 2, gradesCount: 30 }),
                assessment('a3', 'Interro 2', categories[0]),
              ]
            : [],
        }),
      ),
    );
    renderPage();
    await choose('Classe', 'Sixième A');
    await choose('Cours', 'Mathématiques');

    const groups = await screen.findAllByRole('heading', { level: 2 });
    expect(groups.map((heading) => heading.textContent)).toEqual(['INTERROGATION', 'DEVOIR']);
    const interro = screen.getByText('Interro 1').closest('li')!;
    expect(interro).toHaveTextContent('10/12/2026 • /10');
    expect(interro).not.toHaveTextContent('Coeff.');
    expect(within(interro).getByText('1 note')).toBeInTheDocument();
    const devoir = screen.getByText('Devoir 1').closest('li')!;
    expect(devoir).toHaveTextContent('10/12/2026 • /20 • Coeff. 2');
    expect(within(devoir).getByText('30 notes')).toBeInTheDocument();
    expect(within(screen.getByText('Interro 2').closest('li')!).getByText('0 notes')).toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Trimestre 2' })).toHaveAttribute('aria-pressed', 'true');
    expect(screen.getByRole('link', { name: 'Moyennes' })).toHaveAttribute(
      'href',
      '/enseignant/evaluations/moyennes?courseId=k1&classroomId=c1&periodId=p2',
    );

    await userEvent.click(screen.getByRole('button', { name: 'Trimestre 1' }));
    expect(await screen.findByText('Aucune évaluation pour cette période.')).toBeInTheDocument();
    expect(fetch.callsTo('GET /api/courses/k1/classrooms/c1/assessments').map((call) => call.url.split('?')[1])).toEqual([
      'periodId=p2',
      'periodId=p1',
    ]);

    await userEvent.click(screen.getByRole('button', { name: 'Trimestre 2' }));
    await userEvent.click(
      within(await screen.findByText('Interro 1').then((el) => el.closest('li')!)).getByRole('button', { name: 'Saisir notes' }),
    );
    expect(screen.getByRole('status', { name: 'Adresse' })).toHaveTextContent(
      '/enseignant/evaluations/a1/notes?title=Interro+1&maxGrade=10&classroomId=c1&date=2026-12-10',
    );
  });

  it('without a policy for the class, shows the alert and no button', async () => {
    installFetch({
      ...routes(() => json(200, { items: [] })),
      'GET /api/classrooms/c1/grading-policy': () => json(200, { policy: null, periods: policy.periods, currentPeriodId: 'p1' }),
    });
    renderPage();
    await choose('Classe', 'Sixième A');
    await choose('Cours', 'Mathématiques');
    expect(await screen.findByText(NO_POLICY_TEXT)).toBeInTheDocument();
    expect(screen.queryByRole('button', { name: 'Nouvelle évaluation' })).toBeNull();
  });

  it('creates online with the category defaults and the membership id', async () => {
    const fetch = installFetch(
      routes(() => json(200, { items: [] }), { 'POST /api/assessments': () => json(201, { id: 'a9' }) }),
    );
    renderPage();
    await choose('Classe', 'Sixième A');
    await choose('Cours', 'Mathématiques');
    await userEvent.click(await screen.findByRole('button', { name: 'Nouvelle évaluation' }));
    const dialog = await screen.findByRole('dialog', { name: 'Nouvelle évaluation' });
    expect(within(dialog).getByLabelText('Note max')).toHaveValue(10);
    await choose('Catégorie', 'Devoir');
    expect(within(dialog).getByLabelText('Note max')).toHaveValue(20);
    expect(within(dialog).getByLabelText('Coefficient')).toHaveValue(2);

    await userEvent.click(within(dialog).getByRole('button', { name: 'Créer' }));
    expect(recordedToasts.map((t) => t.text)).toContain('Le titre est requis');
    expect(fetch.callsTo('POST /api/assessments')).toHaveLength(0);

    fireEvent.change(within(dialog).getByLabelText('Titre'), { target: { value: '  Devoir surveillé  ' } });
    fireEvent.change(within(dialog).getByLabelText('Date'), { target: { value: '2026-12-14' } });
    fireEvent.change(within(dialog).getByLabelText('Coefficient'), { target: { value: '1.5' } });
    await userEvent.click(within(dialog).getByRole('button', { name: 'Créer' }));
    await waitFor(() => expect(recordedToasts.map((t) => t.text)).toContain('Évaluation créée'));
    expect(fetch.callsTo('POST /api/assessments')[0].body).toEqual({
      courseId: 'k1',
      classroomId: 'c1',
      periodId: 'p2',
      membershipId: MEMBERSHIP,
      title: 'Devoir surveillé',
      date: '2026-12-14',
      maxGrade: 20,
      coefficient: 1.5,
      categoryId: 'cat-d',
    });
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
  });

  it('offline, creates a pending assessment at the head of the list, then drops it from the queue', async () => {
    installFetch(routes(() => json(200, { items: [assessment('a1', 'Interro 1', categories[0])] })));
    renderPage();
    await choose('Classe', 'Sixième A');
    await choose('Cours', 'Mathématiques');
    await screen.findByText('Interro 1');
    setNetwork(false);

    await userEvent.click(screen.getByRole('button', { name: 'Nouvelle évaluation' }));
    const dialog = await screen.findByRole('dialog', { name: 'Nouvelle évaluation' });
    fireEvent.change(within(dialog).getByLabelText('Titre'), { target: { value: 'Interro hors-ligne' } });
    await userEvent.click(within(dialog).getByRole('button', { name: 'Créer' }));
    await waitFor(() =>
      expect(recordedToasts.map((t) => t.text)).toContain(
        'Évaluation créée (en attente de synchronisation). Vous pouvez saisir les notes.',
      ),
    );
    const [entry] = await queueStore.getAll();
    expect(entry).toMatchObject({
      endpoint: '/api/assessments',
      method: 'POST',
      meta: { description: 'Creation evaluation - Interro hors-ligne' },
    });
    expect(isTempId(entry.clientEntityId)).toBe(true);

    const line = (await screen.findByText('Interro hors-ligne')).closest('li')!;
    expect(within(line).getByText('À synchroniser')).toBeInTheDocument();
    expect(screen.getAllByRole('listitem')[0]).toBe(line);

    await userEvent.click(within(line).getByRole('button', { name: 'Supprimer Interro hors-ligne' }));
    const confirm = await screen.findByRole('dialog', { name: 'Supprimer l\'évaluation "Interro hors-ligne" ?' });
    await userEvent.click(within(confirm).getByRole('button', { name: 'Supprimer' }));
    await waitFor(() => expect(recordedToasts.map((t) => t.text)).toContain("Évaluation retirée de la file d'attente"));
    expect(await queueStore.getAll()).toEqual([]);
    await waitFor(() => expect(screen.queryByText('Interro hors-ligne')).toBeNull());
  });

  it('deletes on the service and shows a refusal', async () => {
    let refuse = true;
    installFetch(
      routes(() => json(200, { items: [assessment('a1', 'Interro 1', categories[0])] }), {
        'DELETE /api/assessments/a1': () =>
          refuse ? json(409, { message: 'Évaluation verrouillée' }) : json(200, { message: 'ok' }),
      }),
    );
    renderPage();
    await choose('Classe', 'Sixième A');
    await choose('Cours', 'Mathématiques');
    await userEvent.click(await screen.findByRole('button', { name: 'Supprimer Interro 1' }));
    const confirm = await screen.findByRole('dialog');
    await userEvent.click(within(confirm).getByRole('button', { name: 'Supprimer' }));
    await waitFor(() => expect(recordedToasts.map((t) => t.text)).toContain('Évaluation verrouillée'));
    refuse = false;
    await userEvent.click(within(confirm).getByRole('button', { name: 'Supprimer' }));
    await waitFor(() => expect(recordedToasts.map((t) => t.text)).toContain('Évaluation supprimée'));
  });
});
