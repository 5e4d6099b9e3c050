import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { configure, act, render, renderHook, screen, waitFor } from '@testing-library/react';
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import type { ReactNode } from 'react';
import { installFetch, json, setNetwork, signIn, type FakeRequest } from '@/test/fakes';
import { academicYearLabel, defaultAcademicYearId } from './academic-years';
import { schoolToAdopt, type ManagementContext } from './management-context';
import { MANAGEMENT_SCHOOL_KEY, TEACHER_SCHOOL_KEY } from './school-storage';
import { useSelectedSchoolStore } from './selected-school.store';
import { useTeacherSchoolStore } from './teacher-school.store';
import { useSelectedSchool } from './useSelectedSchool';
import { useSyncOnChange } from './useSyncOnChange';
import { SchoolPageFrame } from './SchoolPageFrame';
import { useAcademicYear } from './useAcademicYear';

vi.mock('sonner', () => import('@/test/toasts'));

// The machine running the suite may be busy: give asynchronous screens time to settle.
configure({ asyncUtilTimeout: 5000 });

const A = { id: 'a', name: 'Lycée A', roleLabels: ['Directeur'] };
const B = { id: 'b', name: 'Collège B', roleLabels: ['Censeur', 'Enseignant'] };

const context = (school: string | null, schools = [A, B], hasAccess = true): ManagementContext => ({
  hasAccess,
  school: school ? { id: school, name: `École ${school}` } : null,
  availableSchools: schools,
});

describe('school to adopt after reading the context', () => {
  it.each([
    { case: 'first visit', stored: null, ctx: context('a'), adopt: 'a' },
    { case: 'stored school still available', stored: 'b', ctx: context('b'), adopt: null },
    { case: 'stored school removed', stored: 'z', ctx: context('a'), adopt: 'a' },
    { case: 'context already about the stored school', stored: 'z', ctx: context('z'), adopt: null },
    { case: 'no access', stored: null, ctx: context('a', [A, B], false), adopt: null },
    { case: 'no school in the answer', stored: null, ctx: context(null), adopt: null },
    { case: 'not loaded yet', stored: null, ctx: undefined, adopt: null },
  ])('$case', ({ stored, ctx, adopt }) => {
    expect(schoolToAdopt(stored, ctx)).toBe(adopt);
  });
});

function wrapper() {
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  return ({ children }: { children: ReactNode }) => <QueryClientProvider client={client}>{children}</QueryClientProvider>;
}

beforeEach(() => {
  localStorage.clear();
  setNetwork(true);
  signIn('tok');
});

afterEach(() => vi.unstubAllGlobals());

describe('useSelectedSchool', () => {
  /** The service proposes school "a" when asked for none or for a school the user lost. */
  function serveContexts() {
    return installFetch({
      'GET /api/dashboard/director': (req: FakeRequest) => {
        const asked = new URL(req.url, 'http://x').searchParams.get('schoolId');
        return json(200, context(asked === 'a' || asked === 'b' ? asked : 'a'));
      },
    });
  }
  const asked = (f: ReturnType<typeof installFetch>) =>
    f.callsTo('GET /api/dashboard/director').map((c) => new URL(c.url, 'http://x').searchParams.get('schoolId'));

  it.each([
    { case: 'first visit', stored: null, requests: [null, 'a'] },
    { case: 'stored school removed from the user', stored: 'gone', requests: ['gone', 'a'] },
    { case: 'stored school still there', stored: 'b', requests: ['b'] },
  ])('$case', async ({ stored, requests }) => {
    useSelectedSchoolStore.getState().setSchoolId(stored);
    const f = serveContexts();
    const { result } = renderHook(() => useSelectedSchool(), { wrapper: wrapper() });
    const expected = requests[requests.length - 1];
    await waitFor(() => expect(result.current.schoolId).toBe(expected));
    expect(asked(f)).toEqual(requests);
    expect(localStorage.getItem(MANAGEMENT_SCHOOL_KEY)).toBe(expected);
    expect(result.current.hasMultipleSchools).toBe(true);
  });

  it('choosing a school stores it, reloads the context and calls back', async () => {
    useSelectedSchoolStore.getState().setSchoolId('a');
    const f = serveContexts();
    const onChange = vi.fn();
    const { result } = renderHook(() => useSelectedSchool(onChange), { wrapper: wrapper() });
    await waitFor(() => expect(result.current.schoolId).toBe('a'));
    act(() => result.current.handleSchoolChange('b'));
    await waitFor(() => expect(result.current.schoolId).toBe('b'));
    expect(onChange).toHaveBeenCalledWith('b');
    expect(localStorage.getItem(MANAGEMENT_SCHOOL_KEY)).toBe('b');
    expect(asked(f)).toEqual(['a', 'b']);
  });

  it('a context that cannot be loaded leaves the selection as it was', async () => {
    useSelectedSchoolStore.getState().setSchoolId('b');
    installFetch({ 'GET /api/dashboard/director': () => json(500, {}) });
    const { result } = renderHook(() => useSelectedSchool(), { wrapper: wrapper() });
    await waitFor(() => expect(result.current.isError).toBe(true));
    expect(localStorage.getItem(MANAGEMENT_SCHOOL_KEY)).toBe('b');
  });
});

describe('teacher school store', () => {
  it.each([
    { stored: null, schools: [A, B], selected: 'a' },
    { stored: 'b', schools: [A, B], selected: 'b' },
    { stored: 'gone', schools: [B, A], selected: 'b' },
    { stored: 'gone', schools: [], selected: 'gone' },
  ])('stored $stored with $schools.length schools → $selected', ({ stored, schools, selected }) => {
    if (stored) localStorage.setItem(TEACHER_SCHOOL_KEY, stored);
    useTeacherSchoolStore.setState({ selectedSchoolId: stored, schools: [] });
    useTeacherSchoolStore.getState().setSchools(schools);
    expect(useTeacherSchoolStore.getState().selectedSchoolId).toBe(selected);
    expect(localStorage.getItem(TEACHER_SCHOOL_KEY)).toBe(selected);
  });
});

describe('academic years', () => {
  const years = [
    { id: 'y1', startYear: 2023, endYear: 2024 },
    { id: 'y2', startYear: 2024, endYear: 2025, inProgress: true },
  ];
  it('labels and default', () => {
    expect(years.map(academicYearLabel)).toEqual(['2023-2024', '2024-2025 (en cours)']);
    expect(defaultAcademicYearId(years)).toBe('y2');
    expect(defaultAcademicYearId([years[0]])).toBe('y1');
    expect(defaultAcademicYearId([])).toBeNull();
  });

  it('keeps the choice while it exists', () => {
    const { result, rerender } = renderHook(({ list }) => useAcademicYear(list), { initialProps: { list: years } });
    expect(result.current[0]).toBe('y2');
    act(() => result.current[1]('y1'));
    expect(result.current[0]).toBe('y1');
    rerender({ list: [years[1]] });
    expect(result.current[0]).toBe('y2');
  });
});

describe('school page frame', () => {
  const base = { schoolId: 'a', hasMultipleSchools: false, handleSchoolChange: vi.fn(), error: null };
  const renderFrame = (ctx: Parameters<typeof SchoolPageFrame>[0]['context'], accented = false) =>
    render(
      <QueryClientProvider client={new QueryClient()}>
        <SchoolPageFrame caption="Inscriptions" context={ctx} accentedTexts={accented}>
          <p>Contenu</p>
        </SchoolPageFrame>
      </QueryClientProvider>,
    );

  it.each([
    {
      case: 'refused with a message',
      data: { ...context('a'), hasAccess: false, message: 'Aucun rôle ici' },
      accented: false,
      title: 'Acces refuse',
      text: 'Aucun rôle ici',
    },
    {
      case: 'refused without a message',
      data: { ...context('a'), hasAccess: false },
      accented: false,
      title: 'Acces refuse',
      text: "Vous n'avez pas acces a cette page.",
    },
    {
      case: 'refused, accented screen',
      data: { ...context('a'), hasAccess: false },
      accented: true,
      title: 'Accès refusé',
      text: "Vous n'avez pas accès à cette page.",
    },
  ])('$case', ({ data, accented, title, text }) => {
    renderFrame({ ...base, dashboardData: data, isLoading: false, isError: false }, accented);
    expect(screen.getByRole('alert')).toHaveTextContent(title);
    expect(screen.getByRole('alert')).toHaveTextContent(text);
    expect(screen.queryByText('Contenu')).not.toBeInTheDocument();
    expect(screen.queryByText('Inscriptions')).not.toBeInTheDocument();
  });

  it('a failed read shows the access alert alone', () => {
    renderFrame({ ...base, dashboardData: undefined, isLoading: false, isError: true });
    expect(screen.getByRole('alert')).toHaveTextContent("Acces refuseVous n'avez pas acces a cette page.");
    expect(screen.queryByText('Contenu')).not.toBeInTheDocument();
  });

  it('a failed re-read keeps the context already read', () => {
    renderFrame({ ...base, dashboardData: context('a', [A]), isLoading: false, isError: true });
    expect(screen.queryByRole('alert')).not.toBeInTheDocument();
    expect(screen.getByText('Contenu')).toBeInTheDocument();
  });

  it('shows placeholders while loading', () => {
    const { container } = renderFrame({ ...base, dashboardData: undefined, isLoading: true, isError: false });
    expect(container.querySelectorAll('.animate-pulse')).toHaveLength(2);
    expect(screen.queryByText('Contenu')).not.toBeInTheDocument();
  });

  it('shows the caption over the school name, then the screen', () => {
    renderFrame({ ...base, dashboardData: context('a', [A]), isLoading: false, isError: false });
    expect(screen.getByText('Inscriptions')).toBeInTheDocument();
    expect(screen.getByText('École a')).toBeInTheDocument();
    expect(screen.getByText('Contenu')).toBeInTheDocument();
    // One school: no school selector.
    expect(screen.queryByRole('combobox', { name: 'École' })).not.toBeInTheDocument();
  });

  it('offers the school selector with several schools', () => {
    renderFrame({ ...base, dashboardData: context('a'), hasMultipleSchools: true, isLoading: false, isError: false });
    expect(screen.getByRole('combobox', { name: 'École' })).toHaveTextContent('Lycée A');
  });
});

describe('useSyncOnChange', () => {
  it('runs on the first render and whenever the key changes', () => {
    const action = vi.fn();
    const { rerender } = renderHook(({ key }) => useSyncOnChange(key, action), { initialProps: { key: 'a' } });
    rerender({ key: 'a' });
    rerender({ key: 'b' });
    rerender({ key: 'b' });
    rerender({ key: 'a' });
    expect(action).toHaveBeenCalledTimes(3);
  });
});
