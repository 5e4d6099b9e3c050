import { beforeEach, describe, expect, it, vi } from 'vitest';
import { act, configure, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { QueryClientProvider } from '@tanstack/react-query';
import { MemoryRouter, Route, Routes } from 'react-router';
import { installFetch, json, setNetwork, type Handler } from '@/test/fakes';
import { recordedToasts } from '@/test/toasts';
import { setUpScreenTests } from '@/test/screen-setup';
import { queueStore } from '@/core/offline-queue';
import { queryClient } from '@/core/query-cache';
import { newTempId } from '@/core/temp-ids';
import { teacherAreaKeys } from '@/services/teacher-area-keys';
import type { GradeRow } from '@/services/assessments.service';
import GradeEntryPage, { NO_STUDENTS_FOR_GRADES } from './GradeEntryPage';

vi.mock('sonner', () => import('@/test/toasts'));
configure({ asyncUtilTimeout: 5000 });
vi.setConfig({ testTimeout: 20000 });

setUpScreenTests();
beforeEach(() => queryClient.clear());

const students = [
  { id: 's1', firstname: 'Ama', lastname: 'ADJO', registrationId: 'r1' },
  { id: 's2', firstname: 'Koffi', lastname: 'BIO', registrationId: 'r2' },
  { id: 's3', firstname: 'Awa', lastname: 'CODJO', registrationId: 'r3' },
];
const serverRow = (index: number, value: number | null, fields: Partial<GradeRow> = {}): GradeRow => ({
  studentId: students[index].id,
  firstname: students[index].firstname,
  lastname: students[index].lastname,
  registrationId: students[index].registrationId,
  gradeId: value === null ? null : `g${index}`,
  value,
  isAbsent: false,
  comment: null,
  ...fields,
});

function renderPage(assessmentId: string) {
  const query = new URLSearchParams({ title: 'Interro 1', maxGrade: '20', classroomId: 'c1', date: '2026-12-10' });
  return render(
    <QueryClientProvider client={queryClient}>
      <MemoryRouter initialEntries={[`/enseignant/evaluations/${assessmentId}/notes?${query}`]}>
        <Routes>
          <Route path="/enseignant/evaluations/:assessmentId/notes" element={<GradeEntryPage />} />
        </Routes>
      </MemoryRouter>
    </QueryClientProvider>,
  );
}

const field = (name: string) => screen.getByRole('textbox', { name: `Note de ${name}` });
const type = (name: string, text: string) => fireEvent.change(field(name), { target: { value: text } });
const lineOf = (name: string) => screen.getAllByRole('listitem').find((item) => item.textContent?.includes(name))!;

describe('grade entry online', () => {
  const gradesRoute = (handler: Handler) => ({ 'GET /api/assessments/a1/grades': handler });

  it('takes only well-formed grades, sends the changed rows, absent as a null value, and makes the lists stale', async () => {
    const fetch = installFetch({
      ...gradesRoute(() =>
        json(200, { items: [serverRow(0, 12), serverRow(1, 15.5), serverRow(2, null, { comment: 'Malade' })] }),
      ),
      'POST /api/assessments/a1/grades': () => json(200, { savedCount: 2 }),
    });
    queryClient.setQueryData(['assessments', 'k1', 'c1', 'p1'], { items: [] });
    queryClient.setQueryData(['student-averages', 'k1', 'c1', 'p1'], { items: [] });
    renderPage('a1');

    expect(await screen.findByText('2/3 notés')).toBeInTheDocument();
    expect(screen.getByText('Interro 1 • /20')).toBeInTheDocument();
    expect(field('ADJO Ama')).toHaveValue('12');
    expect(screen.getByRole('button', { name: 'Aucune modification' })).toBeDisabled();

    for (const refused of ['12.755', '12,5', '.', '21', '20.5']) type('CODJO Awa', refused);
    expect(field('CODJO Awa')).toHaveValue('');
    type('CODJO Awa', '12.75');
    expect(field('CODJO Awa')).toHaveValue('12.75');
    await userEvent.click(screen.getByRole('button', { name: 'Marquer absent BIO Koffi' }));
    expect(within(lineOf('BIO Koffi')).getByText('ABS')).toBeInTheDocument();
    expect(screen.getByText('2 modif.')).toBeInTheDocument();
    expect(lineOf('BIO Koffi')).toHaveAttribute('data-changed');
    expect(lineOf('ADJO Ama')).not.toHaveAttribute('data-changed');

    await userEvent.click(screen.getByRole('button', { name: 'Enregistrer 2 notes' }));
    await waitFor(() => expect(recordedToasts.map((t) => t.text)).toContain('Notes enregistrées'));
    expect(fetch.callsTo('POST /api/assessments/a1/grades')[0].body).toEqual({
      grades: [
        { studentId: 's2', registrationId: 'r2', value: null, isAbsent: true, comment: null },
        { studentId: 's3', registrationId: 'r3', value: 12.75, isAbsent: false, comment: 'Malade' },
      ],
    });
    expect(fetch.callsTo('POST /api/assessments/a1/grades')[0].headers['content-type']).toBe('application/json');
    expect(queryClient.getQueryState(['assessments', 'k1', 'c1', 'p1'])?.isInvalidated).toBe(true);
    expect(queryClient.getQueryState(['student-averages', 'k1', 'c1', 'p1'])?.isInvalidated).toBe(true);
    expect(await screen.findByRole('button', { name: 'Aucune modification' })).toBeDisabled();
  });

  it('keeps the refused save changes and shows the message', async () => {
    installFetch({
      ...gradesRoute(() => json(200, { items: [serverRow(0, null)] })),
      'POST /api/assessments/a1/grades': () => json(422, { message: 'La note dépasse le maximum' }),
    });
    renderPage('a1');
    await screen.findByText('0/1 noté');
    type('ADJO Ama', '18');
    await userEvent.click(screen.getByRole('button', { name: 'Enregistrer 1 note' }));
    await waitFor(() => expect(recordedToasts.map((t) => t.text)).toContain('La note dépasse le maximum'));
    expect(screen.getByRole('button', { name: 'Enregistrer 1 note' })).toBeEnabled();
    expect(field('ADJO Ama')).toHaveValue('18');
  });

  it('refreshes the rows left untouched when new data arrives and keeps the typed ones', async () => {
    installFetch(gradesRoute(() => json(200, { items: [serverRow(0, 10), serverRow(1, 11)] })));
    renderPage('a1');
    await screen.findByText('2/2 notés');
    type('ADJO Ama', '14');
    act(() => queryClient.setQueryData(['assessment-grades', 'a1'], { items: [serverRow(0, 9), serverRow(1, 17)] }));
    await waitFor(() => expect(field('BIO Koffi')).toHaveValue('17'));
    expect(field('ADJO Ama')).toHaveValue('14');
  });

  it('shows the error of a failed read', async () => {
    installFetch(gradesRoute(() => json(403, { message: "Vous n'enseignez pas ce cours" })));
    renderPage('a1');
    expect(await screen.findByRole('alert')).toHaveTextContent("ErreurVous n'enseignez pas ce cours");
  });
});

describe('grade entry offline', () => {
  const cacheStudents = () => queryClient.setQueryData(teacherAreaKeys.classroomStudents('c1'), { items: students });

  it('builds the rows of an assessment created offline from the class list, and merges two saves into one entry', async () => {
    const fetch = installFetch();
    setNetwork(false);
    cacheStudents();
    const tempId = newTempId();
    const creation = await queueStore.enqueue({
      endpoint: '/api/assessments',
      method: 'POST',
      body: { title: 'Interro 1' },
      clientEntityId: tempId,
      meta: { description: 'Creation evaluation - Interro 1' },
    });
    renderPage(tempId);
    expect(await screen.findByText('0/3 noté')).toBeInTheDocument();

    type('ADJO Ama', '12');
    type('BIO Koffi', '8');
    await userEvent.click(screen.getByRole('button', { name: 'Enregistrer 2 notes' }));
    await waitFor(() => expect(recordedToasts.map((t) => t.text)).toContain('Notes enregistrées hors-ligne'));

    type('BIO Koffi', '9.5');
    await userEvent.click(screen.getByRole('button', { name: 'Marquer absent CODJO Awa' }));
    await userEvent.click(screen.getByRole('button', { name: 'Enregistrer 2 notes' }));
    await waitFor(() => expect(recordedToasts.filter((t) => t.text === 'Notes enregistrées hors-ligne')).toHaveLength(2));

    const entries = (await queueStore.getAll()).filter((entry) => entry.id !== creation.id);
    expect(entries).toHaveLength(1);
    expect(entries[0]).toMatchObject({
      id: `grades-${tempId}`,
      endpoint: `/api/assessments/${tempId}/grades`,
      method: 'POST',
      meta: { description: 'Saisie de 2 notes' },
    });
    expect(entries[0].body).toEqual({
      grades: [
        { studentId: 's1', registrationId: 'r1', value: 12, isAbsent: false, comment: null },
        { studentId: 's2', registrationId: 'r2', value: 9.5, isAbsent: false, comment: null },
        { studentId: 's3', registrationId: 'r3', value: null, isAbsent: true, comment: null },
      ],
    });
    expect(fetch.calls.filter((call) => call.method !== 'GET')).toEqual([]);
    expect(screen.getByText('3/3 notés')).toBeInTheDocument();
  });

  it('lays the queued grades over the cached server rows, never blanks', async () => {
    installFetch();
    setNetwork(false);
    cacheStudents();
    queryClient.setQueryData(['assessment-grades', 'a1'], { items: [serverRow(0, 12), serverRow(1, 15), serverRow(2, 7)] });
    await queueStore.upsert('grades-a1', {
      endpoint: '/api/assessments/a1/grades',
      method: 'POST',
      body: { grades: [{ studentId: 's2', registrationId: 'r2', value: null, isAbsent: true, comment: null }] },
      meta: { description: 'Saisie de 1 note' },
    });
    renderPage('a1');
    await waitFor(() => expect(within(lineOf('BIO Koffi')).queryByText('ABS')).toBeInTheDocument());
    expect(field('ADJO Ama')).toHaveValue('12');
    expect(field('CODJO Awa')).toHaveValue('7');
  });

  it('without cached pupils, says the class must be opened once online', async () => {
    installFetch();
    setNetwork(false);
    renderPage('a1');
    expect(await screen.findByRole('alert')).toHaveTextContent(NO_STUDENTS_FOR_GRADES);
  });
});
