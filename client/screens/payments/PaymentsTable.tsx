import { useMemo } from 'react';
import { Receipt } from 'lucide-react';
import { Table, type TableColumn } from '@/components/Table';
import type { PagerProps } from '@/components/Pager';
import { formatDateTime } from '@/core/dates';
import { formatMoney } from '@/core/money';
import type { Payment } from '@/services/payments.service';
import { paymentInstant } from './payment-rules';
import { PaymentStatusBadge } from './PaymentStatusBadge';
import { ReceiptButton } from './ReceiptButton';
import { useReceiptPrinter } from './useReceiptPrinter';

/** The payments of a school or of the cashier's desk, with their receipts. */
export function PaymentsTable({
  payments,
  loading,
  busy,
  pagination,
}: {
  payments: readonly Payment[] | undefined;
  loading: boolean;
  busy?: boolean;
  pagination?: PagerProps;
}) {
  const { printing, print } = useReceiptPrinter();
  const columns = useMemo<TableColumn<Payment>[]>(
    () => [
      { id: 'reference', header: 'Référence', cell: (p) => <span className="font-medium text-slate-900">{p.reference}</span> },
      { id: 'student', header: 'Élève', cell: (p) => p.student?.fullname || '-' },
      { id: 'classroom', header: 'Classe', cell: (p) => p.classroom?.fullName || '-' },
      { id: 'amount', header: 'Montant', numeric: true, cell: (p) => formatMoney(p.amount) },
      { id: 'method', header: 'Méthode', cell: (p) => p.methodLabel },
      { id: 'status', header: 'Statut', cell: (p) => <PaymentStatusBadge status={p.status} label={p.statusLabel} /> },
      { id: 'date', header: 'Date', cell: (p) => formatDateTime(paymentInstant(p)) },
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
      label="Paiements"
      columns={columns}
      rows={payments}
      rowKey={(p) => p.id}
      loading={loading}
      busy={busy}
      empty={{
        icon: <Receipt aria-hidden />,
        title: 'Aucun paiement',
        description: 'Les paiements enregistrés apparaîtront ici.',
      }}
      pagination={pagination}
    />
  );
}
