import { beforeEach, describe, expect, it, vi } from 'vitest';
import { configure, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { QueryClientProvider } from '@tanstack/react-query';
import { MemoryRouter } from 'react-router';
import { installFetch, json, type FakeRequest, type Handler } from '@/test/fakes';
import { recordedToasts } from '@/test/toasts';
import { setUpScreenTests } from '@/test/screen-setup';
import { queryClient } from '@/core/query-cache';
import type { Classroom } from '@/services/classrooms.service';
import type { StudentListRow } from '@/services/registrations.service';
import StudentsPage from './StudentsPage';

vi.mock('sonner', () => import('@/test/toasts'));
configure({ asyncUtilTimeout: 10000 });
// Dialogs with several selects are slow to drive in jsdom on a busy machine.
vi.setConfig({ testTimeout: 45000 });

const SCHOOL = 'school-1';
const YEARS = [{ id: 'y-now', startYear: 2025, endYear: 2026, inProgress: true }];
const cls = (id: string, section: string | null, series: string | null = null, level = '6e', label = 'Sixième'): Classroom => ({
  id,
  name: id,
  fullName: `${label}${series ? ` ${series}` : ''}${section ? ` ${section}` : ''}`,
  level,
  levelLabel: label,
  series,
  section,
});
// "6e A  Bilingue" carries two spaces, as typed by the school.
const CLASSES: Classroom[] = [
  { ...cls('6a', 'A'), fullName: '6e A  Bilingue' },
  cls('6c', 'C'),
  cls('tle-d', null, 'D', 'Tle', 'Terminale'),
  cls('6b', 'B'),
];
const pupil = (n: number): StudentListRow => ({
  id: `p${n}`,
  fullname: `ELEVE ${n}`,
  birthAt: '2014-03-02',
  birthIn: n === 2 ? null : 'Cotonou',
  matricule: n === 2 ? '' : `25000000${n}`,
  parentName: n === 2 ? null : 'ADJOVI Rosine',
  parentPhone: n === 2 ? null : '22997000000',
});

function serve(routes: Record<string, Handler> = {}, { totalItems = 2, totalPages = 1 } = {}) {
  return installFetch({
    'GET /api/dashboard/director': () =>
      json(200, {
        hasAccess: true,
        school: { id: SCHOOL, name: 'Collège Les Palmiers' },
        availableSchools: [{ id: SCHOOL, name: 'Collège Les Palmiers' }],
      }),
    'GET /api/academic-years': () => json(200, { items: YEARS }),
    [`GET /api/schools/${SCHOOL}/classrooms`]: () => json(200, { items: CLASSES, view: { totalItems: 4, totalPages: 1 } }),
    [`GET /api/schools/${SCHOOL}/student-list`]: () =>
      json(200, { items: [pupil(1), pupil(2)], view: { totalItems, totalPages } }),
    ...routes,
  });
}

const listQueries = (fetch: ReturnType<typeof installFetch>) =>
  fetch
    .callsTo(`GET /api/schools/${SCHOOL}/student-list`)
    .map((c) => Object.fromEntries(new URL(c.url, 'http://x').searchParams));

function renderPage() {
  queryClient.clear();
  return render(
    <QueryClientProvider client={queryClient}>
      <MemoryRouter>
        <StudentsPage />
      </MemoryRouter>
    </QueryClientProvider>,
  );
}

async function choose(trigger: HTMLElement, option: string) {
  await userEvent.click(trigger);
  await userEvent.click(await screen.findByRole('option', { name: option }));
}

async function classSelect() {
  const select = await screen.findByRole('combobox', { name: 'Classe' });
  await waitFor(() => expect(select).toBeEnabled());
  return select;
}

setUpScreenTests({ schoolId: SCHOOL });

let saved: { download: string }[];
beforeEach(() => {
  saved = [];
  URL.createObjectURL = vi.fn(() => 'blob:list');
  URL.revokeObjectURL = vi.fn();
  vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (this: HTMLAnchorElement) {
    if (this.download) saved.push({ download: this.download });
  });
});

describe('class choice', () => {
  it('groups the classes by level and series and asks for a group when there are several', async () => {
    const fetch = serve();
    renderPage();
    expect(await screen.findByText('Sélectionnez une classe')).toBeInTheDocument();
    expect(screen.getByRole('button', { name: /Exporter PDF/ })).toBeDisabled();
    expect(screen.getByPlaceholderText('Rechercher un eleve (nom ou matricule)...')).toBeDisabled();
    expect(screen.getByRole('button', { name: 'Actualiser' })).toBeDisabled();

    await userEvent.click(await classSelect());
    expect((await screen.findAllByRole('option')).map((o) => o.textContent)).toEqual(['Sixième (3 groupes)', 'Terminale D']);
    await userEvent.click(screen.getByRole('option', { name: 'Sixième (3 groupes)' }));

    expect(await screen.findByText('Sélectionnez un groupe')).toBeInTheDocument();
    expect(screen.getByText('Cette classe comporte plusieurs groupes. Choisissez le groupe à afficher.')).toBeInTheDocument();
    await userEvent.click(screen.getByRole('combobox', { name: 'Groupe' }));
    expect((await screen.findAllByRole('option')).map((o) => o.textContent)).toEqual(['Groupe A', 'Groupe B', 'Groupe C']);
    await userEvent.click(screen.getByRole('option', { name: 'Groupe B' }));

    await screen.findByRole('row', { name: /ELEVE 1/ });
    expect(listQueries(fetch)).toEqual([{ yearId: 'y-now', classroomId: '6b', page: '1', limit: '20' }]);
  });

  it('selects the only class of a group at once and shows its pupils', async () => {
    const fetch = serve();
    renderPage();
    await choose(await classSelect(), 'Terminale D');
    expect(screen.queryByRole('combobox', { name: 'Groupe' })).not.toBeInTheDocument();
    const table = await screen.findByRole('table', { name: 'Élèves de Terminale D' });
    expect(screen.getByRole('heading', { name: 'Terminale D' })).toBeInTheDocument();
    expect(screen.getByText('2 élèves')).toBeInTheDocument();
    expect(screen.getByText('sur 2 élève(s)')).toBeInTheDocument();
    const rows = within(table).getAllByRole('row').slice(1);
    expect(
      rows.map((row) =>
        within(row)
          .getAllByRole('cell')
          .map((c) => c.textContent),
      ),
    ).toEqual([
      ['1', 'ELEVE 1', '02/03/2014', 'Cotonou', '250000001', 'ADJOVI Rosine', '22997000000'],
      ['2', 'ELEVE 2', '02/03/2014', '—', '—', '—', '—'],
    ]);
    expect(listQueries(fetch)).toEqual([{ yearId: 'y-now', classroomId: 'tle-d', page: '1', limit: '20' }]);
  });
});

describe('class list', () => {
  it('numbers the rows across pages, and returns to page 1 on a new page size, search or class', async () => {
    const fetch = serve({}, { totalItems: 45, totalPages: 3 });
    renderPage();
    await choose(await classSelect(), 'Terminale D');
    await screen.findByRole('row', { name: /ELEVE 1/ });
    await userEvent.click(screen.getByRole('button', { name: /Suivant/ }));
    await waitFor(() => expect(screen.getByText('Page 2 / 3')).toBeInTheDocument());
    await waitFor(() => expect(screen.getByRole('row', { name: /ELEVE 1/ }).firstElementChild).toHaveTextContent('21'));

    await choose(screen.getByRole('combobox', { name: "Nombre d'élèves par page" }), '50');
    await waitFor(() =>
      expect(listQueries(fetch).at(-1)).toEqual({ yearId: 'y-now', classroomId: 'tle-d', page: '1', limit: '50' }),
    );

    await userEvent.click(screen.getByRole('button', { name: /Suivant/ }));
    await waitFor(() => expect(listQueries(fetch).at(-1)).toMatchObject({ page: '2', limit: '50' }));
    await userEvent.type(screen.getByPlaceholderText('Rechercher un eleve (nom ou matricule)...'), '2500');
    await waitFor(() =>
      expect(listQueries(fetch).at(-1)).toEqual({
        yearId: 'y-now',
        classroomId: 'tle-d',
        search: '2500',
        page: '1',
        limit: '50',
      }),
    );

    // Another class clears the search.
    await choose(screen.getByRole('combobox', { name: 'Classe' }), 'Sixième (3 groupes)');
    await choose(screen.getByRole('combobox', { name: 'Groupe' }), 'Groupe A');
    await waitFor(() =>
      expect(listQueries(fetch).at(-1)).toEqual({ yearId: 'y-now', classroomId: '6a', page: '1', limit: '50' }),
    );
    expect(screen.getByPlaceholderText('Rechercher un eleve (nom ou matricule)...')).toHaveValue('');
  });

  it('shows the empty text when the class has no pupil', async () => {
    serve({
      [`GET /api/schools/${SCHOOL}/student-list`]: () => json(200, { items: [], view: { totalItems: 0, totalPages: 0 } }),
    });
    renderPage();
    await choose(await classSelect(), 'Terminale D');
    expect(await screen.findByText('Aucun élève trouvé.')).toBeInTheDocument();
    expect(screen.getByText('0 élève')).toBeInTheDocument();
    expect(screen.queryByRole('navigation', { name: 'Pagination' })).not.toBeInTheDocument();
  });
});

describe('exports', () => {
  const pdf: Handler = () => new Response('%PDF', { status: 200, headers: { 'Content-Type': 'application/pdf' } });
  const csv: Handler = () => new Response('\ufeffClasse;Nom\r\n', { status: 200, headers: { 'Content-Type': 'text/csv' } });

  it('saves the class list as a PDF named after the class', async () => {
    const fetch = serve({ [`GET /api/schools/${SCHOOL}/student-list/export`]: pdf });
    renderPage();
    await choose(await classSelect(), 'Sixième (3 groupes)');
    await choose(screen.getByRole('combobox', { name: 'Groupe' }), 'Groupe A');
    await screen.findByRole('row', { name: /ELEVE 1/ });
    await userEvent.click(screen.getByRole('button', { name: /Exporter PDF/ }));
    await waitFor(() => expect(saved).toEqual([{ download: 'liste-eleves-6e-a-bilingue.pdf' }]));
    const call: FakeRequest = fetch.callsTo(`GET /api/schools/${SCHOOL}/student-list/export`)[0];
    expect(Object.fromEntries(new URL(call.url, 'http://x').searchParams)).toEqual({ classroomId: '6a', yearId: 'y-now' });
    expect(call.headers.accept).toBe('application/pdf');
    expect(recordedToasts).toContainEqual(expect.objectContaining({ kind: 'success', text: 'Liste des élèves exportée' }));
  });

  it('saves the whole school as CSV without a class chosen', async () => {
    const fetch = serve({ [`GET /api/schools/${SCHOOL}/student-list/export-all`]: csv });
    renderPage();
    const button = await screen.findByRole('button', { name: /Exporter tout \(CSV\)/ });
    expect(button).toHaveAttribute('title', "Exporter tous les élèves de l'école (groupés par classe) en CSV");
    await userEvent.click(button);
    await waitFor(() => expect(saved).toEqual([{ download: 'liste-eleves-collège-les-palmiers.csv' }]));
    const call = fetch.callsTo(`GET /api/schools/${SCHOOL}/student-list/export-all`)[0];
    expect(call.headers.accept).toBe('text/csv');
    expect(recordedToasts).toContainEqual(expect.objectContaining({ kind: 'success', text: 'Liste complète exportée (CSV)' }));
  });

  it.each([
    ['the service refusal', () => json(403, { message: 'Accès refusé à cette école.' }), 'Accès refusé à cette école.'],
    ['no message', () => json(500, {}), "Impossible de générer l'export."],
  ])('toasts %s when an export fails', async (_name, handler, message) => {
    serve({ [`GET /api/schools/${SCHOOL}/student-list/export-all`]: handler });
    renderPage();
    await userEvent.click(await screen.findByRole('button', { name: /Exporter tout \(CSV\)/ }));
    await waitFor(() => expect(recordedToasts).toContainEqual(expect.objectContaining({ kind: 'error', text: message })));
    expect(saved).toEqual([]);
  });
});
