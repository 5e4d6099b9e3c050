import { useState, type FormEvent } from 'react';
import { useMutation, useQuery, useQueryClient } from '@tanstack/react-query';
import { toast } from 'sonner';
import { Alert } from '@/components/Alert';
import { Button } from '@/components/Button';
import { Dialog, DialogFooter } from '@/components/Dialog';
import { FormField } from '@/components/FormField';
import { Input } from '@/components/Input';
import { Select } from '@/components/Select';
import { Skeleton } from '@/components/Skeleton';
import { isApiError } from '@/core/api';
import { formatMoney } from '@/core/money';
import {
  getPaymentSummary,
  listPaymentMethods,
  paymentChangeKeys,
  paymentMethodsKey,
  paymentSummaryKey,
  recordPayment,
  type PaymentSummary,
} from '@/services/payments.service';
import {
  EMPTY_PAYMENT_FORM,
  groupDigits,
  paymentBody,
  retryUnlessRefused,
  paymentFormErrors,
  type PaymentForm,
  type PaymentFormErrors,
} from './payment-rules';
import { PaymentSummaryCard } from './PaymentSummaryCard';

export const PAYMENT_ERROR = 'Erreur lors de la creation du paiement';
export const NO_METHOD_TEXT =
  'Aucun mode de paiement disponible. Activez « Suivi comptable » dans Parametres > Inscriptions pour encaisser les scolarites.';

export interface CreatePaymentDialogProps {
  open: boolean;
  registrationId: string;
  schoolId: string;
  /** The pupil's and the class's names, shown on the summary card when known. */
  pupil?: string | null;
  classroom?: string | null;
  onClose: () => void;
  /** Called after the payment is recorded, with the new summary (absent when queued offline). */
  onPaid?: (summary: PaymentSummary | undefined) => void;
}

/** "Nouveau paiement": records an amount against a registration. */
export function CreatePaymentDialog({
  open,
  registrationId,
  schoolId,
  pupil,
  classroom,
  onClose,
  onPaid,
}: CreatePaymentDialogProps) {
  const queryClient = useQueryClient();
  const [form, setForm] = useState<PaymentForm>(EMPTY_PAYMENT_FORM);
  const [errors, setErrors] = useState<PaymentFormErrors>({});
  const [failure, setFailure] = useState<string | null>(null);

  const summary = useQuery({
    queryKey: paymentSummaryKey(registrationId),
    queryFn: () => getPaymentSummary(registrationId),
    retry: retryUnlessRefused,
    enabled: open,
    staleTime: 0,
    gcTime: 0,
  });
  const methods = useQuery({
    queryKey: paymentMethodsKey(schoolId),
    queryFn: () => listPaymentMethods(schoolId),
    enabled: open,
    staleTime: 0,
    gcTime: 0,
  });

  const reset = () => {
    setForm(EMPTY_PAYMENT_FORM);
    setErrors({});
    setFailure(null);
  };

  const send = useMutation({
    mutationFn: (body: ReturnType<typeof paymentBody>) => recordPayment(registrationId, body),
    onSuccess: (result) => {
      const queued = '__queuedOffline' in result;
      // Queued offline: the queue's own toast stands; there is no server answer to show.
      if (!queued && result.payment) {
        toast.success('Paiement enregistre', {
          description: `Paiement de ${groupDigits(result.payment.amount)} FCFA cree avec succes.`,
        });
      }
      for (const key of paymentChangeKeys(registrationId)) void queryClient.invalidateQueries({ queryKey: key });
      reset();
      onClose();
      onPaid?.(queued ? undefined : result.summary);
    },
    onError: (error) => setFailure(isApiError(error) && error.message ? error.message : PAYMENT_ERROR),
  });

  const set = (field: keyof PaymentForm) => (value: string) => {
    setForm((current) => ({ ...current, [field]: value }));
    if (field === 'amount' || field === 'method') setErrors((current) => ({ ...current, [field]: undefined }));
  };

  const submit = (event: FormEvent) => {
    event.preventDefault();
    const found = paymentFormErrors(form);
    setErrors(found);
    if (Object.keys(found).length > 0) return;
    setFailure(null);
    send.mutate(paymentBody(form));
  };

  const cancel = () => {
    reset();
    onClose();
  };

  const data = summary.data?.summary;
  const methodList = methods.data?.methods ?? [];
  const settled = data?.isFullyPaid === true;
  const remaining = data?.remaining ?? 0;
  const busy = send.isPending;

  let body;
  if (summary.isPending) {
    body = (
      <div className="flex flex-col gap-3" aria-busy="true">
        <Skeleton className="h-32 w-full" />
        <Skeleton className="h-10 w-full" />
        <Skeleton className="h-10 w-full" />
      </div>
    );
  } else if (summary.isError || !data) {
    body = (
      <Alert tone="danger">
        {isApiError(summary.error) && summary.error.message ? summary.error.message : 'Inscription non trouvee.'}
      </Alert>
    );
  } else if (settled) {
    body = <Alert tone="success">Cette inscription est deja soldee. Aucun paiement supplementaire n'est necessaire.</Alert>;
  } else {
    body = (
      <form id="payment-form" className="flex flex-col gap-4" onSubmit={submit} noValidate>
        <PaymentSummaryCard summary={data} pupil={pupil} classroom={classroom} />
        {failure ? <Alert tone="danger">{failure}</Alert> : null}
        <div className="flex items-end gap-2">
          <FormField label="Montant" required hint="Montant en FCFA" error={errors.amount} className="flex-1">
            <Input
              type="number"
              inputMode="numeric"
              min={1}
              step={1}
              placeholder="0"
              value={form.amount}
              onChange={(event) => set('amount')(event.target.value)}
              autoFocus
            />
          </FormField>
          {remaining > 0 ? (
            <Button
              type="button"
              variant="secondary"
              className={errors.amount ? 'mb-12' : 'mb-6'}
              onClick={() => set('amount')(String(remaining))}
            >
              Solde ({formatMoney(remaining)})
            </Button>
          ) : null}
        </div>
        <FormField
          label="Methode de paiement"
          required
          error={errors.method}
          hint={methods.isSuccess && methodList.length === 0 ? NO_METHOD_TEXT : undefined}
        >
          {(control) => (
            <Select
              {...control}
              value={form.method}
              onValueChange={set('method')}
              placeholder="Selectionner une methode"
              disabled={methods.isSuccess && methodList.length === 0}
              options={methodList.map((m) => ({ value: m.method, label: m.label }))}
            />
          )}
        </FormField>
        <FormField label="Paye par">
          <Input
            placeholder="Nom du payeur (optionnel)"
            value={form.payer}
            onChange={(event) => set('payer')(event.target.value)}
          />
        </FormField>
        <FormField label="Reference externe" hint="Numero de transaction ou reference du recu">
          <Input
            placeholder="Reference du recu ou transaction"
            value={form.reference}
            onChange={(event) => set('reference')(event.target.value)}
          />
        </FormField>
      </form>
    );
  }

  const canRecord = !summary.isPending && !!data && !settled;
  return (
    <Dialog
      open={open}
      onOpenChange={(next) => !next && cancel()}
      title="Nouveau paiement"
      description="Enregistrer un paiement pour cette inscription."
      busy={busy}
      size="lg"
      footer={
        <DialogFooter onCancel={cancel}>
          {canRecord ? (
            <Button type="submit" form="payment-form" loading={busy} loadingText="Enregistrement...">
              Enregistrer le paiement
            </Button>
          ) : null}
        </DialogFooter>
      }
    >
      {body}
    </Dialog>
  );
}
