import { useState } from 'react';
import { keepPreviousData, useQuery, useQueryClient } from '@tanstack/react-query';
import { CheckCircle2, Clock, Plus, Receipt, Wallet } from 'lucide-react';
import { Button } from '@/components/Button';
import { Page } from '@/components/Card';
import { CounterCard, CounterGrid } from '@/components/CounterCard';
import { SchoolPageFrame } from '@/core/navigation/SchoolPageFrame';
import { useSelectedSchool } from '@/core/navigation/useSelectedSchool';
import { useDocumentTitle, usePageTitle } from '@/core/page-title';
import { useAcademicYears } from '@/services/useAcademicYears';
import { listSchoolPayments, schoolPaymentsKey, type PaymentFilters } from '@/services/payments.service';
import { AccessAlert } from './AccessAlert';
import { groupDigits, methodParam, pageCounters, retryUnlessRefused } from './payment-rules';
import { PaymentFlow } from './PaymentFlow';
import { INITIAL_CONTROLS, PaymentListPanel, type ListControls } from './PaymentListPanel';

/** "Scolarités": the school's tuition payments, with the counters of the page shown. */
export default function PaymentsPage() {
  usePageTitle('Scolarités');
  useDocumentTitle('Scolarités');
  const context = useSelectedSchool();
  const { years: yearList, yearId, setYearId } = useAcademicYears();
  const [recording, setRecording] = useState(false);
  const schoolId = context.schoolId;

  return (
    <Page>
      <SchoolPageFrame
        caption="Paiements"
        context={context}
        accentedTexts
        years={yearList}
        yearId={yearId}
        onYearChange={setYearId}
        invalidateKeys={[['school-payments']]}
        actions={
          schoolId ? (
            <Button onClick={() => setRecording(true)}>
              <Plus aria-hidden />
              Enregistrer un paiement
            </Button>
          ) : null
        }
      >
        {schoolId ? <SchoolPayments key={`${schoolId}:${yearId}`} schoolId={schoolId} yearId={yearId} /> : null}
      </SchoolPageFrame>
      {recording && schoolId ? (
        <PaymentFlow schoolId={schoolId} yearId={yearId} onClose={() => setRecording(false)} onPaid={() => undefined} />
      ) : null}
    </Page>
  );
}

function SchoolPayments({ schoolId, yearId }: { schoolId: string; yearId: string | null }) {
  const queryClient = useQueryClient();
  const [controls, setControls] = useState<ListControls>(INITIAL_CONTROLS);
  const filters: PaymentFilters = { ...controls, method: methodParam(controls.method), yearId };
  const list = useQuery({
    queryKey: schoolPaymentsKey(schoolId, filters),
    queryFn: () => listSchoolPayments(schoolId, filters),
    retry: retryUnlessRefused,
    staleTime: 0,
    gcTime: 0,
    placeholderData: keepPreviousData,
  });

  // Never cached: a failed read, offline included, leaves nothing but the alert.
  if (list.isError) return <AccessAlert error={list.error} />;

  const items = list.data?.items;
  const counters = pageCounters(items ?? []);
  const loading = list.isPending;
  return (
    <>
      <CounterGrid>
        <CounterCard
          label="Total paiements"
          value={groupDigits(list.data?.view?.totalItems)}
          icon={<Receipt />}
          loading={loading}
        />
        <CounterCard label="Complétés" value={counters.completed} icon={<CheckCircle2 />} tone="success" loading={loading} />
        <CounterCard label="En attente" value={counters.pending} icon={<Clock />} tone="warning" loading={loading} />
        <CounterCard
          label="Montant total"
          value={`${groupDigits(counters.completedAmount)} FCFA`}
          icon={<Wallet />}
          tone="info"
          loading={loading}
        />
      </CounterGrid>
      <PaymentListPanel
        controls={controls}
        onChange={setControls}
        payments={items}
        view={list.data?.view}
        loading={loading}
        fetching={list.isFetching}
        onRefresh={() => void queryClient.invalidateQueries({ queryKey: ['school-payments', schoolId] })}
      />
    </>
  );
}
