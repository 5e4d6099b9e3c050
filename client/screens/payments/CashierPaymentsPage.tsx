import { useState } from 'react';
import { keepPreviousData, useQuery, useQueryClient } from '@tanstack/react-query';
import { CalendarDays, CalendarRange, Clock, Plus, Wallet } from 'lucide-react';
import { Button } from '@/components/Button';
import { Card, Page } from '@/components/Card';
import { CounterCard, CounterGrid } from '@/components/CounterCard';
import { Select } from '@/components/Select';
import { Skeleton } from '@/components/Skeleton';
import { academicYearLabel } from '@/core/navigation/academic-years';
import { useDocumentTitle, usePageTitle } from '@/core/page-title';
import { useAcademicYears } from '@/services/useAcademicYears';
import { cashierPaymentsKey, getCashierDesk, type PaymentFilters, type Tally } from '@/services/payments.service';
import { AccessAlert } from './AccessAlert';
import { groupDigits, methodParam, operationsText, pendingText, retryUnlessRefused } from './payment-rules';
import { PaymentFlow } from './PaymentFlow';
import { INITIAL_CONTROLS, PaymentListPanel, type ListControls } from './PaymentListPanel';

/** "Scolarités" of the cashier area: the desk's payments and what this cashier collected. */
export default function CashierPaymentsPage() {
  usePageTitle('Scolarités');
  useDocumentTitle('Scolarités');
  const queryClient = useQueryClient();
  const { years: yearList, yearId, setYearId, pending: yearsPending } = useAcademicYears();
  // The school chosen here; until then the service picks the cashier's first school.
  const [chosenSchool, setChosenSchool] = useState<string | null>(null);
  const [controls, setControls] = useState<ListControls>(INITIAL_CONTROLS);
  const [recording, setRecording] = useState(false);

  const filters: PaymentFilters = { ...controls, method: methodParam(controls.method), yearId };
  const desk = useQuery({
    queryKey: cashierPaymentsKey(chosenSchool, filters),
    queryFn: () => getCashierDesk(chosenSchool, filters),
    retry: retryUnlessRefused,
    enabled: !yearsPending,
    staleTime: 0,
    gcTime: 0,
    placeholderData: keepPreviousData,
  });

  const toFirstPage = () => setControls((current) => ({ ...current, page: 1 }));
  const changeYear = (id: string) => {
    setYearId(id);
    toFirstPage();
  };
  const changeSchool = (id: string) => {
    setChosenSchool(id);
    toFirstPage();
  };

  if (desk.isPending) {
    return (
      <Page aria-busy="true">
        <Skeleton className="h-24 w-full rounded-lg" />
        <CounterGrid>
          {[0, 1, 2, 3].map((i) => (
            <Skeleton key={i} className="h-24 rounded-lg" />
          ))}
        </CounterGrid>
        <Skeleton className="h-72 w-full rounded-lg" />
      </Page>
    );
  }
  // Never cached: a failed read, offline included, leaves nothing but the alert.
  if (desk.isError || !desk.data?.hasAccess) {
    return (
      <Page>
        <AccessAlert error={desk.error} message={desk.isError ? null : desk.data?.message} />
      </Page>
    );
  }

  const data = desk.data;
  const schoolId = data.school?.id ?? chosenSchool;
  const schools = data.availableSchools ?? [];
  const stats = data.stats ?? {};
  const pending = data.pendingCount ?? 0;
  return (
    <Page>
      <Card className="flex flex-col gap-4 p-4 sm:flex-row sm:items-center sm:justify-between sm:p-5">
        <div className="min-w-0">
          <p className="text-sm font-medium text-slate-500">Ma caisse</p>
          <h1 className="truncate text-lg font-semibold text-slate-900">{data.school?.name}</h1>
        </div>
        <div className="flex flex-col gap-2 sm:flex-row sm:items-center">
          {yearList?.length ? (
            <Select
              aria-label="Année académique"
              placeholder="Année académique"
              className="w-full sm:w-52"
              value={yearId ?? undefined}
              onValueChange={changeYear}
              options={yearList.map((year) => ({ value: year.id, label: academicYearLabel(year) }))}
            />
          ) : null}
          {schools.length > 1 ? (
            <Select
              aria-label="École"
              className="w-full sm:w-60"
              value={schoolId ?? undefined}
              onValueChange={changeSchool}
              options={schools.map((school) => ({ value: school.id, label: school.name }))}
            />
          ) : null}
          <Button onClick={() => setRecording(true)} disabled={!schoolId}>
            <Plus aria-hidden />
            Enregistrer une scolarité
          </Button>
        </div>
      </Card>

      <CounterGrid>
        <TallyCard label="Encaissé aujourd'hui" tally={stats.today} tone="success" icon={<Wallet />} />
        <TallyCard label="Encaissé ce mois-ci" tally={stats.month} tone="info" icon={<CalendarDays />} />
        <TallyCard label="Total de l'année scolaire" tally={stats.year} tone="neutral" icon={<CalendarRange />} />
        <CounterCard
          label="En attente de confirmation"
          value={pending}
          hint={pendingText(pending)}
          icon={<Clock />}
          tone="warning"
        />
      </CounterGrid>

      <PaymentListPanel
        controls={controls}
        onChange={setControls}
        payments={data.items}
        view={data.view}
        loading={false}
        fetching={desk.isFetching}
        onRefresh={() => void queryClient.invalidateQueries({ queryKey: ['cashier-payments'] })}
      />

      {recording && schoolId ? (
        <PaymentFlow schoolId={schoolId} yearId={yearId} onClose={() => setRecording(false)} onPaid={() => undefined} />
      ) : null}
    </Page>
  );
}

function TallyCard({
  label,
  tally,
  tone,
  icon,
}: {
  label: string;
  tally: Tally | undefined;
  tone: 'success' | 'info' | 'neutral';
  icon: React.ReactNode;
}) {
  return (
    <CounterCard
      label={label}
      value={`${groupDigits(tally?.amount)} FCFA`}
      hint={operationsText(tally?.count ?? 0)}
      icon={icon}
      tone={tone}
    />
  );
}
