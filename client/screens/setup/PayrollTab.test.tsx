import { describe, expect, it, vi } from 'vitest';
import { configure, render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { QueryClientProvider } from '@tanstack/react-query';
import { installFetch, json, setNetwork } from '@/test/fakes';
import { recordedToasts } from '@/test/toasts';
import { queueStore } from '@/core/offline-queue';
import { queryClient } from '@/core/query-cache';
import type { PayrollSettings, PayrollSettingsAnswer } from '@/services/staff-settings.service';
import PayrollTab from './PayrollTab';
import { setUpScreenTests } from '@/test/screen-setup';

vi.mock('sonner', () => import('@/test/toasts'));
configure({ asyncUtilTimeout: 5000 });
vi.setConfig({ testTimeout: 20000 });

const SCHOOL = 'school-1';
const YEAR = { id: 'y1', startYear: 2024, endYear: 2025 };
const PATH = `/api/schools/${SCHOOL}/payroll-settings`;
const structure: PayrollSettingsAnswer['levelsStructure'] = [
  {
    cycle: 'PRIMAIRE',
    cycleLabel: 'Primaire',
    levels: [
      { level: 'CI', label: 'CI' },
      { level: 'CP', label: 'CP' },
    ],
  },
  { cycle: 'LYCEE', cycleLabel: 'Lycee', levels: [{ level: 'Tle', label: 'Terminale' }] },
];

function serve(settings: PayrollSettings | null) {
  return installFetch({
    [`GET ${PATH}`]: () => json(200, { settings, levelsStructure: structure }),
    [`POST ${PATH}`]: () => json(200, { message: 'ok' }),
  });
}

function renderTab() {
  queryClient.clear();
  queryClient.setQueryDefaults(['payroll-settings'], { retry: false });
  return render(
    <QueryClientProvider client={queryClient}>
      <PayrollTab schoolId={SCHOOL} year={YEAR} />
    </QueryClientProvider>,
  );
}

const cycle = (name: RegExp) => screen.getByRole('button', { name });
const posted = (fetch: ReturnType<typeof installFetch>) => fetch.callsTo(`POST ${PATH}`).map((c) => c.body);
const toasts = (kind: string) => recordedToasts.filter((t) => t.kind === kind).map((t) => t.text);

setUpScreenTests();

describe('payroll tab', () => {
  it('without settings: unfolds the first cycle, applies a rate to a cycle on Enter and sends the rates above 0', async () => {
    const fetch = serve(null);
    renderTab();
    expect(await screen.findByRole('button', { name: 'Primaire (2 niveaux, 0 configures)' })).toHaveAttribute(
      'aria-expanded',
      'true',
    );
    expect(cycle(/^Lycee/)).toHaveAttribute('aria-expanded', 'false');
    expect(screen.queryByLabelText('Terminale')).not.toBeInTheDocument();

    await userEvent.type(screen.getByPlaceholderText('Taux XOF'), '2500{Enter}');
    expect(screen.getByLabelText('CI')).toHaveValue(2500);
    expect(screen.getByLabelText('CP')).toHaveValue(2500);
    expect(cycle(/^Primaire/)).toHaveAccessibleName('Primaire (2 niveaux, 2 configures)');
    // Enter applied the rate; it did not save.
    expect(posted(fetch)).toEqual([]);

    await userEvent.clear(screen.getByLabelText('CP'));
    await userEvent.type(screen.getByLabelText('CP'), '0');
    await userEvent.click(cycle(/^Lycee/));
    await userEvent.type(screen.getByLabelText('Terminale'), '3000');
    await userEvent.type(screen.getByLabelText('Coefficient seances supplementaires'), '1.5');
    await userEvent.type(screen.getByLabelText('Taux de retenue fiscale (%)'), '3.75');
    await userEvent.click(screen.getByRole('button', { name: 'Enregistrer' }));

    await waitFor(() =>
      expect(posted(fetch)).toEqual([
        {
          yearId: 'y1',
          defaultHourlyRates: [
            { level: 'CI', rate: 2500 },
            { level: 'Tle', rate: 3000 },
          ],
          extraSessionCoefficient: 1.5,
          payrollGenerationDay: null,
          calculationPeriod: 'monthly',
          taxRate: 3.75,
        },
      ]),
    );
    await waitFor(() => expect(toasts('success')).toEqual(['Parametres de remuneration enregistres']));
  });

  it('with settings: unfolds every cycle with the saved values, and reports a refusal', async () => {
    const fetch = serve({
      defaultHourlyRates: [{ level: 'Tle', rate: 3200 }],
      extraSessionCoefficient: 1.25,
      payrollGenerationDay: 25,
      calculationPeriod: 'bimonthly',
      taxRate: 2,
    });
    fetch.routes[`POST ${PATH}`] = () => json(422, { message: 'Le jour doit être compris entre 1 et 28.' });
    renderTab();
    expect(await screen.findByRole('button', { name: 'Lycee (1 niveaux, 1 configures)' })).toHaveAttribute(
      'aria-expanded',
      'true',
    );
    expect(cycle(/^Primaire/)).toHaveAttribute('aria-expanded', 'true');
    expect(screen.getByLabelText('Terminale')).toHaveValue(3200);
    expect(screen.getByLabelText('Jour de generation des etats de paiement')).toHaveValue(25);
    expect(screen.getByRole('combobox')).toHaveTextContent('Bimensuelle');

    // An empty "Appliquer a tous" changes nothing.
    await userEvent.type(screen.getAllByPlaceholderText('Taux XOF')[1], '{Enter}');
    expect(screen.getByLabelText('Terminale')).toHaveValue(3200);

    await userEvent.click(screen.getByRole('button', { name: 'Enregistrer' }));
    await waitFor(() => expect(toasts('error')).toEqual(['Le jour doit être compris entre 1 et 28.']));
    expect(posted(fetch)[0]).toMatchObject({ calculationPeriod: 'bimonthly', payrollGenerationDay: 25, taxRate: 2 });
  });

  it('offline, queues the settings and keeps the form', async () => {
    const fetch = serve(null);
    renderTab();
    await userEvent.type(await screen.findByLabelText('CI'), '1800');
    setNetwork(false);
    await userEvent.click(screen.getByRole('button', { name: 'Enregistrer' }));
    await waitFor(() => expect(toasts('success')).toEqual(['Modification enregistrée hors-ligne']));
    const queued = await queueStore.getAll();
    expect(
      queued.map((q) => [
        q.method,
        new URL(q.endpoint, 'http://x').pathname,
        (q.body as { defaultHourlyRates: unknown }).defaultHourlyRates,
      ]),
    ).toEqual([['POST', PATH, [{ level: 'CI', rate: 1800 }]]]);
    expect(posted(fetch)).toEqual([]);
    expect(screen.getByLabelText('CI')).toHaveValue(1800);
  });
});
