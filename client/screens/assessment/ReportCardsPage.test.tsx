import { beforeEach, describe, expect, it, vi } from 'vitest';
import { configure, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { QueryClientProvider } from '@tanstack/react-query';
import { MemoryRouter } from 'react-router';
import { installFetch, json, setNetwork, type FakeRequest } from '@/test/fakes';
import { recordedToasts } from '@/test/toasts';
import { queryClient } from '@/core/query-cache';
import { queueStore } from '@/core/offline-queue';
import { useSessionStore } from '@/core/session';
import type { ReportCard, ReportCardList } from '@/services/report-cards.service';
import ReportCardsPage from './ReportCardsPage';
import { setUpScreenTests } from '@/test/screen-setup';

vi.mock('sonner', () => import('@/test/toasts'));
configure({ asyncUtilTimeout: 5000 });
vi.setConfig({ testTimeout: 30000 });

const SCHOOL = 'school-1';
const S = `/api/schools/${SCHOOL}`;
const YEARS = [{ id: 'y-now', startYear: 2026, endYear: 2027, inProgress: true }];
const PERIODS = [
  { id: 't1', name: 'Trimestre 1', type: 'trimester', startDate: '2026-09-01', endDate: '2026-12-20' },
  { id: 't2', name: 'Trimestre 2', type: 'trimester', startDate: '2027-01-04', endDate: '2027-03-31' },
];

const card = (over: Partial<ReportCard>): ReportCard => ({
  id: 'rc',
  studentId: 's',
  lastname: 'NOM',
  firstname: 'Prénom',
  generalAverage: null,
  scaleMax: 20,
  rank: null,
  rankedCount: null,
  mentionLabel: null,
  absencesCount: null,
  status: 'draft',
  statusLabel: 'Brouillon',
  generalAppreciation: null,
  lines: [],
  ...over,
});

const ama = card({
  id: 'rc-ama',
  studentId: 's-ama',
  lastname: 'KOFFI',
  firstname: 'Ama',
  generalAverage: 12.5,
  rank: 2,
  rankedCount: 2,
  mentionLabel: 'Assez bien',
  absencesCount: 3,
  generalAppreciation: 'Bon trimestre',
  lines: [
    {
      id: 'l1',
      courseName: 'Mathématiques',
      optional: false,
      coefficient: 4,
      average: 13.125,
      rank: 1,
      classAverage: 11,
      appreciation: 'Bien',
      teacherName: 'M. Dossou',
    },
    {
      id: 'l2',
      courseName: 'Allemand',
      optional: true,
      coefficient: 2.5,
      average: null,
      rank: null,
      classAverage: null,
      appreciation: null,
      teacherName: null,
    },
  ],
});
const jean = card({
  id: 'rc-jean',
  studentId: null,
  lastname: 'ZINSOU',
  firstname: 'Jean',
  generalAverage: 14,
  rank: 1,
  rankedCount: 2,
  mentionLabel: 'Bien',
  status: 'published',
  statusLabel: 'Publié',
  generalAppreciation: null,
});
const eve = card({ id: 'rc-eve', studentId: 's-eve', lastname: 'AHO', firstname: 'Ève' });

const list = (items: ReportCard[]): ReportCardList => ({
  items,
  period: { name: 'Trimestre 1' },
  summary: {
    total: items.length,
    published: items.filter((c) => c.status === 'published').length,
    drafts: items.filter((c) => c.status !== 'published').length,
    computedAt: items.length ? '2026-12-05T14:07:00' : null,
  },
});

function serve({
  cards = [] as ReportCard[],
  periods = PERIODS as object[],
  currentPeriodId = 't2' as string | null,
  routes = {} as Record<string, (req: FakeRequest) => Response | Promise<Response>>,
} = {}) {
  let current = cards;
  const fetch = installFetch({
    'GET /api/dashboard/director': () =>
      json(200, {
        hasAccess: true,
        school: { id: SCHOOL, name: 'École Démo' },
        availableSchools: [{ id: SCHOOL, name: 'École Démo' }],
      }),
    'GET /api/academic-years': () => json(200, { items: YEARS }),
    [`GET ${S}/classrooms`]: () => json(200, { items: [{ id: 'k1', name: '6e A', fullName: '6e A' }], totalItems: 1 }),
    [`GET ${S}/academic-periods`]: () =>
      json(200, { year: { label: '2026-2027' }, items: periods, currentPeriodId, types: {}, defaultSchedules: {} }),
    [`GET ${S}/classroom-courses`]: () => json(200, { items: [], courses: [], levelTemplate: [] }),
    [`GET ${S}/report-cards`]: () => json(200, list(current)),
    ...routes,
  });
  return { ...fetch, setCards: (next: ReportCard[]) => (current = next) };
}

function renderPage() {
  queryClient.clear();
  queryClient.setQueryDefaults(['report-cards'], { retry: false });
  return render(
    <QueryClientProvider client={queryClient}>
      <MemoryRouter>
        <ReportCardsPage />
      </MemoryRouter>
    </QueryClientProvider>,
  );
}

async function choose(field: string, option: string) {
  const select = await screen.findByRole('combobox', { name: field });
  await waitFor(() => expect(select).toBeEnabled());
  select.focus();
  await userEvent.keyboard('{Enter}');
  await userEvent.click(await screen.findByRole('option', { name: option }));
}

async function openClass() {
  await choose('Classe', '6e A');
  return screen.findByRole('table', { name: /^Bulletins — / });
}

setUpScreenTests({ schoolId: SCHOOL });
beforeEach(() => {
  useSessionStore.getState().publishUser({ token: 'tok', roles: ['ROLE_DEAN'] });
});

describe('report cards page', () => {
  it('opens on the report cards, asks for a class, and starts on the current period', async () => {
    serve();
    renderPage();
    const tabs = await screen.findAllByRole('tab');
    expect(tabs.map((tab) => tab.textContent)).toEqual(['Bulletins', 'Matières et coefficients']);
    expect(tabs[0]).toHaveAttribute('aria-selected', 'true');
    expect(screen.getByText('Choisissez une classe et une période pour consulter les bulletins.')).toBeInTheDocument();
    await waitFor(() => expect(screen.getByRole('combobox', { name: 'Période' })).toHaveTextContent('Trimestre 2'));
  });

  it('disables the period selector and warns when the year has no period', async () => {
    serve({ periods: [], currentPeriodId: null });
    renderPage();
    expect(await screen.findByText(/^L'année n'est découpée en aucune période/)).toBeInTheDocument();
    expect(screen.getByRole('combobox', { name: 'Période' })).toBeDisabled();
  });

  it('shows the table with French figures, one PDF link per pupil with a student, and the summary', async () => {
    const fetch = serve({ cards: [ama, jean], currentPeriodId: 't1' });
    renderPage();
    const table = await openClass();
    expect(fetch.callsTo(`GET ${S}/report-cards`)[0].url).toContain('classroomId=k1&periodId=t1');
    expect(screen.getByText('Bulletins — Trimestre 1')).toBeInTheDocument();
    expect(screen.getByText(/^2 bulletins · 1 publié · 1 brouillon · Calculés le 05 déc/)).toBeInTheDocument();
    const [, amaRow, jeanRow] = within(table).getAllByRole('row');
    expect([...amaRow.querySelectorAll('td')].slice(0, 6).map((cell) => cell.textContent)).toEqual([
      'KOFFI Ama',
      '12,50 / 20',
      '2 / 2',
      'Assez bien',
      '3',
      'Brouillon',
    ]);
    expect([...jeanRow.querySelectorAll('td')].slice(3, 6).map((cell) => cell.textContent)).toEqual(['Bien', '0', 'Publié']);
    expect(within(amaRow).getByRole('button', { name: 'PDF de KOFFI Ama' })).toBeInTheDocument();
    expect(within(jeanRow).queryByRole('button', { name: /^PDF de/ })).not.toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Recalculer' })).toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Publier' })).toBeInTheDocument();
  });

  it('opens one row’s detail at a time and saves the council’s remark of a draft', async () => {
    const fetch = serve({ cards: [ama, jean], routes: { 'PATCH /api/report-cards/rc-ama': () => json(200, { id: 'rc-ama' }) } });
    renderPage();
    const table = await openClass();
    await userEvent.click(within(table).getByRole('button', { name: 'KOFFI Ama' }));
    const subjects = screen.getByRole('table', { name: 'Matières de KOFFI Ama' });
    const [, maths, german] = within(subjects).getAllByRole('row');
    expect([...maths.querySelectorAll('td')].map((cell) => cell.textContent)).toEqual([
      'Mathématiques',
      '4',
      '13,125',
      '1',
      '11,00',
      'Bien — M. Dossou',
    ]);
    expect([...german.querySelectorAll('td')].map((cell) => cell.textContent)).toEqual([
      'Allemand (opt.)',
      '2,5',
      'non noté',
      '—',
      '—',
      '—',
    ]);
    expect(within(german).getByText('non noté')).toHaveAttribute(
      'title',
      'Aucune note sur la période : le coefficient est retiré du calcul',
    );

    const remark = screen.getByLabelText('Appréciation du conseil de classe');
    expect(remark).toHaveValue('Bon trimestre');
    expect(remark).toBeEnabled();
    fireEvent.change(remark, { target: { value: 'Des efforts en allemand.' } });
    await userEvent.click(screen.getByRole('button', { name: "Enregistrer l'appréciation" }));
    await waitFor(() => expect(fetch.callsTo('PATCH /api/report-cards/rc-ama')).toHaveLength(1));
    expect(fetch.callsTo('PATCH /api/report-cards/rc-ama')[0].body).toEqual({ generalAppreciation: 'Des efforts en allemand.' });
    await waitFor(() =>
      expect(recordedToasts).toContainEqual(expect.objectContaining({ kind: 'success', text: 'Appréciation enregistrée' })),
    );

    // Another row closes the first; the published card's remark is read-only.
    await userEvent.click(within(table).getByRole('button', { name: 'ZINSOU Jean' }));
    expect(screen.queryByRole('table', { name: 'Matières de KOFFI Ama' })).not.toBeInTheDocument();
    const locked = screen.getByLabelText('Appréciation du conseil de classe');
    expect(locked).toBeDisabled();
    expect(locked).toHaveAttribute('placeholder', 'Bulletin publié : dépubliez pour modifier.');
    expect(screen.queryByRole('button', { name: "Enregistrer l'appréciation" })).not.toBeInTheDocument();
    await userEvent.click(within(table).getByRole('button', { name: 'ZINSOU Jean' }));
    expect(screen.queryByLabelText('Appréciation du conseil de classe')).not.toBeInTheDocument();
  });

  it('publishes, names the pupil left without grades, then locks the published remark', async () => {
    const fetch = serve({ cards: [ama, jean, eve] });
    fetch.routes[`POST ${S}/report-cards/publish`] = (req) => {
      fetch.setCards([{ ...ama, status: 'published', statusLabel: 'Publié' }, jean, eve]);
      expect(req.body).toEqual({ classroomId: 'k1', periodId: 't2', publish: true });
      return json(200, { message: '2 bulletin(s) publié(s)', skippedWithoutGrades: ['AHO Ève'] });
    };
    renderPage();
    const table = await openClass();
    await userEvent.click(within(table).getByRole('button', { name: 'KOFFI Ama' }));
    expect(screen.getByLabelText('Appréciation du conseil de classe')).toBeEnabled();
    await userEvent.click(screen.getByRole('button', { name: 'Publier' }));
    await waitFor(() =>
      expect(recordedToasts).toContainEqual({
        kind: 'success',
        text: '2 bulletin(s) publié(s)',
        options: { description: 'Sans aucune note, non publié(s) : AHO Ève' },
      }),
    );
    await waitFor(() => expect(screen.getByLabelText('Appréciation du conseil de classe')).toBeDisabled());
    expect(screen.getByLabelText('Appréciation du conseil de classe')).toHaveAttribute(
      'placeholder',
      'Bulletin publié : dépubliez pour modifier.',
    );
  });

  it('unpublishes when no draft is left', async () => {
    const fetch = serve({
      cards: [jean],
      routes: {
        [`POST ${S}/report-cards/publish`]: () => json(200, { message: '1 bulletin dépublié', skippedWithoutGrades: [] }),
      },
    });
    renderPage();
    await openClass();
    expect(screen.queryByRole('button', { name: 'Publier' })).not.toBeInTheDocument();
    await userEvent.click(screen.getByRole('button', { name: 'Dépublier' }));
    await waitFor(() => expect(fetch.callsTo(`POST ${S}/report-cards/publish`)).toHaveLength(1));
    expect(fetch.callsTo(`POST ${S}/report-cards/publish`)[0].body).toMatchObject({ publish: false });
    await waitFor(() =>
      expect(recordedToasts).toContainEqual({ kind: 'success', text: '1 bulletin dépublié', options: undefined }),
    );
  });

  it.each([
    [
      'refused',
      () => json(422, { message: "La classe n'a aucune matière au programme de l'année." }),
      {
        kind: 'error',
        text: 'Calcul impossible',
        options: { description: "La classe n'a aucune matière au programme de l'année." },
      },
    ],
    [
      'done with published cards kept',
      () => json(200, { message: '1 bulletin calculé', skippedPublished: 1 }),
      {
        kind: 'success',
        text: '1 bulletin calculé',
        options: { description: '1 bulletin(s) déjà publié(s) laissé(s) intact(s).' },
      },
    ],
  ])('computes the report cards (%s)', async (_, answer, toastSeen) => {
    const fetch = serve({ routes: { [`POST ${S}/report-cards/generate`]: answer } });
    renderPage();
    await choose('Classe', '6e A');
    expect(await screen.findByText(/^Rien n'est encore calculé/)).toBeInTheDocument();
    expect(screen.getByText('Aucun bulletin calculé pour cette classe et cette période.')).toBeInTheDocument();
    expect(screen.queryByRole('button', { name: 'PDF de la classe' })).not.toBeInTheDocument();
    await userEvent.click(screen.getByRole('button', { name: 'Calculer les bulletins' }));
    await waitFor(() => expect(recordedToasts).toContainEqual(toastSeen));
    expect(fetch.callsTo(`POST ${S}/report-cards/generate`)[0].body).toEqual({ classroomId: 'k1', periodId: 't2' });
  });

  it('never queues computing or publishing offline', async () => {
    const fetch = serve({ cards: [ama] });
    renderPage();
    await openClass();
    setNetwork(false);
    await userEvent.click(screen.getByRole('button', { name: 'Recalculer' }));
    await waitFor(() =>
      expect(recordedToasts).toContainEqual(expect.objectContaining({ kind: 'error', text: 'Calcul impossible' })),
    );
    await userEvent.click(screen.getByRole('button', { name: 'Publier' }));
    await waitFor(() =>
      expect(recordedToasts).toContainEqual(expect.objectContaining({ kind: 'error', text: 'Publication impossible' })),
    );
    expect(await queueStore.getAll()).toEqual([]);
    expect(fetch.callsTo(`POST ${S}/report-cards/generate`)).toHaveLength(1);
  });

  it('fetches the PDFs with the token and shows them from a blob link', async () => {
    const win = { closed: false, close: vi.fn(), location: { href: 'about:blank' } };
    const open = vi.spyOn(window, 'open').mockReturnValue(win as unknown as Window);
    URL.createObjectURL = vi.fn(() => 'blob:bulletins/1');
    URL.revokeObjectURL = vi.fn();
    const fetch = serve({
      cards: [ama],
      routes: {
        [`GET ${S}/report-cards/pdf`]: () =>
          new Response('%PDF-1.7', { status: 200, headers: { 'Content-Type': 'application/pdf' } }),
      },
    });
    renderPage();
    const table = await openClass();
    await userEvent.click(screen.getByRole('button', { name: 'PDF de la classe' }));
    await waitFor(() => expect(win.location.href).toBe('blob:bulletins/1'));
    expect(open).toHaveBeenCalledWith('', '_blank');
    const [classPdf] = fetch.callsTo(`GET ${S}/report-cards/pdf`);
    expect(classPdf.headers).toMatchObject({ authorization: 'Bearer tok', accept: 'application/pdf' });
    expect(new URL(classPdf.url, 'http://localhost').searchParams.get('studentId')).toBeNull();

    await userEvent.click(within(table).getByRole('button', { name: 'PDF de KOFFI Ama' }));
    await waitFor(() => expect(fetch.callsTo(`GET ${S}/report-cards/pdf`)).toHaveLength(2));
    expect(
      Object.fromEntries(new URL(fetch.callsTo(`GET ${S}/report-cards/pdf`)[1].url, 'http://localhost').searchParams),
    ).toEqual({
      classroomId: 'k1',
      periodId: 't2',
      studentId: 's-ama',
    });
    // The pupil's PDF button does not open the row.
    expect(screen.queryByLabelText('Appréciation du conseil de classe')).not.toBeInTheDocument();
  });
});
