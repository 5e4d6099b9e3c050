import { Printer } from 'lucide-react';
import { Button } from '@/components/Button';
import type { Payment } from '@/services/payments.service';
import { hasReceipt } from './payment-rules';

/** "Reçu" for a completed payment (spinning and disabled while fetched); "—" otherwise. */
export function ReceiptButton({
  payment,
  printing,
  onPrint,
}: {
  payment: Payment;
  printing: ReadonlySet<string>;
  onPrint: (payment: Payment) => void;
}) {
  if (!hasReceipt(payment)) return <span className="text-slate-400">—</span>;
  return (
    <Button
      variant="secondary"
      size="sm"
      title="Imprimer le reçu"
      aria-label={`Imprimer le reçu ${payment.reference}`}
      loading={printing.has(payment.id)}
      onClick={() => onPrint(payment)}
    >
      <Printer aria-hidden />
      Reçu
    </Button>
  );
}
