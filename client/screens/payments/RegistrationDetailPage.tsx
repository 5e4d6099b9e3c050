import { useMemo, useState } from 'react';
import { Link, useParams } from 'react-router';
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { ArrowLeft, CalendarClock, Check, Pencil, Plus, Receipt, X } from 'lucide-react';
import { Alert } from '@/components/Alert';
import { Button } from '@/components/Button';
import { Card, CardContent, CardHeader, Page } from '@/components/Card';
import { Input } from '@/components/Input';
import { Skeleton } from '@/components/Skeleton';
import { Table, type TableColumn } from '@/components/Table';
import { isApiError } from '@/core/api';
import { formatDateTime } from '@/core/dates';
import { formatMoney } from '@/core/money';
import { useSelectedSchool } from '@/core/navigation/useSelectedSchool';
import { useDocumentTitle, usePageTitle } from '@/core/page-title';
import {
  getPaymentSummary,
  paymentSummaryKey,
  updateEducmasterNumber,
  type LedgerRegistration,
  type Payment,
} from '@/services/payments.service';
import { CreatePaymentDialog } from './CreatePaymentDialog';
import { MoratoriumDialog } from './MoratoriumDialog';
import { PaymentStatusBadge } from './PaymentStatusBadge';
import { PaymentSummaryCard } from './PaymentSummaryCard';
import { ReceiptButton } from './ReceiptButton';
import { retryUnlessRefused } from './payment-rules';
import { useReceiptPrinter } from './useReceiptPrinter';

export const NUMBER_ERROR = "Une erreur s'est produite";

/** A registration's detail: the pupil, the fee summary, the payments and the moratorium. */
export default function RegistrationDetailPage() {
  usePageTitle('Detail inscription');
  useDocumentTitle('Detail inscription');
  const { id = '' } = useParams();
  const queryClient = useQueryClient();
  const { schoolId } = useSelectedSchool();
  const [dialog, setDialog] = useState<'none' | 'payment' | 'moratorium'>('none');

  const summary = useQuery({
    queryKey: paymentSummaryKey(id),
    queryFn: () => getPaymentSummary(id),
    retry: retryUnlessRefused,
    staleTime: 0,
    gcTime: 0,
  });

  if (summary.isPending) {
    return (
      <Page aria-busy="true">
        <Skeleton className="h-16 w-full rounded-lg" />
        <Skeleton className="h-40 w-full rounded-lg" />
        <Skeleton className="h-40 w-full rounded-lg" />
      </Page>
    );
  }

  const registration = summary.data?.registration;
  const data = summary.data?.summary;
  if (!registration || !data) {
    return (
      <Page>
        <Card>
          <CardContent className="flex flex-col items-center gap-3 py-10 text-center">
            <p className="font-semibold text-slate-800">Inscription non trouvee.</p>
            <Link to="/inscriptions" className="text-sm font-medium text-brand-700 hover:underline">
              Retour a la liste
            </Link>
          </CardContent>
        </Card>
      </Page>
    );
  }

  const pupil = registration.student.fullname;
  const classroom = registration.classroom.fullName;
  const afterPayment = () => {
    void queryClient.invalidateQueries({ queryKey: paymentSummaryKey(id) });
    void queryClient.invalidateQueries({ queryKey: ['registrations'] });
  };

  return (
    <Page>
      <div className="flex flex-wrap items-center justify-between gap-3">
        <div className="flex min-w-0 items-center gap-3">
          <Button variant="ghost" size="icon" asChild>
            <Link to="/inscriptions" aria-label="Retour aux inscriptions">
              <ArrowLeft />
            </Link>
          </Button>
          <div className="min-w-0">
            <h1 className="truncate text-xl font-semibold text-slate-900">{pupil}</h1>
            <p className="truncate text-sm text-slate-500">{classroom}</p>
          </div>
        </div>
        {!data.isFullyPaid ? (
          <Button variant="secondary" onClick={() => setDialog('moratorium')}>
            <CalendarClock aria-hidden />
            Échéancier personnalisé
          </Button>
        ) : null}
      </div>

      <PupilCard registration={registration} onSaved={() => void summary.refetch()} />
      <PaymentSummaryCard summary={data} />

      <Card>
        <CardHeader
          title="Historique des paiements"
          actions={
            !data.isFullyPaid ? (
              <Button onClick={() => setDialog('payment')}>
                <Plus aria-hidden />
                Enregistrer un paiement
              </Button>
            ) : null
          }
        />
        <CardContent>
          <HistoryTable payments={data.payments ?? []} />
        </CardContent>
      </Card>

      {dialog === 'payment' && schoolId ? (
        <CreatePaymentDialog
          open
          registrationId={id}
          schoolId={schoolId}
          pupil={pupil}
          classroom={classroom}
          onClose={() => setDialog('none')}
          onPaid={afterPayment}
        />
      ) : null}
      {dialog === 'moratorium' ? (
        <MoratoriumDialog registrationId={id} pupil={pupil} classroom={classroom} onClose={() => setDialog('none')} />
      ) : null}
    </Page>
  );
}

function HistoryTable({ payments }: { payments: Payment[] }) {
  const { printing, print } = useReceiptPrinter();
  const columns = useMemo<TableColumn<Payment>[]>(
    () => [
      { id: 'reference', header: 'Reference', cell: (p) => <span className="font-medium text-slate-900">{p.reference}</span> },
      { id: 'amount', header: 'Montant', numeric: true, cell: (p) => formatMoney(p.amount) },
      { id: 'method', header: 'Methode', cell: (p) => p.methodLabel },
      { id: 'status', header: 'Statut', cell: (p) => <PaymentStatusBadge status={p.status} label={p.statusLabel} /> },
      { id: 'date', header: 'Date', cell: (p) => (p.paidAt ? formatDateTime(p.paidAt) : '-') },
      { id: 'payer', header: 'Payeur', cell: (p) => p.payer || '-' },
      {
        id: 'receipt',
        header: 'Reçu',
        align: 'center',
        cell: (p) => <ReceiptButton payment={p} printing={printing} onPrint={(payment) => void print(payment)} />,
      },
    ],
    [printing, print],
  );
  return (
    <Table
      label="Historique des paiements"
      columns={columns}
      rows={payments}
      rowKey={(p) => p.id}
      empty={{ icon: <Receipt aria-hidden />, title: 'Aucun paiement enregistre.' }}
    />
  );
}

/** "Informations de l'eleve", with the Educmaster number edited in place. */
function PupilCard({ registration, onSaved }: { registration: LedgerRegistration; onSaved: () => void }) {
  const { student } = registration;
  const [editing, setEditing] = useState(false);
  const [number, setNumber] = useState('');
  const [saving, setSaving] = useState(false);
  const [failure, setFailure] = useState<string | null>(null);

  const startEdit = () => {
    setNumber(student.educmasterNumber ?? '');
    setFailure(null);
    setEditing(true);
  };
  const save = async () => {
    setSaving(true);
    setFailure(null);
    try {
      await updateEducmasterNumber(student.id, number.trim());
      onSaved();
      setEditing(false);
    } catch (error) {
      // The field stays open with the service's reason.
      setFailure(isApiError(error) && error.message ? error.message : NUMBER_ERROR);
    } finally {
      setSaving(false);
    }
  };

  const rows: [string, string][] = [
    ['Nom', student.lastname],
    ['Prenom', student.firstname],
    ['Classe', registration.classroom.fullName],
    ['N° Matricule', student.idNumber || 'Non defini'],
  ];
  return (
    <Card>
      <CardHeader title="Informations de l'eleve" />
      <CardContent>
        <dl className="grid grid-cols-1 gap-4 sm:grid-cols-2 lg:grid-cols-3">
          {rows.map(([label, value]) => (
            <div key={label}>
              <dt className="text-xs font-medium text-slate-500">{label}</dt>
              <dd className="mt-0.5 font-medium text-slate-900">{value}</dd>
            </div>
          ))}
          <div>
            <dt className="text-xs font-medium text-slate-500">Numero Educmaster</dt>
            <dd className="mt-0.5">
              {editing ? (
                <div className="flex flex-col gap-1">
                  <div className="flex items-center gap-1">
                    <Input
                      value={number}
                      onChange={(event) => setNumber(event.target.value)}
                      placeholder="Numero Educmaster"
                      aria-label="Numero Educmaster"
                      disabled={saving}
                      autoFocus
                      onKeyDown={(event) => {
                        if (event.key === 'Enter') void save();
                        if (event.key === 'Escape') setEditing(false);
                      }}
                    />
                    <Button size="icon" aria-label="Enregistrer le numéro" loading={saving} onClick={() => void save()}>
                      <Check />
                    </Button>
                    <Button variant="ghost" size="icon" aria-label="Annuler" disabled={saving} onClick={() => setEditing(false)}>
                      <X />
                    </Button>
                  </div>
                  {failure ? <Alert tone="danger">{failure}</Alert> : null}
                </div>
              ) : (
                <span className="flex items-center gap-1 font-medium text-slate-900">
                  {student.educmasterNumber || 'Non defini'}
                  <Button
                    variant="ghost"
                    size="icon"
                    className="size-7"
                    aria-label="Modifier le numéro Educmaster"
                    onClick={startEdit}
                  >
                    <Pencil className="size-4" />
                  </Button>
                </span>
              )}
            </dd>
          </div>
        </dl>
      </CardContent>
    </Card>
  );
}
