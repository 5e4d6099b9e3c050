import { useState } from 'react';
import type { LedgerRegistration, PaymentSummary } from '@/services/payments.service';
import { CreatePaymentDialog } from './CreatePaymentDialog';
import { SelectRegistrationDialog } from './SelectRegistrationDialog';

/**
 * Recording a payment from a list: the registration picker, then the payment dialog for the
 * chosen pupil. Mounted while the flow runs.
 */
export function PaymentFlow({
  schoolId,
  yearId,
  onClose,
  onPaid,
}: {
  schoolId: string;
  yearId: string | null;
  onClose: () => void;
  onPaid: (summary: PaymentSummary | undefined) => void;
}) {
  const [chosen, setChosen] = useState<LedgerRegistration | null>(null);
  if (!chosen) return <SelectRegistrationDialog schoolId={schoolId} yearId={yearId} onClose={onClose} onPick={setChosen} />;
  return (
    <CreatePaymentDialog
      open
      registrationId={chosen.id}
      schoolId={schoolId}
      pupil={chosen.student.fullname}
      classroom={chosen.classroom.fullName}
      onClose={onClose}
      onPaid={onPaid}
    />
  );
}
