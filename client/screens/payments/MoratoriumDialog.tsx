import { useState } from 'react';
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { toast } from 'sonner';
import { Alert } from '@/components/Alert';
import { Button } from '@/components/Button';
import { Dialog, DialogFooter } from '@/components/Dialog';
import { FormField } from '@/components/FormField';
import { Input, Textarea } from '@/components/Input';
import { Select } from '@/components/Select';
import { Skeleton } from '@/components/Skeleton';
import { isApiError } from '@/core/api';
import { formatMoney } from '@/core/money';
import {
  getRegistrationSchedule,
  registrationScheduleKey,
  saveRegistrationSchedule,
  scheduleChangeKeys,
  type RegistrationSchedule,
} from '@/services/payments.service';
import {
  MAX_INSTALLMENTS,
  classLines,
  grantedText,
  initialLines,
  installmentCountLabel,
  linesSum,
  moratoriumProblem,
  resizeLines,
  retryUnlessRefused,
  scheduleBody,
  sumMismatch,
  type ScheduleLineForm,
} from './payment-rules';

export const MORATORIUM_ERROR = "Une erreur s'est produite";

export interface MoratoriumDialogProps {
  registrationId: string;
  pupil: string;
  classroom: string;
  onClose: () => void;
}

/** "Échéancier personnalisé (moratoire)": the pupil's own installments, which replace the class's. */
export function MoratoriumDialog({ registrationId, pupil, classroom, onClose }: MoratoriumDialogProps) {
  const schedule = useQuery({
    queryKey: registrationScheduleKey(registrationId),
    queryFn: () => getRegistrationSchedule(registrationId),
    retry: retryUnlessRefused,
    staleTime: 0,
    gcTime: 0,
  });
  const [busy, setBusy] = useState(false);
  return (
    <Dialog
      open
      onOpenChange={(open) => !open && onClose()}
      busy={busy}
      size="xl"
      title="Échéancier personnalisé (moratoire)"
      description={`${pupil} — ${classroom}. Ces échéances remplacent le calendrier de la classe pour les rappels de paiement de cet élève.`}
    >
      {schedule.isPending ? (
        <div className="flex flex-col gap-3 pb-4" aria-busy="true">
          <Skeleton className="h-16 w-full" />
          <Skeleton className="h-28 w-full" />
        </div>
      ) : schedule.isError ? (
        <Alert tone="danger" className="mb-4">
          {isApiError(schedule.error) && schedule.error.message ? schedule.error.message : MORATORIUM_ERROR}
        </Alert>
      ) : (
        <ScheduleForm registrationId={registrationId} schedule={schedule.data} onBusy={setBusy} busy={busy} onClose={onClose} />
      )}
    </Dialog>
  );
}

function ScheduleForm({
  registrationId,
  schedule,
  busy,
  onBusy,
  onClose,
}: {
  registrationId: string;
  schedule: RegistrationSchedule;
  busy: boolean;
  onBusy: (busy: boolean) => void;
  onClose: () => void;
}) {
  const queryClient = useQueryClient();
  const [lines, setLines] = useState<ScheduleLineForm[]>(() => initialLines(schedule));
  const [reason, setReason] = useState(schedule.reason ?? '');
  const [failure, setFailure] = useState<string | null>(null);
  const fees = schedule.totalFee ?? 0;
  const sum = linesSum(lines);
  const granted = grantedText(schedule);

  const setLine = (index: number, field: keyof ScheduleLineForm, value: string) =>
    setLines((current) => current.map((line, i) => (i === index ? { ...line, [field]: value } : line)));

  const run = async (body: Parameters<typeof saveRegistrationSchedule>[1], fallback: string) => {
    setFailure(null);
    onBusy(true);
    try {
      const answer = await saveRegistrationSchedule(registrationId, body);
      toast.success(typeof answer?.message === 'string' && answer.message ? answer.message : fallback);
      for (const key of scheduleChangeKeys(registrationId)) void queryClient.invalidateQueries({ queryKey: key });
      onBusy(false);
      onClose();
    } catch (error) {
      onBusy(false);
      setFailure(isApiError(error) && error.message ? error.message : MORATORIUM_ERROR);
    }
  };

  const save = () => {
    const problem = moratoriumProblem(lines, fees);
    if (problem) {
      setFailure(problem);
      return;
    }
    void run(scheduleBody(lines, reason), 'Échéancier enregistré');
  };
  const remove = () => void run({ installments: null }, 'Échéancier personnalisé supprimé');

  const counts = Array.from({ length: MAX_INSTALLMENTS }, (_, i) => ({
    value: String(i + 1),
    label: installmentCountLabel(i + 1),
  }));
  return (
    <div className="flex flex-col gap-4 pb-5">
      <dl className="grid grid-cols-3 gap-3">
        <Figure label="Frais" value={formatMoney(fees)} />
        <Figure label="Déjà payé" value={formatMoney(schedule.totalPaid)} />
        <Figure label="Total tranches" value={formatMoney(sum)} className={sumMismatch(sum, fees) ? 'text-red-600' : undefined} />
      </dl>
      <div className="flex flex-wrap items-end gap-3">
        <FormField label="Nombre de tranches" className="w-44">
          {(control) => (
            <Select
              {...control}
              value={String(lines.length)}
              onValueChange={(value) => setLines((current) => resizeLines(current, Number(value)))}
              options={counts}
              disabled={busy}
            />
          )}
        </FormField>
        <Button variant="secondary" disabled={busy} onClick={() => setLines(classLines(schedule))}>
          Réinitialiser depuis la classe
        </Button>
      </div>
      <ol className="flex flex-col gap-3" aria-label="Tranches">
        {lines.map((line, index) => (
          <li key={index} className="grid grid-cols-1 gap-2 rounded-md border border-slate-200 p-3 sm:grid-cols-3">
            <FormField label="Libellé">
              <Input
                value={line.label}
                placeholder={`Tranche ${index + 1}`}
                disabled={busy}
                onChange={(event) => setLine(index, 'label', event.target.value)}
              />
            </FormField>
            <FormField label="Montant (FCFA)">
              <Input
                type="number"
                min={0}
                step={1}
                placeholder="0"
                value={line.amount}
                disabled={busy}
                onChange={(event) => setLine(index, 'amount', event.target.value)}
              />
            </FormField>
            <FormField label="Échéance">
              <Input
                type="date"
                value={line.dueDate}
                disabled={busy}
                onChange={(event) => setLine(index, 'dueDate', event.target.value)}
              />
            </FormField>
          </li>
        ))}
      </ol>
      <FormField label="Motif du moratoire">
        <Textarea
          rows={2}
          value={reason}
          disabled={busy}
          placeholder="Ex. : demande du parent pour un étalement des paiements"
          onChange={(event) => setReason(event.target.value)}
        />
      </FormField>
      {granted ? <p className="text-sm text-slate-600">{granted}</p> : null}
      {failure ? <Alert tone="danger">{failure}</Alert> : null}
      <DialogFooter onCancel={onClose}>
        {schedule.hasCustomSchedule ? (
          <Button variant="destructive" disabled={busy} onClick={remove}>
            Supprimer le moratoire
          </Button>
        ) : null}
        <Button loading={busy} loadingText="Enregistrement..." onClick={save}>
          Enregistrer
        </Button>
      </DialogFooter>
    </div>
  );
}

function Figure({ label, value, className }: { label: string; value: string; className?: string }) {
  return (
    <div className="rounded-md bg-slate-50 p-3">
      <dt className="text-xs font-medium text-slate-500">{label}</dt>
      <dd className={`mt-1 font-semibold tabular-nums ${className ?? 'text-slate-900'}`}>{value}</dd>
    </div>
  );
}
