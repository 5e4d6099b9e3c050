import { describe, expect, it, vi } from 'vitest';
import { configure, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { QueryClientProvider } from '@tanstack/react-query';
import { installFetch, json } from '@/test/fakes';
import { recordedToasts } from '@/test/toasts';
import { queryClient } from '@/core/query-cache';
import type { SchoolSeries, SchoolSeriesAnswer } from '@/services/school-calendar.service';
import SeriesTab from './SeriesTab';
import { setUpScreenTests } from '@/test/screen-setup';

vi.mock('sonner', () => import('@/test/toasts'));
configure({ asyncUtilTimeout: 5000 });
vi.setConfig({ testTimeout: 20000 });

const SCHOOL = 'school-1';
const YEAR = { id: 'y1', startYear: 2024, endYear: 2025 };
const PATH = `/api/schools/${SCHOOL}/series`;

const series = (code: string, categoryLabel: string, usageCount: number, levels: string[] = []): SchoolSeries => ({
  code,
  label: `Série ${code}`,
  category: categoryLabel.toUpperCase(),
  categoryLabel,
  levels,
  usageCount,
});
const items = [series('A1', 'Littéraire', 0), series('C', 'Scientifique', 0, ['2nde', 'Tle']), series('D', 'Scientifique', 2)];

function serve(selection: Pick<SchoolSeriesAnswer, 'allEnabled' | 'enabledCodes'>) {
  return installFetch({
    [`GET ${PATH}`]: () => json(200, { items, levelLabels: { '2nde': 'Seconde', Tle: 'Terminale' }, ...selection }),
    [`PUT ${PATH}`]: () => json(200, { message: 'Séries / filières enregistrées' }),
  });
}

function renderTab() {
  queryClient.clear();
  queryClient.setQueryDefaults(['school-series'], { retry: false });
  return render(
    <QueryClientProvider client={queryClient}>
      <SeriesTab schoolId={SCHOOL} year={YEAR} />
    </QueryClientProvider>,
  );
}

const box = (code: string) => screen.getByRole('checkbox', { name: new RegExp(`^${code} Série`) });
const sent = (fetch: ReturnType<typeof installFetch>) => fetch.callsTo(`PUT ${PATH}`).map((c) => c.body);
const toasts = (kind: string) => recordedToasts.filter((t) => t.kind === kind).map((t) => t.text);

setUpScreenTests();

describe('series tab', () => {
  it('ticks everything for a school that follows the catalogue and refuses unticking a used series', async () => {
    const fetch = serve({ allEnabled: true, enabledCodes: [] });
    renderTab();
    expect(await screen.findByText('Tout le catalogue est proposé.')).toBeInTheDocument();
    expect(screen.getAllByRole('checkbox').map((b) => (b as HTMLInputElement).checked)).toEqual([true, true, true]);
    expect(screen.getByRole('button', { name: 'Tout cocher' })).toBeDisabled();

    // Listed by category, with their levels and their classes.
    const scientific = screen.getByRole('region', { name: 'Scientifique' });
    expect(within(scientific).getAllByRole('checkbox')).toHaveLength(2);
    const [c, d] = within(scientific).getAllByRole('listitem');
    expect(within(c).getByText('Seconde')).toBeInTheDocument();
    expect(within(c).getByText('Terminale')).toBeInTheDocument();
    expect(within(d).getByText('Tous les niveaux')).toBeInTheDocument();
    expect(within(d).getByText('2 classe(s)')).toBeInTheDocument();

    await userEvent.click(box('D'));
    expect(toasts('error')).toEqual(['2 classe(s) utilisent D : impossible de la retirer.']);
    expect(box('D')).toBeChecked();

    await userEvent.click(box('A1'));
    expect(screen.getByText('2 série(s) / filière(s) sélectionnée(s).')).toBeInTheDocument();
    await userEvent.click(screen.getByRole('button', { name: 'Enregistrer' }));
    await waitFor(() => expect(sent(fetch)).toEqual([{ codes: ['C', 'D'] }]));
    await waitFor(() => expect(toasts('success')).toEqual(['Séries / filières enregistrées']));
  });

  it('sends an empty list when every series is ticked, and marks the class forms stale', async () => {
    const fetch = serve({ allEnabled: false, enabledCodes: ['D'] });
    renderTab();
    expect(await screen.findByText('1 série(s) / filière(s) sélectionnée(s).')).toBeInTheDocument();
    queryClient.setQueryData(['classroom-config', SCHOOL], { levels: [] });
    await userEvent.click(screen.getByRole('button', { name: 'Tout cocher' }));
    expect(screen.getByText('Tout le catalogue est proposé.')).toBeInTheDocument();
    await userEvent.click(screen.getByRole('button', { name: 'Enregistrer' }));
    await waitFor(() => expect(sent(fetch)).toEqual([{ codes: [] }]));
    await waitFor(() => expect(queryClient.getQueryState(['classroom-config', SCHOOL])?.isInvalidated).toBe(true));
  });

  it('refuses an empty selection, since the service would read it as the whole catalogue', async () => {
    const fetch = serve({ allEnabled: false, enabledCodes: ['A1'] });
    renderTab();
    await userEvent.click(await screen.findByRole('checkbox', { name: /^A1 Série/ }));
    expect(screen.getByText('0 série(s) / filière(s) sélectionnée(s).')).toBeInTheDocument();
    await userEvent.click(screen.getByRole('button', { name: 'Enregistrer' }));
    expect(toasts('error')).toEqual(['Sélectionnez au moins une série / filière']);
    expect(sent(fetch)).toEqual([]);
  });

  it('returns to the saved selection when the save fails', async () => {
    const fetch = serve({ allEnabled: false, enabledCodes: ['A1', 'D'] });
    fetch.routes[`PUT ${PATH}`] = () => json(422, { message: '1 classe(s) utilisent C : impossible de la retirer.' });
    renderTab();
    await userEvent.click(await screen.findByRole('checkbox', { name: /^C Série/ }));
    await userEvent.click(box('A1'));
    await userEvent.click(screen.getByRole('button', { name: 'Enregistrer' }));
    await waitFor(() => expect(toasts('error')).toEqual(['1 classe(s) utilisent C : impossible de la retirer.']));
    await waitFor(() => expect(box('A1')).toBeChecked());
    expect(box('C')).not.toBeChecked();
    expect(box('D')).toBeChecked();
  });
});
