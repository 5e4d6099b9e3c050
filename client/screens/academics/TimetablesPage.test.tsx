import { describe, expect, it, vi } from 'vitest';
import { configure, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { QueryClientProvider } from '@tanstack/react-query';
import { MemoryRouter } from 'react-router';
import { installFetch, json, type Handler } from '@/test/fakes';
import { setUpScreenTests } from '@/test/screen-setup';
import { queryClient } from '@/core/query-cache';
import type { Classroom } from '@/services/classrooms.service';
import type { ClassroomTimetableSlot } from '@/services/timetables.service';
import TimetablesPage from './TimetablesPage';

vi.mock('sonner', () => import('@/test/toasts'));
const pdf = vi.hoisted(() => ({ download: vi.fn<(element: HTMLElement, name: string) => Promise<void>>() }));
vi.mock('./timetable-pdf', async (original) => ({
  ...(await original<typeof import('./timetable-pdf')>()),
  downloadTimetablePdf: pdf.download,
}));
configure({ asyncUtilTimeout: 5000 });
vi.setConfig({ testTimeout: 20000 });

const SCHOOL = 'school-1';
const tle: Classroom = { id: 'k-tle', name: 'Tle D', fullName: 'Terminale  D', level: 'Tle', series: 'D', section: null };
const cm2: Classroom = { id: 'k-cm2', name: 'CM2', fullName: 'CM2 A', level: 'CM2', series: null, section: 'A' };

const mk = (
  id: string,
  course: string,
  group: string | null,
  extra: Partial<ClassroomTimetableSlot> = {},
): ClassroomTimetableSlot => ({
  id,
  dayOfWeek: 1,
  startTime: '08:00',
  endTime: '09:00',
  course: { id: course, name: course },
  group: group ? { id: group, name: `Groupe ${group}` } : null,
  teacher: { fullname: 'ADJO Ama' },
  ...extra,
});
const slots = [
  mk('whole', 'Maths', null, { startTime: '10:00', endTime: '12:00' }),
  mk('a', 'Français', 'A'),
  mk('b', 'SVT', 'B'),
  mk('joint', 'Anglais', null, { dayOfWeek: 2, jointWith: [{ fullName: 'Terminale C' }, { fullName: 'Première D' }] }),
];

function serve(routes: Record<string, Handler> = {}) {
  return installFetch({
    'GET /api/dashboard/director': () =>
      json(200, {
        hasAccess: true,
        school: { id: SCHOOL, name: 'École Démo' },
        availableSchools: [{ id: SCHOOL, name: 'École Démo' }],
      }),
    [`GET /api/schools/${SCHOOL}/classrooms`]: () => json(200, { items: [tle, cm2] }),
    [`GET /api/classrooms/${tle.id}/timetables`]: () =>
      json(200, { classroom: { id: tle.id, fullName: tle.fullName }, items: slots }),
    [`GET /api/classrooms/${tle.id}/groups`]: () =>
      json(200, {
        items: [
          { id: 'A', name: 'Groupe A', timetablesCount: 1 },
          { id: 'B', name: 'Groupe B', timetablesCount: 1 },
        ],
      }),
    [`GET /api/classrooms/${tle.id}/group-students`]: () => json(200, { items: [] }),
    [`GET /api/classrooms/${cm2.id}/timetables`]: () =>
      json(200, { classroom: { id: cm2.id, fullName: cm2.fullName }, items: [] }),
    [`GET /api/classrooms/${cm2.id}/groups`]: () => json(200, { items: [] }),
    ...routes,
  });
}

function renderPage() {
  queryClient.clear();
  queryClient.setQueryDefaults(['classroom-timetables'], { retry: false });
  queryClient.setQueryDefaults(['director-dashboard'], { retry: false, staleTime: 0 });
  return render(
    <QueryClientProvider client={queryClient}>
      <MemoryRouter>
        <TimetablesPage />
      </MemoryRouter>
    </QueryClientProvider>,
  );
}

async function choose(field: string, option: string) {
  (await screen.findByRole('combobox', { name: field })).focus();
  await userEvent.keyboard('{Enter}');
  await userEvent.click(await screen.findByRole('option', { name: option }));
}

const boxes = () => [...document.querySelectorAll('[data-slot]')].map((box) => box.getAttribute('data-slot'));

setUpScreenTests({ schoolId: SCHOOL });

describe('timetables page', () => {
  it('shows the chosen class week, filters by group and downloads the PDF', async () => {
    serve();
    renderPage();
    expect(await screen.findByText('Sélectionnez une classe pour voir son emploi du temps.')).toBeInTheDocument();
    expect(screen.queryByRole('button', { name: 'Gérer les groupes' })).toBeNull();

    await choose('Sélectionner une classe', 'Terminale D');
    expect(await screen.findByText('Emploi du temps de la classe Terminale D')).toBeInTheDocument();
    expect(screen.getByText('Emploi du temps - Terminale D')).toBeInTheDocument();
    expect(boxes().sort()).toEqual(['a', 'b', 'joint', 'whole']);
    // The joint slot names the other classes, in the box and in its tooltip.
    const joint = document.querySelector('[data-slot="joint"]')!;
    expect(joint).toHaveTextContent('🤝 Avec Terminale C, Première D');
    expect(joint.getAttribute('title')).toBe('Anglais\nCommun avec Terminale C, Première D\nADJO Ama\n08:00 - 09:00');
    expect(document.querySelector('[data-slot="a"]')).toHaveTextContent('👥 Groupe A');

    await choose('Groupe', 'Groupe A');
    await waitFor(() => expect(boxes().sort()).toEqual(['a', 'joint', 'whole']));
    expect(screen.getByText('Emploi du temps - Terminale D — Groupe A')).toBeInTheDocument();

    let finish = () => undefined as void;
    pdf.download.mockImplementation(() => new Promise<void>((resolve) => (finish = resolve)));
    await userEvent.click(screen.getByRole('button', { name: 'Télécharger PDF' }));
    const busy = screen.getByRole('button', { name: /Téléchargement\.\.\./ });
    expect(busy).toBeDisabled();
    // The element printed holds the title line; the file takes the class's name, not the group's.
    const [element, name] = pdf.download.mock.calls[0];
    expect(element).toHaveTextContent('Emploi du temps - Terminale D — Groupe A');
    expect(name).toBe('Terminale  D');
    finish();
    await waitFor(() => expect(screen.getByRole('button', { name: 'Télécharger PDF' })).toBeEnabled());
  });

  it('logs a failed PDF and gives the button back', async () => {
    serve();
    const log = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    pdf.download.mockRejectedValue(new Error('canvas'));
    renderPage();
    await choose('Sélectionner une classe', 'Terminale D');
    await userEvent.click(await screen.findByRole('button', { name: 'Télécharger PDF' }));
    await waitFor(() => expect(log).toHaveBeenCalledWith('Error generating PDF:', expect.any(Error)));
    expect(screen.getByRole('button', { name: 'Télécharger PDF' })).toBeEnabled();
  });

  it.each<[string, Handler]>([
    ['no slot', () => json(200, { items: [] })],
    ['a failed read', () => json(403, { message: 'Accès refusé' })],
  ])('shows the empty text for %s, without group field nor PDF', async (_case, handler) => {
    serve({ [`GET /api/classrooms/${cm2.id}/timetables`]: handler });
    renderPage();
    await choose('Sélectionner une classe', 'CM2 A');
    expect(await screen.findByText('Aucun cours programmé pour cette classe.')).toBeInTheDocument();
    expect(screen.queryByRole('button', { name: 'Télécharger PDF' })).toBeNull();
    expect(screen.queryByRole('combobox', { name: 'Groupe' })).toBeNull();
  });

  it('opens the group manager of the chosen class', async () => {
    serve();
    renderPage();
    await choose('Sélectionner une classe', 'Terminale D');
    await userEvent.click(await screen.findByRole('button', { name: 'Gérer les groupes' }));
    const dialog = await screen.findByRole('dialog', { name: 'Groupes de la classe Terminale D' });
    expect(await within(dialog).findByText('Groupe B')).toBeInTheDocument();
  });

  it('shows the error alert when the context cannot be read', async () => {
    serve({ 'GET /api/dashboard/director': () => json(500, { message: 'Erreur' }) });
    renderPage();
    const alert = await screen.findByRole('alert');
    expect(alert).toHaveTextContent('Erreur');
    expect(alert).toHaveTextContent('Impossible de charger les données. Veuillez réessayer.');
  });
});
