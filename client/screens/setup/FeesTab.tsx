import { useState } from 'react';
import { useMutation, useQuery, useQueryClient } from '@tanstack/react-query';
import { toast } from 'sonner';
import { BellRing, ChevronDown, ChevronRight, School } from 'lucide-react';
import { Button } from '@/components/Button';
import { Card, CardContent, CardHeader } from '@/components/Card';
import { ConfirmDialog } from '@/components/ConfirmDialog';
import { EmptyState } from '@/components/EmptyState';
import { FormField } from '@/components/FormField';
import { Input } from '@/components/Input';
import { PublicLinkCard } from '@/components/PublicLinkCard';
import { Select } from '@/components/Select';
import { Skeleton } from '@/components/Skeleton';
import { cn } from '@/components/cn';
import { DEFAULT_ERROR_MESSAGE } from '@/core/api';
import { isQueuedOffline } from '@/core/query-cache';
import { publicLinks } from '@/services/public-links';
import {
  classroomFeesKey,
  listClassroomFees,
  saveClassroomFees,
  sendPaymentReminders,
  type ClassroomFee,
  type FirstInstallmentScope,
} from '@/services/school-settings.service';
import {
  MAX_INSTALLMENTS,
  amountOf,
  classCountText,
  feeDraft,
  feeInput,
  firstInstallmentMismatch,
  groupByCycle,
  groupDigits,
  installmentTotal,
  mismatchMessage,
  showsInstallmentTotal,
  withInstallmentCount,
  type FeeDraft,
  type InstallmentDraft,
} from './fee-grid-rules';
import type { SettingsTabProps } from './settings-tabs';
import { SettingSwitch, failureText } from './SettingSwitch';

const COUNT_OPTIONS = [
  { value: '0', label: 'Pas de tranches' },
  ...Array.from({ length: MAX_INSTALLMENTS }, (_, index) => ({
    value: String(index + 1),
    label: `${index + 1} tranche${index > 0 ? 's' : ''}`,
  })),
];

const SCOPE_OPTIONS = [
  { value: 'all', label: 'Pour tous les eleves' },
  { value: 'new_only', label: 'Nouveaux eleves uniquement' },
];

/** The "Frais de scolarite" tab: the public payment link and the fees of every class. */
export default function FeesTab({ schoolId, year }: SettingsTabProps) {
  return (
    <div className="flex flex-col gap-4 sm:gap-6">
      <PublicLinkCard
        title="Lien de paiement de scolarite"
        description="Partagez ce lien avec les parents pour leur permettre de payer la scolarite en ligne."
        url={publicLinks(schoolId).payment}
      />
      <ClassroomFeesCard schoolId={schoolId} yearId={year.id} />
    </div>
  );
}

function ClassroomFeesCard({ schoolId, yearId }: { schoolId: string; yearId: string }) {
  // The save sends every class back: the grid is always read afresh, never from a kept copy
  // that would write over another user's changes.
  const fees = useQuery({
    queryKey: classroomFeesKey(schoolId, yearId),
    queryFn: () => listClassroomFees(schoolId, yearId),
    staleTime: 0,
    gcTime: 0,
    refetchOnWindowFocus: false,
    refetchOnReconnect: false,
  });

  return (
    <Card>
      <CardHeader
        title="Frais par classe"
        description="Definissez les frais d'inscription et de scolarite pour chaque classe. Les frais de scolarite peuvent etre repartis en tranches."
        actions={<RemindersButton schoolId={schoolId} yearId={yearId} />}
      />
      <CardContent>
        {fees.isPending ? (
          <div className="flex flex-col gap-3" aria-busy="true">
            <Skeleton className="h-10 w-full" />
            <Skeleton className="h-28 w-full" />
            <Skeleton className="h-28 w-full" />
          </div>
        ) : (
          // A failed read leaves the grid empty. The grid starts again from each fresh read.
          <FeeGrid key={fees.dataUpdatedAt} schoolId={schoolId} yearId={yearId} rows={fees.data?.items ?? []} />
        )}
      </CardContent>
    </Card>
  );
}

/**
 * "Envoyer les rappels d'echeance": after a confirmation, the service reminds the parents
 * of the year's due and late installments (it never reminds the same due date twice).
 */
const REMINDERS_FAILED = "Échec de l'envoi des rappels";

function RemindersButton({ schoolId, yearId }: { schoolId: string; yearId: string }) {
  const [open, setOpen] = useState(false);
  const send = async () => {
    try {
      const answer = await sendPaymentReminders(schoolId, yearId);
      // Queued offline: the queue's own toast says so; nothing was sent yet.
      if (!isQueuedOffline(answer)) toast.success(answer?.message || 'Rappels envoyés');
    } catch (error) {
      // The client's generic text stands for "no message from the service".
      const text = failureText(error, REMINDERS_FAILED);
      toast.error(text === DEFAULT_ERROR_MESSAGE ? REMINDERS_FAILED : text);
      throw error;
    }
  };
  return (
    <>
      <Button variant="secondary" onClick={() => setOpen(true)}>
        <BellRing className="size-4" aria-hidden />
        Envoyer les rappels d'echeance
      </Button>
      <ConfirmDialog
        open={open}
        onOpenChange={setOpen}
        title="Envoyer les rappels d'echeance ?"
        description="Les parents dont une tranche arrive a echeance (sous 3 jours), echoit aujourd'hui ou est en retard et non soldee recevront une notification (in-app, push et email). Les rappels deja envoyes pour la meme echeance ne sont pas renvoyes. Cet envoi est aussi effectue automatiquement chaque jour."
        confirmLabel="Envoyer maintenant"
        busyLabel="Envoi..."
        destructive={false}
        onConfirm={send}
      />
    </>
  );
}

function FeeGrid({ schoolId, yearId, rows }: { schoolId: string; yearId: string; rows: readonly ClassroomFee[] }) {
  const queryClient = useQueryClient();
  const [drafts, setDrafts] = useState<FeeDraft[]>(() => rows.map(feeDraft));
  const [folded, setFolded] = useState<ReadonlySet<string>>(new Set());

  const save = useMutation({
    mutationFn: (sent: FeeDraft[]) => saveClassroomFees(schoolId, yearId, sent.map(feeInput)),
    onSuccess: () => {
      toast.success('Frais enregistres avec succes');
      void queryClient.invalidateQueries({ queryKey: classroomFeesKey(schoolId, yearId) });
    },
    onError: (error) => toast.error(failureText(error, "Une erreur s'est produite")),
  });

  if (drafts.length === 0) {
    return (
      <EmptyState
        icon={<School />}
        title="Aucune classe trouvee pour cette ecole. Veuillez d'abord creer des classes."
        className="py-8"
      />
    );
  }

  const change = (classroomId: string, update: (draft: FeeDraft) => FeeDraft) =>
    setDrafts((current) => current.map((draft) => (draft.classroomId === classroomId ? update(draft) : draft)));

  const toggle = (code: string) =>
    setFolded((current) => {
      const next = new Set(current);
      if (next.has(code)) next.delete(code);
      else next.add(code);
      return next;
    });

  const groups = groupByCycle(drafts);
  const submit = () => {
    // The classes are checked in the order they are shown.
    const mismatch = firstInstallmentMismatch(groups.flatMap((group) => group.items));
    if (mismatch) {
      toast.error(mismatchMessage(mismatch));
      return;
    }
    save.mutate(drafts);
  };

  return (
    <div className="flex flex-col gap-4">
      {groups.map((group) => {
        const open = !folded.has(group.code);
        return (
          <section key={group.code} aria-label={group.label} className="rounded-lg border border-slate-200">
            <button
              type="button"
              aria-expanded={open}
              onClick={() => toggle(group.code)}
              className="flex w-full items-center gap-2 rounded-t-lg bg-slate-50 px-4 py-2.5 text-left text-sm font-semibold text-slate-800 hover:bg-slate-100 focus-visible:outline-2 focus-visible:outline-brand-500"
            >
              {open ? <ChevronDown className="size-4" aria-hidden /> : <ChevronRight className="size-4" aria-hidden />}
              {group.label}
              <span className="font-normal text-slate-500">{classCountText(group.items.length)}</span>
            </button>
            {open ? (
              <div className="divide-y divide-slate-100">
                {group.items.map((draft) => (
                  <ClassFees key={draft.classroomId} draft={draft} onChange={(update) => change(draft.classroomId, update)} />
                ))}
              </div>
            ) : null}
          </section>
        );
      })}
      <div className="flex justify-end">
        <Button onClick={submit} loading={save.isPending} loadingText="Enregistrement...">
          Enregistrer les frais
        </Button>
      </div>
    </div>
  );
}

function ClassFees({ draft, onChange }: { draft: FeeDraft; onChange: (update: (draft: FeeDraft) => FeeDraft) => void }) {
  const name = draft.classroomFullName;
  const setLine = (index: number, patch: Partial<InstallmentDraft>) =>
    onChange((current) => ({
      ...current,
      installments: current.installments.map((line, at) => (at === index ? { ...line, ...patch } : line)),
    }));
  const total = installmentTotal(draft);
  const tuition = amountOf(draft.tuitionFee);
  const hasInstallments = draft.installments.length > 0;

  return (
    <div className="flex flex-col gap-3 px-4 py-4" role="group" aria-label={name}>
      <p className="font-semibold text-slate-900">{name}</p>
      <div className="grid gap-3 sm:grid-cols-3">
        <FormField label="Frais d'inscription (FCFA)">
          <Input
            type="number"
            min={0}
            inputMode="numeric"
            placeholder="0"
            value={draft.registrationFee}
            onChange={(event) => {
              const value = event.target.value;
              onChange((current) => ({ ...current, registrationFee: value }));
            }}
          />
        </FormField>
        <FormField label="Frais de scolarite (FCFA)">
          <Input
            type="number"
            min={0}
            inputMode="numeric"
            placeholder="0"
            value={draft.tuitionFee}
            onChange={(event) => {
              const value = event.target.value;
              onChange((current) => ({ ...current, tuitionFee: value }));
            }}
          />
        </FormField>
        <FormField label="Tranches">
          {(control) => (
            <Select
              {...control}
              aria-label={`Tranches de ${name}`}
              value={String(draft.installments.length)}
              onValueChange={(value) => onChange((current) => withInstallmentCount(current, Number(value)))}
              options={COUNT_OPTIONS}
            />
          )}
        </FormField>
      </div>

      {hasInstallments ? (
        <div className="flex flex-col gap-3 rounded-md bg-slate-50 p-3">
          {draft.installments.map((line, index) => (
            <div key={index} className="grid items-end gap-3 sm:grid-cols-[8rem_1fr_1fr]">
              <p className="pb-2 text-sm font-medium text-slate-700">{line.label || `Tranche ${index + 1}`}</p>
              <FormField label="Montant (FCFA)">
                <Input
                  type="number"
                  min={0}
                  inputMode="numeric"
                  placeholder="Montant"
                  aria-label={`Montant (FCFA) ${line.label} ${name}`}
                  value={line.amount}
                  onChange={(event) => setLine(index, { amount: event.target.value })}
                />
              </FormField>
              <FormField label="Échéance">
                <Input
                  type="date"
                  aria-label={`Échéance ${line.label} ${name}`}
                  value={line.dueDate}
                  onChange={(event) => setLine(index, { dueDate: event.target.value })}
                />
              </FormField>
            </div>
          ))}
          {showsInstallmentTotal(draft) ? (
            <p className={cn('text-sm font-medium', total === tuition ? 'text-slate-700' : 'text-red-600')}>
              {`Total tranches : ${groupDigits(total)} FCFA`}
              {total !== tuition ? ` (attendu : ${groupDigits(tuition)} FCFA)` : null}
            </p>
          ) : null}
          <SettingSwitch
            label="Tranche 1 obligatoire a l'inscription"
            checked={draft.firstInstallmentMandatory}
            onCheckedChange={(on) => onChange((current) => ({ ...current, firstInstallmentMandatory: on }))}
          />
          {draft.firstInstallmentMandatory ? (
            <Select
              aria-label={`Tranche 1 obligatoire pour ${name}`}
              className="w-full sm:w-72"
              value={draft.firstInstallmentFor}
              onValueChange={(value) =>
                onChange((current) => ({ ...current, firstInstallmentFor: value as FirstInstallmentScope }))
              }
              options={SCOPE_OPTIONS}
            />
          ) : null}
        </div>
      ) : null}
    </div>
  );
}
