import { describe, expect, it, vi } from 'vitest';
import { configure, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { QueryClientProvider } from '@tanstack/react-query';
import { MemoryRouter } from 'react-router';
import { installFetch, json } from '@/test/fakes';
import { recordedToasts } from '@/test/toasts';
import { queryClient } from '@/core/query-cache';
import type { AssignmentSlot, Teacher } from '@/services/teachers.service';
import TeacherAssignmentsPage from './TeacherAssignmentsPage';
import { setUpScreenTests } from '@/test/screen-setup';

vi.mock('sonner', () => import('@/test/toasts'));
configure({ asyncUtilTimeout: 5000 });
vi.setConfig({ testTimeout: 30000 });

const SCHOOL = 'school-1';
const S = `/api/schools/${SCHOOL}`;

const base: Omit<Teacher, 'id' | 'fullname' | 'contractType'> = {
  firstname: '',
  lastname: '',
  email: '',
  phone: '',
  npi: '',
  ifu: null,
  ifuIsCommercial: null,
  courses: [],
  createdAt: null,
};
const vacataire: Teacher = { ...base, id: 'm-vac', fullname: 'Afi Dossou', email: 'afi@ecole.bj', contractType: 'vacataire' };
const permanent: Teacher = { ...base, id: 'm-perm', fullname: 'Koffi Agbo', email: 'koffi@ecole.bj', contractType: 'permanent' };

const slot = (over: Partial<AssignmentSlot>): AssignmentSlot => ({
  id: 't-plain',
  classroom: { id: 'c-6a', fullName: '6e A' },
  group: null,
  course: { name: 'Mathématiques' },
  dayOfWeekLabel: 'Lundi',
  startTime: '08:00',
  endTime: '10:00',
  hourlyRate: '3000',
  joint: null,
  ...over,
});
const SLOTS = [
  slot({ id: 't-host', joint: { with: [{ fullName: '6e B' }, { fullName: '6e C' }], isGuest: false } }),
  slot({
    id: 't-guest',
    classroom: { id: 'c-5a', fullName: '5e A' },
    course: { name: 'SVT' },
    hourlyRate: '0',
    joint: { with: [{ fullName: '5e B' }], isGuest: true },
  }),
  slot({ id: 't-plain', group: { name: 'Groupe 1' }, dayOfWeekLabel: null, startTime: null, hourlyRate: null }),
];
const CLASSES = [
  { id: 'c-6a', fullName: '6e A', level: '6e' },
  { id: 'c-6b', fullName: '6e B', level: '6e' },
  { id: 'c-3a', fullName: '3e A', level: '3e' },
];

function serve() {
  return installFetch({
    'GET /api/dashboard/director': () =>
      json(200, {
        hasAccess: true,
        school: { id: SCHOOL, name: 'École Démo' },
        availableSchools: [{ id: SCHOOL, name: 'École Démo', roles: ['ROLE_DEAN'] }],
      }),
    [`GET ${S}/teachers`]: () => json(200, { items: [vacataire, permanent], total: 2 }),
    [`GET /api/memberships/${vacataire.id}/timetables`]: () => json(200, { items: SLOTS }),
    [`GET /api/memberships/${permanent.id}/timetables`]: () => json(200, { items: [] }),
    [`GET ${S}/classrooms`]: () => json(200, { items: CLASSES }),
    'GET /api/classrooms/c-6a/groups': () => json(200, { items: [{ id: 'g-1', name: 'Groupe 1' }] }),
    'GET /api/classrooms/c-6b/groups': () => json(200, { items: [] }),
    'GET /api/classrooms/c-3a/groups': () => json(200, { items: [] }),
    'GET /api/courses': () => json(200, { items: [{ id: 'k-math', name: 'Mathématiques' }] }),
    [`GET ${S}/payroll-settings`]: () =>
      json(200, { settings: { defaultHourlyRates: [{ level: '6e', rate: 3000 }] }, levelsStructure: [] }),
    [`POST ${S}/teacher-assignments`]: () => json(201, {}),
    'DELETE /api/timetables/t-plain': () => json(200, {}),
    'DELETE /api/timetables/t-host': () => json(409, { message: 'Créneau déjà utilisé' }),
  });
}

function renderPage() {
  queryClient.clear();
  queryClient.setQueryDefaults(['director-dashboard'], { retry: false, staleTime: 0 });
  return render(
    <QueryClientProvider client={queryClient}>
      <MemoryRouter>
        <TeacherAssignmentsPage />
      </MemoryRouter>
    </QueryClientProvider>,
  );
}

async function choose(trigger: HTMLElement, option: string) {
  trigger.focus();
  await userEvent.keyboard('{Enter}');
  await userEvent.click(await screen.findByRole('option', { name: option }));
}

async function pickTeacher(name: string) {
  await userEvent.click(await screen.findByRole('button', { name: 'Rechercher un enseignant' }));
  await userEvent.click(await screen.findByRole('option', { name: new RegExp(name) }));
}

const toasts = () =>
  recordedToasts.map((t) => [t.kind, t.text, (t.options as { description?: string } | undefined)?.description]);

setUpScreenTests({ schoolId: SCHOOL });

describe('assignments of a teacher', () => {
  it('lists the chosen teacher slots with the shared courses, groups, times and rates', async () => {
    serve();
    renderPage();
    expect(await screen.findByText('Selectionnez un enseignant pour voir ses affectations.')).toBeInTheDocument();
    expect(screen.queryByRole('button', { name: 'Nouvelle affectation' })).not.toBeInTheDocument();
    await pickTeacher('Afi Dossou');
    const table = await screen.findByRole('table', { name: 'Affectations' });
    const rows = (await within(table).findAllByRole('row')).slice(1);
    expect(
      rows.map((row) =>
        within(row)
          .getAllByRole('cell')
          .slice(0, 6)
          .map((cell) => cell.textContent?.replace(/\s/g, ' ')),
      ),
    ).toEqual([
      ['6e ACommun avec 6e B, 6e C', 'Classe entière', 'Mathématiques', 'Lundi', '08:00 - 10:00', '3 000 FCFA/h'],
      ['5e ACommun avec 5e B', 'Classe entière', 'SVT', 'Lundi', '08:00 - 10:00', '-'],
      ['6e A', 'Groupe 1', 'Mathématiques', '-', '-', '-'],
    ]);
    expect(screen.getByRole('button', { name: 'Nouvelle affectation' })).toBeInTheDocument();

    await pickTeacher('Koffi Agbo');
    expect(await screen.findByText('Aucune affectation pour cet enseignant.')).toBeInTheDocument();
  });

  it('warns with the text of each kind of slot, deletes, and reports a refusal', async () => {
    const fetch = serve();
    renderPage();
    await pickTeacher('Afi Dossou');
    const table = await screen.findByRole('table', { name: 'Affectations' });
    const rows = (await within(table).findAllByRole('row')).slice(1);
    const warnings = [
      "Ce créneau est le créneau principal d'un cours commun avec 6e B, 6e C. Le supprimer retirera aussi le cours de l'emploi du temps de ces classes. Cette action est irreversible.",
      "Ce créneau fait partie d'un cours commun : seule la classe 5e A sera retirée du cours. Cette action est irreversible.",
      'Etes-vous sur de vouloir supprimer cette affectation ? Cette action est irreversible.',
    ];
    for (const [index, warning] of warnings.entries()) {
      await userEvent.click(within(rows[index]).getByRole('button', { name: /Supprimer l'affectation/ }));
      const dialog = await screen.findByRole('dialog', { name: "Supprimer l'affectation" });
      expect(dialog).toHaveTextContent(warning);
      await userEvent.click(within(dialog).getByRole('button', { name: 'Annuler' }));
      await waitFor(() => expect(screen.queryByRole('dialog')).not.toBeInTheDocument());
    }
    expect(fetch.calls.filter((c) => c.method === 'DELETE')).toHaveLength(0);

    await userEvent.click(within(rows[0]).getByRole('button', { name: /Supprimer l'affectation/ }));
    await userEvent.click(within(await screen.findByRole('dialog')).getByRole('button', { name: 'Supprimer' }));
    await waitFor(() => expect(toasts()).toEqual([['error', 'Erreur', 'Créneau déjà utilisé']]));
    await userEvent.click(within(screen.getByRole('dialog')).getByRole('button', { name: 'Annuler' }));

    const reads = fetch.callsTo(`GET /api/memberships/${vacataire.id}/timetables`).length;
    await userEvent.click(within(rows[2]).getByRole('button', { name: /Supprimer l'affectation/ }));
    await userEvent.click(within(await screen.findByRole('dialog')).getByRole('button', { name: 'Supprimer' }));
    await waitFor(() => expect(screen.queryByRole('dialog')).not.toBeInTheDocument());
    expect(fetch.callsTo('DELETE /api/timetables/t-plain')).toHaveLength(1);
    expect(recordedToasts.at(-1)).toMatchObject({ kind: 'success', text: 'Affectation supprimee' });
    await waitFor(() => expect(fetch.callsTo(`GET /api/memberships/${vacataire.id}/timetables`).length).toBeGreaterThan(reads));
  });

  it('stops at an error box when the management context cannot be read', async () => {
    const fetch = serve();
    fetch.routes['GET /api/dashboard/director'] = () => json(400, { message: 'non' });
    renderPage();
    const alert = await screen.findByRole('alert');
    expect(alert).toHaveTextContent('Impossible de charger les donnees. Veuillez reessayer.');
  });
});

describe('new assignment', () => {
  it('for a vacataire: pre-fills the rate by level, hides group or shared list, and sends the slot', async () => {
    const fetch = serve();
    renderPage();
    await pickTeacher('Afi Dossou');
    await userEvent.click(await screen.findByRole('button', { name: 'Nouvelle affectation' }));
    const dialog = await screen.findByRole('dialog', { name: 'Nouvelle affectation' });
    expect(within(dialog).getByText('Affecter Afi Dossou a une classe')).toBeInTheDocument();
    const create = within(dialog).getByRole('button', { name: "Creer l'affectation" });
    const rate = within(dialog).getByLabelText('Tarif horaire (FCFA)');

    await waitFor(() => expect(fetch.callsTo(`GET ${S}/payroll-settings`)).toHaveLength(1));
    await choose(within(dialog).getByLabelText(/Classe/), '6e A');
    await waitFor(() => expect(rate).toHaveValue('3000'));
    // A class with groups and other classes: both the group field and the shared list.
    const group = await within(dialog).findByLabelText('Groupe');
    expect(within(dialog).getByRole('group', { name: "Cours commun avec d'autres classes" })).toBeInTheDocument();
    await choose(group, 'Groupe 1');
    expect(within(dialog).queryByRole('group', { name: "Cours commun avec d'autres classes" })).not.toBeInTheDocument();
    await choose(within(dialog).getByLabelText('Groupe'), 'Classe entière');
    await userEvent.click(within(dialog).getByRole('checkbox', { name: '3e A' }));
    expect(within(dialog).queryByLabelText('Groupe')).not.toBeInTheDocument();

    // No default rate for 3e: the pre-filled rate goes; a typed rate stays until the class changes.
    await choose(within(dialog).getByLabelText(/Classe/), '3e A');
    await waitFor(() => expect(rate).toHaveValue(''));
    expect(within(dialog).queryByRole('checkbox', { name: '3e A' })).not.toBeInTheDocument();
    await userEvent.type(rate, '4500');
    await choose(within(dialog).getByLabelText(/Classe/), '6e B');
    await waitFor(() => expect(rate).toHaveValue('3000'));
    await userEvent.clear(rate);
    await userEvent.type(rate, '3500');
    await userEvent.click(within(dialog).getByRole('checkbox', { name: '6e A' }));

    await choose(within(dialog).getByLabelText(/Matiere/), 'Mathématiques');
    await choose(within(dialog).getByLabelText(/Jour de la semaine/), 'Mercredi');
    await userEvent.type(within(dialog).getByLabelText(/Heure de debut/), '08:00');
    expect(create).toBeDisabled();
    await userEvent.type(within(dialog).getByLabelText(/Heure de fin/), '10:00');
    const reads = fetch.callsTo(`GET /api/memberships/${vacataire.id}/timetables`).length;
    await userEvent.click(create);

    await waitFor(() => expect(screen.queryByRole('dialog')).not.toBeInTheDocument());
    expect(fetch.callsTo(`POST ${S}/teacher-assignments`).map((c) => c.body)).toEqual([
      {
        membershipId: 'm-vac',
        classroomId: 'c-6b',
        courseId: 'k-math',
        jointClassroomIds: ['c-6a'],
        dayOfWeek: 3,
        startTime: '08:00',
        endTime: '10:00',
        hourlyRate: 3500,
      },
    ]);
    expect(recordedToasts.map((t) => t.text)).toEqual(['Affectation creee avec succes']);
    await waitFor(() => expect(fetch.callsTo(`GET /api/memberships/${vacataire.id}/timetables`).length).toBeGreaterThan(reads));
  });

  it('for a permanent teacher: no rate, no payroll settings read, and a refusal keeps the dialog', async () => {
    const fetch = serve();
    fetch.routes[`POST ${S}/teacher-assignments`] = () =>
      json(422, { message: "L'heure de fin doit être après l'heure de début" });
    renderPage();
    await pickTeacher('Koffi Agbo');
    await userEvent.click(await screen.findByRole('button', { name: 'Nouvelle affectation' }));
    const dialog = await screen.findByRole('dialog', { name: 'Nouvelle affectation' });
    expect(within(dialog).queryByLabelText('Tarif horaire (FCFA)')).not.toBeInTheDocument();
    await choose(within(dialog).getByLabelText(/Classe/), '6e A');
    await choose(await within(dialog).findByLabelText('Groupe'), 'Groupe 1');
    await choose(within(dialog).getByLabelText(/Matiere/), 'Mathématiques');
    await choose(within(dialog).getByLabelText(/Jour de la semaine/), 'Lundi');
    await userEvent.type(within(dialog).getByLabelText(/Heure de debut/), '10:00');
    await userEvent.type(within(dialog).getByLabelText(/Heure de fin/), '09:00');
    await userEvent.click(within(dialog).getByRole('button', { name: "Creer l'affectation" }));

    await waitFor(() => expect(recordedToasts.map((t) => t.text)).toEqual(["L'heure de fin doit être après l'heure de début"]));
    expect(fetch.callsTo(`POST ${S}/teacher-assignments`)[0].body).toEqual({
      membershipId: 'm-perm',
      classroomId: 'c-6a',
      courseId: 'k-math',
      groupId: 'g-1',
      dayOfWeek: 1,
      startTime: '10:00',
      endTime: '09:00',
    });
    expect(screen.getByRole('dialog', { name: 'Nouvelle affectation' })).toBeInTheDocument();
    expect(fetch.callsTo(`GET ${S}/payroll-settings`)).toHaveLength(0);
  });
});
