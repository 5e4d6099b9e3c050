import { describe, expect, it, vi } from 'vitest';
import { configure, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { installFetch, json, setNetwork } from '@/test/fakes';
import { recordedToasts } from '@/test/toasts';
import type { ClassroomCourses } from '@/services/classrooms.service';
import { ClassSubjectsEditor } from './ClassSubjectsEditor';
import { setUpScreenTests } from '@/test/screen-setup';

vi.mock('sonner', () => import('@/test/toasts'));
configure({ asyncUtilTimeout: 5000 });
vi.setConfig({ testTimeout: 20000 });

const SCHOOL = 'school-1';
const PATH = `/api/schools/${SCHOOL}/classroom-courses`;
const data: ClassroomCourses = {
  items: [
    { courseId: 'c-ma', coefficient: 4, optional: false, sortOrder: 0 },
    { courseId: 'c-fr', coefficient: 2.5, optional: false, sortOrder: 1 },
  ],
  courses: [
    { id: 'c-fr', name: 'Français' },
    { id: 'c-ma', name: 'Mathématiques' },
    { id: 'c-an', name: 'Anglais' },
  ],
  levelTemplate: [
    { courseId: 'c-fr', coefficient: 3, optional: false, sortOrder: 0 },
    { courseId: 'c-ma', coefficient: 3, optional: false, sortOrder: 1 },
    { courseId: 'c-an', coefficient: 1, optional: true, sortOrder: 2 },
  ],
};

function serve(answer: () => Response = () => json(200, { message: 'Les matières et coefficients ont été enregistrés.' })) {
  return installFetch({ [`GET ${PATH}`]: () => json(200, data), [`PUT ${PATH}`]: answer });
}

function renderEditor(props: { classroomId?: string | null; canEdit?: boolean } = {}) {
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  return render(
    <QueryClientProvider client={client}>
      <ClassSubjectsEditor
        schoolId={SCHOOL}
        classroomId={props.classroomId === undefined ? 'k1' : props.classroomId}
        yearId="y1"
        canEdit={props.canEdit ?? true}
      />
    </QueryClientProvider>,
  );
}

const total = () => screen.getByText(/Total des coefficients/).textContent;
const coefficient = (name: string) => screen.getByLabelText(`Coefficient de ${name}`);

setUpScreenTests();

describe('class subjects editor', () => {
  it('asks for a class first', () => {
    serve();
    renderEditor({ classroomId: null });
    expect(screen.getByText('Choisissez une classe pour définir son programme et ses coefficients.')).toBeInTheDocument();
  });

  it.each(['0', '', '100'])('a coefficient of %j stops the save, naming the subject', async (value) => {
    const fetch = serve();
    renderEditor();
    fireEvent.change(await screen.findByLabelText('Coefficient de Français'), { target: { value } });
    await userEvent.click(screen.getByRole('button', { name: 'Enregistrer' }));
    expect(recordedToasts).toContainEqual(
      expect.objectContaining({ kind: 'error', text: 'Le coefficient de « Français » doit être supérieur à 0 et au plus 99' }),
    );
    expect(fetch.callsTo(`PUT ${PATH}`)).toHaveLength(0);
  });

  it('totals in French, adds the first free subject and sends the rows in order', async () => {
    const fetch = serve();
    renderEditor();
    await screen.findByLabelText('Coefficient de Mathématiques');
    expect(total()).toBe('Total des coefficients : 6,5');
    await userEvent.click(screen.getByRole('button', { name: 'Ajouter une matière' }));
    expect(screen.getByRole('button', { name: 'Ajouter une matière' })).toBeDisabled();
    fireEvent.change(coefficient('Anglais'), { target: { value: '0.5' } });
    await userEvent.click(screen.getByRole('switch', { name: 'Facultative : Anglais' }));
    await userEvent.click(screen.getByRole('button', { name: 'Retirer Mathématiques' }));
    expect(total()).toBe('Total des coefficients : 3');

    await userEvent.click(screen.getByRole('button', { name: 'Enregistrer' }));
    await waitFor(() => expect(fetch.callsTo(`PUT ${PATH}`)).toHaveLength(1));
    expect(fetch.callsTo(`PUT ${PATH}`)[0].body).toEqual({
      classroomId: 'k1',
      yearId: 'y1',
      courses: [
        { courseId: 'c-fr', coefficient: 2.5, optional: false, sortOrder: 0 },
        { courseId: 'c-an', coefficient: 0.5, optional: true, sortOrder: 1 },
      ],
    });
    await waitFor(() =>
      expect(recordedToasts).toContainEqual(
        expect.objectContaining({ kind: 'success', text: 'Les matières et coefficients ont été enregistrés.' }),
      ),
    );
    // The read that follows the save keeps the rows as edited.
    await waitFor(() => expect(fetch.callsTo(`GET ${PATH}`).length).toBeGreaterThan(1));
    expect(screen.queryByLabelText('Coefficient de Mathématiques')).not.toBeInTheDocument();
  });

  it('takes the level template without saving it', async () => {
    const fetch = serve();
    renderEditor();
    await screen.findByLabelText('Coefficient de Mathématiques');
    await userEvent.click(screen.getByRole('button', { name: 'Reprendre le barème du niveau' }));
    expect(within(screen.getByRole('list', { name: 'Matières du bulletin' })).getAllByRole('listitem')).toHaveLength(3);
    expect(total()).toBe('Total des coefficients : 7');
    expect(recordedToasts).toContainEqual({
      kind: 'success',
      text: 'Barème du niveau repris : 3 matières',
      options: { description: 'Ajustez si cette classe a ses propres options, puis enregistrez.' },
    });
    expect(fetch.callsTo(`PUT ${PATH}`)).toHaveLength(0);
  });

  it('shows a refusal with its message', async () => {
    serve(() => json(422, { message: 'Une matière apparaît deux fois.' }));
    renderEditor();
    await screen.findByLabelText('Coefficient de Mathématiques');
    await userEvent.click(screen.getByRole('button', { name: 'Enregistrer' }));
    await waitFor(() =>
      expect(recordedToasts).toContainEqual({
        kind: 'error',
        text: 'Enregistrement impossible',
        options: { description: 'Une matière apparaît deux fois.' },
      }),
    );
  });

  it('offline, queues the save without failing', async () => {
    serve();
    renderEditor();
    await screen.findByLabelText('Coefficient de Mathématiques');
    setNetwork(false);
    await userEvent.click(screen.getByRole('button', { name: 'Enregistrer' }));
    await waitFor(() => expect(recordedToasts.some((t) => t.text === 'Modification enregistrée hors-ligne')).toBe(true));
    expect(recordedToasts.filter((t) => t.kind === 'error')).toEqual([]);
  });

  it('is read-only for the others', async () => {
    serve();
    renderEditor({ canEdit: false });
    expect(await screen.findByLabelText('Coefficient de Mathématiques')).toBeDisabled();
    expect(screen.queryByRole('button', { name: 'Enregistrer' })).not.toBeInTheDocument();
    expect(screen.queryByRole('button', { name: /Retirer/ })).not.toBeInTheDocument();
  });
});
