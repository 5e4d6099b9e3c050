import { useState, type FormEvent, type KeyboardEvent } from 'react';
import { useMutation, useQuery, useQueryClient } from '@tanstack/react-query';
import { toast } from 'sonner';
import { ChevronDown, ChevronRight, Save } from 'lucide-react';
import { Alert } from '@/components/Alert';
import { Button } from '@/components/Button';
import { Card, CardContent, CardHeader } from '@/components/Card';
import { FormField } from '@/components/FormField';
import { Input } from '@/components/Input';
import { Select } from '@/components/Select';
import { Skeleton } from '@/components/Skeleton';
import { isQueuedOffline } from '@/core/query-cache';
import {
  getPayrollSettings,
  payrollSettingsKey,
  savePayrollSettings,
  type CalculationPeriod,
  type PayrollCycle,
} from '@/services/staff-settings.service';
import { errorText } from './errors';
import { applyToCycle, cycleHeading, formFromSettings, initiallyFolded, payrollBody, type PayrollForm } from './payroll-rules';
import type { SettingsTabProps } from './settings-tabs';

const RATES_DESCRIPTION =
  "Definissez le taux horaire par defaut pour chaque niveau. Ce taux pourra etre ajuste individuellement lors de l'affectation d'un enseignant.";
const PERIOD_OPTIONS = [
  { value: 'monthly', label: 'Mensuelle' },
  { value: 'bimonthly', label: 'Bimensuelle' },
];

/** "Remunerations": default hourly rates and payroll parameters of the selected year. */
export default function PayrollTab({ schoolId, year }: SettingsTabProps) {
  if (!schoolId || !year?.id) return null;
  // Another school or year starts from its own settings.
  return <PayrollEditor key={`${schoolId}\n${year.id}`} schoolId={schoolId} yearId={year.id} />;
}

export { PayrollTab };

function PayrollEditor({ schoolId, yearId }: { schoolId: string; yearId: string }) {
  const queryClient = useQueryClient();
  const query = useQuery({
    queryKey: payrollSettingsKey(schoolId, yearId),
    queryFn: () => getPayrollSettings(schoolId, yearId),
  });
  // The form and the folded cycles are set once, from the first answer.
  const [form, setForm] = useState<PayrollForm | null>(null);
  const [folded, setFolded] = useState<Set<string>>(new Set());
  if (form === null && query.data) {
    setForm(formFromSettings(query.data));
    setFolded(initiallyFolded(query.data));
  }

  const save = useMutation({
    mutationFn: (values: PayrollForm) => savePayrollSettings(schoolId, payrollBody(yearId, values)),
    onSuccess: (result) => {
      // Queued offline, the API client has already said so.
      if (isQueuedOffline(result)) return;
      toast.success('Parametres de remuneration enregistres');
      // Every copy of the school's settings, the year-less one of the assignment form too.
      void queryClient.invalidateQueries({ queryKey: payrollSettingsKey(schoolId) });
    },
    onError: (error) => toast.error(errorText(error)),
  });

  if (!query.data || form === null) {
    return (
      <Card>
        <CardHeader title="Taux horaires par defaut" description={RATES_DESCRIPTION} />
        <CardContent>
          {query.isError ? (
            <Alert tone="danger" title="Erreur">
              {errorText(query.error)}
            </Alert>
          ) : (
            <div className="flex flex-col gap-3" aria-busy="true">
              <Skeleton className="h-12 w-full" />
              <Skeleton className="h-12 w-full" />
              <Skeleton className="h-12 w-full" />
            </div>
          )}
        </CardContent>
      </Card>
    );
  }

  const set = (fields: Partial<PayrollForm>) => setForm({ ...form, ...fields });
  const toggleFold = (cycle: string) => {
    const next = new Set(folded);
    if (next.has(cycle)) next.delete(cycle);
    else next.add(cycle);
    setFolded(next);
  };
  const submit = (event: FormEvent) => {
    event.preventDefault();
    save.mutate(form);
  };

  return (
    // The bounds of the inputs guide typing; the service judges the values and says why in French.
    <form onSubmit={submit} noValidate className="flex flex-col gap-4 sm:gap-6" aria-label="Remunerations">
      <Card>
        <CardHeader title="Taux horaires par defaut" description={RATES_DESCRIPTION} />
        <CardContent className="flex flex-col gap-3">
          {query.data.levelsStructure.map((cycle) => (
            <CycleBlock
              key={cycle.cycle}
              cycle={cycle}
              rates={form.rates}
              open={!folded.has(cycle.cycle)}
              onToggle={() => toggleFold(cycle.cycle)}
              onRates={(rates) => set({ rates })}
            />
          ))}
        </CardContent>
      </Card>

      <Card>
        <CardHeader title="Parametres generaux" />
        <CardContent className="grid grid-cols-1 gap-4 md:grid-cols-2">
          <FormField
            label="Coefficient seances supplementaires"
            hint="Multiplicateur applique au taux horaire pour les seances supplementaires (ex: 1.5 = +50%)"
          >
            <Input
              type="number"
              inputMode="decimal"
              min={1}
              step={0.1}
              placeholder="1.5"
              value={form.extraSessionCoefficient}
              onChange={(event) => set({ extraSessionCoefficient: event.target.value })}
            />
          </FormField>
          <FormField
            label="Jour de generation des etats de paiement"
            hint="Jour du mois ou les etats de paiement seront generes automatiquement (1-28)"
          >
            <Input
              type="number"
              inputMode="numeric"
              min={1}
              max={28}
              step={1}
              placeholder="25"
              value={form.payrollGenerationDay}
              onChange={(event) => set({ payrollGenerationDay: event.target.value })}
            />
          </FormField>
          <FormField label="Periode de calcul" hint="Determine comment les heures sont agregees pour le bulletin de paie">
            <Select
              value={form.calculationPeriod}
              onValueChange={(value) => set({ calculationPeriod: value as CalculationPeriod })}
              options={PERIOD_OPTIONS}
            />
          </FormField>
          <FormField
            label="Taux de retenue fiscale (%)"
            hint="Pourcentage preleve sur les salaires au titre de l'impot. Certains enseignants pourront etre exemptes individuellement lors de la generation de l'etat."
          >
            <Input
              type="number"
              inputMode="decimal"
              min={0}
              max={100}
              step={0.01}
              value={form.taxRate}
              onChange={(event) => set({ taxRate: event.target.value })}
            />
          </FormField>
        </CardContent>
      </Card>

      <div className="flex justify-end">
        <Button type="submit" loading={save.isPending} loadingText="Enregistrement...">
          <Save aria-hidden />
          Enregistrer
        </Button>
      </div>
    </form>
  );
}

function CycleBlock({
  cycle,
  rates,
  open,
  onToggle,
  onRates,
}: {
  cycle: PayrollCycle;
  rates: Record<string, string>;
  open: boolean;
  onToggle: () => void;
  onRates: (rates: Record<string, string>) => void;
}) {
  const [everyLevel, setEveryLevel] = useState('');
  const panelId = `payroll-cycle-${cycle.cycle}`;
  // Enter copies the value to the cycle's levels instead of submitting the form.
  const applyOnEnter = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key !== 'Enter') return;
    event.preventDefault();
    if (everyLevel.trim() !== '') onRates(applyToCycle(rates, cycle, everyLevel));
  };
  return (
    <section className="rounded-md border border-slate-200">
      <button
        type="button"
        className="flex w-full items-center gap-2 rounded-md px-3 py-2.5 text-left text-sm font-semibold text-slate-800 hover:bg-slate-50 focus-visible:outline-2 focus-visible:outline-brand-500"
        aria-expanded={open}
        aria-controls={panelId}
        onClick={onToggle}
      >
        {open ? <ChevronDown className="size-4" aria-hidden /> : <ChevronRight className="size-4" aria-hidden />}
        {cycleHeading(cycle, rates)}
      </button>
      {open ? (
        <div id={panelId} className="flex flex-col gap-3 border-t border-slate-200 px-3 py-3">
          <div className="flex flex-wrap items-center gap-2 text-sm text-slate-700">
            <label htmlFor={`${panelId}-all`}>Appliquer a tous :</label>
            <Input
              id={`${panelId}-all`}
              type="number"
              inputMode="numeric"
              min={0}
              placeholder="Taux XOF"
              className="h-9 w-36"
              value={everyLevel}
              onChange={(event) => setEveryLevel(event.target.value)}
              onKeyDown={applyOnEnter}
            />
            <span className="text-xs text-slate-500">(Entree pour appliquer)</span>
          </div>
          <div className="grid grid-cols-1 gap-3 sm:grid-cols-2 lg:grid-cols-3 xl:grid-cols-4">
            {cycle.levels.map(({ level, label }) => (
              <div key={level} className="flex flex-col gap-1">
                <label htmlFor={`${panelId}-${level}`} className="text-sm text-slate-700">
                  {label}
                </label>
                <div className="flex items-center gap-2">
                  <Input
                    id={`${panelId}-${level}`}
                    type="number"
                    inputMode="numeric"
                    min={0}
                    step={1}
                    className="h-9 min-w-0 flex-1"
                    value={rates[level] ?? ''}
                    onChange={(event) => onRates({ ...rates, [level]: event.target.value })}
                  />
                  <span className="shrink-0 text-xs text-slate-500">XOF/h</span>
                </div>
              </div>
            ))}
          </div>
        </div>
      ) : null}
    </section>
  );
}
