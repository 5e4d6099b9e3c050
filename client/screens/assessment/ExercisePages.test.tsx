import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { configure, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { QueryClientProvider } from '@tanstack/react-query';
import { MemoryRouter, Route, Routes, useLocation } from 'react-router';
import { installFetch, json, setNetwork, type Handler } from '@/test/fakes';
import { recordedToasts } from '@/test/toasts';
import { setUpScreenTests } from '@/test/screen-setup';
import { queueStore } from '@/core/offline-queue';
import { queryClient } from '@/core/query-cache';
import { newTempId } from '@/core/temp-ids';
import { useTeacherSchoolStore } from '@/core/navigation/teacher-school.store';
import { teacherAreaKeys } from '@/services/teacher-area-keys';
import { MEMBERSHIP, TEACHER_SCHOOL, teacherDashboard } from '@/test/teacher-fixtures';
import type { CompletionRow, Exercise } from '@/services/exercises.service';
import ExerciseCompletionsPage, { NO_STUDENTS_FOR_COMPLETIONS } from './ExerciseCompletionsPage';
import TeacherExercisesPage from './TeacherExercisesPage';

vi.mock('sonner', () => import('@/test/toasts'));
configure({ asyncUtilTimeout: 8000 });
vi.setConfig({ testTimeout: 30000 });

setUpScreenTests();
beforeEach(() => {
  queryClient.clear();
  useTeacherSchoolStore.getState().selectSchool(TEACHER_SCHOOL);
  vi.useFakeTimers({ toFake: ['Date'] });
  vi.setSystemTime(new Date(2026, 11, 16, 9, 30));
});
afterEach(() => vi.useRealTimers());

function Where() {
  const location = useLocation();
  return <output aria-label="Adresse">{location.pathname + location.search}</output>;
}

function renderAt(path: string) {
  return render(
    <QueryClientProvider client={queryClient}>
      <MemoryRouter initialEntries={['/enseignant/exercices', path]} initialIndex={1}>
        <Routes>
          <Route path="/enseignant/exercices" element={path === '/enseignant/exercices' ? <TeacherExercisesPage /> : <Where />} />
          <Route
            path="/enseignant/exercices/:exerciseId/suivi"
            element={path === '/enseignant/exercices' ? <Where /> : <ExerciseCompletionsPage />}
          />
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

const exercise = (id: string, title: string, fields: Partial<Exercise> = {}): Exercise => ({
  id,
  title,
  description: null,
  date: '2026-12-01',
  dueDate: null,
  completionCount: 0,
  totalStudents: 0,
  ...fields,
});

const pageRoutes = (list: Handler, periods = [{ id: 'p1', name: 'Trimestre 1' }], extra: Record<string, Handler> = {}) => ({
  'GET /api/dashboard/teacher': () => json(200, teacherDashboard()),
  'GET /api/classrooms/c1/grading-policy': () => json(200, { policy: null, periods, currentPeriodId: null }),
  'GET /api/courses/k1/classrooms/c1/exercises': list,
  ...extra,
});

describe('exercises page', () => {
  it('shows the rate, the counts and the overdue due dates, without period chips for a single period', async () => {
    installFetch(
      pageRoutes(() =>
        json(200, {
          items: [
            exercise('e1', 'Page 42', {
              completionCount: 7,
              totalStudents: 30,
              dueDate: '2026-12-15',
              description: 'Exercices 1 à 5',
            }),
            exercise('e2', 'Page 50', { dueDate: '2026-12-16' }),
          ],
        }),
      ),
    );
    renderAt('/enseignant/exercices');
    await choose('Classe', 'Sixième A');
    await choose('Cours', 'Mathématiques');
    const first = (await screen.findByText('Page 42')).closest('li')!;
    expect(first).toHaveTextContent('23%');
    expect(first).toHaveTextContent('7/30');
    expect(first).toHaveTextContent('Exercices 1 à 5');
    expect(within(first).getByText(/15 déc\. 2026/)).toHaveAttribute('data-overdue');
    const second = screen.getByText('Page 50').closest('li')!;
    expect(second).toHaveTextContent('0%');
    expect(within(second).getByText(/16 déc\. 2026/)).not.toHaveAttribute('data-overdue');
    expect(screen.queryByRole('group', { name: 'Périodes' })).toBeNull();

    await userEvent.click(within(first).getByRole('button', { name: 'Suivi' }));
    expect(screen.getByRole('status', { name: 'Adresse' })).toHaveTextContent(
      '/enseignant/exercices/e1/suivi?classroomId=c1&title=Page+42&date=2026-12-01&dueDate=2026-12-15&description=Exercices+1+%C3%A0+5',
    );
  });

  it('creates online and offline, and edits a pending one into its queued creation', async () => {
    const fetch = installFetch(
      pageRoutes(
        () => json(200, { items: [] }),
        [
          { id: 'p1', name: 'Trimestre 1' },
          { id: 'p2', name: 'Trimestre 2' },
        ],
        { 'POST /api/exercises': () => json(201, { id: 'e9' }) },
      ),
    );
    renderAt('/enseignant/exercices');
    await choose('Classe', 'Sixième A');
    await choose('Cours', 'Mathématiques');
    expect(await screen.findByText('Aucun exercice pour cette période')).toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Trimestre 1' })).toHaveAttribute('aria-pressed', 'true');

    await userEvent.click(screen.getByRole('button', { name: 'Nouvel exercice' }));
    let dialog = await screen.findByRole('dialog', { name: 'Nouvel exercice' });
    expect(within(dialog).getByLabelText('Date')).toHaveValue('2026-12-16');
    fireEvent.change(within(dialog).getByLabelText('Titre *'), { target: { value: ' Page 42 ' } });
    await userEvent.click(within(dialog).getByRole('button', { name: 'Créer' }));
    await waitFor(() => expect(recordedToasts.map((t) => t.text)).toContain('Exercice créé'));
    expect(fetch.callsTo('POST /api/exercises')[0].body).toEqual({
      courseId: 'k1',
      classroomId: 'c1',
      periodId: 'p1',
      membershipId: MEMBERSHIP,
      title: 'Page 42',
      date: '2026-12-16',
    });

    setNetwork(false);
    await userEvent.click(screen.getByRole('button', { name: 'Nouvel exercice' }));
    dialog = await screen.findByRole('dialog', { name: 'Nouvel exercice' });
    fireEvent.change(within(dialog).getByLabelText('Titre *'), { target: { value: 'Page 50' } });
    fireEvent.change(within(dialog).getByLabelText('Date limite'), { target: { value: '2026-12-20' } });
    await userEvent.click(within(dialog).getByRole('button', { name: 'Créer' }));
    await waitFor(() => expect(recordedToasts.map((t) => t.text)).toContain('Exercice créé (en attente de synchronisation)'));
    const line = (await screen.findByText('Page 50')).closest('li')!;
    expect(within(line).getByText('À synchroniser')).toBeInTheDocument();

    await userEvent.click(within(line).getByRole('button', { name: 'Modifier Page 50' }));
    dialog = await screen.findByRole('dialog', { name: "Modifier l'exercice" });
    expect(within(dialog).getByLabelText('Date limite')).toHaveValue('2026-12-20');
    fireEvent.change(within(dialog).getByLabelText('Date limite'), { target: { value: '' } });
    fireEvent.change(within(dialog).getByLabelText('Description (optionnel)'), { target: { value: 'Tout' } });
    await userEvent.click(within(dialog).getByRole('button', { name: 'Modifier' }));
    await waitFor(() => expect(recordedToasts.map((t) => t.text)).toContain('Exercice modifié (en attente de synchronisation)'));
    const entries = await queueStore.getAll();
    expect(entries).toHaveLength(1);
    expect(entries[0].meta.description).toBe('Creation exercice - Page 50');
    expect(entries[0].body).toMatchObject({ title: 'Page 50', dueDate: null, description: 'Tout', periodId: 'p1' });
  });
});

describe('exercise follow-up', () => {
  const students = [
    { id: 's1', firstname: 'Ama', lastname: 'ADJO', registrationId: 'r1' },
    { id: 's2', firstname: 'Koffi', lastname: 'BIO', registrationId: 'r2' },
  ];
  const row = (index: number, isCompleted: boolean): CompletionRow => ({
    studentId: students[index].id,
    firstname: students[index].firstname,
    lastname: students[index].lastname,
    registrationId: students[index].registrationId,
    completionId: `x${index}`,
    isCompleted,
    completedAt: isCompleted ? '2026-12-10T10:00:00Z' : null,
    comment: null,
  });
  const suivi = (id: string) =>
    `/enseignant/exercices/${id}/suivi?classroomId=c1&title=Page+42&date=2026-12-01&dueDate=&description=`;

  it('"Tout cocher" on a class already done marks every line and sends them all, then goes back', async () => {
    const fetch = installFetch({
      'GET /api/exercises/e1/completions': () => json(200, { items: [row(0, true), row(1, true)] }),
      'POST /api/exercises/e1/completions': () => json(200, { savedCount: 2 }),
    });
    renderAt(suivi('e1'));
    expect(await screen.findByText('2/2 faits')).toBeInTheDocument();
    expect(screen.getByText('Page 42')).toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Enregistrer' })).toBeDisabled();
    await userEvent.click(screen.getByRole('button', { name: 'Tout cocher' }));
    expect(screen.getByText('2 modifications')).toBeInTheDocument();
    await userEvent.click(screen.getByRole('button', { name: 'Enregistrer' }));
    await waitFor(() => expect(recordedToasts.map((t) => t.text)).toContain('Suivi enregistré'));
    expect(fetch.callsTo('POST /api/exercises/e1/completions')[0].body).toEqual({
      completions: [
        { studentId: 's1', isCompleted: true, comment: null },
        { studentId: 's2', isCompleted: true, comment: null },
      ],
    });
    expect(await screen.findByRole('status', { name: 'Adresse' })).toHaveTextContent('/enseignant/exercices');
  });

  it('follows an exercise created offline from the cached class list; a click changes a pupil once; saves merge', async () => {
    installFetch();
    setNetwork(false);
    queryClient.setQueryData(teacherAreaKeys.classroomStudents('c1'), { items: students });
    const tempId = newTempId();
    const creation = await queueStore.enqueue({
      endpoint: '/api/exercises',
      method: 'POST',
      body: { title: 'Page 42' },
      clientEntityId: tempId,
      meta: { description: 'Creation exercice - Page 42' },
    });
    await queueStore.upsert(`completions-${tempId}`, {
      endpoint: `/api/exercises/${tempId}/completions`,
      method: 'POST',
      body: { completions: [{ studentId: 's2', isCompleted: true, comment: null }] },
      meta: { description: 'Suivi exercice - 1 eleve' },
    });
    renderAt(suivi(tempId));
    expect(await screen.findByText('1/2 fait')).toBeInTheDocument();

    await userEvent.click(screen.getByRole('checkbox', { name: 'ADJO Ama' }));
    expect(screen.getByRole('checkbox', { name: 'ADJO Ama' })).toBeChecked();
    expect(screen.getByText('1 modification')).toBeInTheDocument();
    await userEvent.click(screen.getByText('ADJO Ama'));
    expect(screen.getByRole('checkbox', { name: 'ADJO Ama' })).not.toBeChecked();
    await userEvent.click(screen.getByText('ADJO Ama'));
    await userEvent.click(screen.getByRole('button', { name: 'Enregistrer' }));
    await waitFor(() => expect(recordedToasts.map((t) => t.text)).toContain('Suivi enregistré hors-ligne'));

    const entries = (await queueStore.getAll()).filter((entry) => entry.id !== creation.id);
    expect(entries).toHaveLength(1);
    expect(entries[0].body).toEqual({
      completions: [
        { studentId: 's2', isCompleted: true, comment: null },
        { studentId: 's1', isCompleted: true, comment: null },
      ],
    });
  });

  it.each<[string, () => void, string]>([
    ['offline without the class list', () => setNetwork(false), NO_STUDENTS_FOR_COMPLETIONS],
    ['a refused read', () => undefined, 'Exercice introuvable'],
  ])('shows the error: %s', async (_case, arrange, message) => {
    installFetch({ 'GET /api/exercises/e1/completions': () => json(404, { message: 'Exercice introuvable' }) });
    arrange();
    renderAt(suivi('e1'));
    expect(await screen.findByRole('alert')).toHaveTextContent(`Erreur${message}`);
  });
});
