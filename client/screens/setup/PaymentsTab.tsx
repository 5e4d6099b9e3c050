import { useState, type FormEvent } from 'react';
import { useMutation, useQuery, useQueryClient } from '@tanstack/react-query';
import { toast } from 'sonner';
import { ChevronDown, ChevronRight, Landmark, Plus, Trash2 } from 'lucide-react';
import { Alert } from '@/components/Alert';
import { Button } from '@/components/Button';
import { Card, CardContent, CardHeader } from '@/components/Card';
import { Dialog, DialogFooter } from '@/components/Dialog';
import { EmptyState } from '@/components/EmptyState';
import { FormField } from '@/components/FormField';
import { Input } from '@/components/Input';
import { PasswordInput } from '@/components/PasswordInput';
import { PendingSyncBadge } from '@/components/PendingSyncBadge';
import { Skeleton } from '@/components/Skeleton';
import { Switch } from '@/components/Switch';
import { createOrQueue, isOfflinePending, isQueuedOffline, removeOrQueue } from '@/core/query-cache';
import {
  bankAccountsKey,
  createBankAccount,
  deleteBankAccount,
  listBankAccounts,
  listPaymentProviders,
  paymentProvidersKey,
  savePaymentProvider,
  type BankAccount,
  type BankAccountInput,
  type PaymentProvider,
  type PaymentProviderInput,
} from '@/services/school-settings.service';
import { hasConfigFields, savesOnSwitch, shownProviders } from './payment-provider-rules';
import type { SettingsTabProps } from './settings-tabs';
import { SettingSwitch, failureText } from './SettingSwitch';

/** The "Paiements" tab: the school's online payment providers and bank accounts. */
export default function PaymentsTab({ schoolId }: SettingsTabProps) {
  return (
    <div className="flex flex-col gap-4 sm:gap-6">
      <ProvidersCard schoolId={schoolId} />
      <BankAccountsCard schoolId={schoolId} />
    </div>
  );
}

// ---- payment providers -----------------------------------------------------

/** What the screen holds of a provider before it is saved. */
type ProviderEdits = Partial<Pick<PaymentProviderInput, 'enabled' | 'sandbox' | 'config'>>;

function ProvidersCard({ schoolId }: { schoolId: string }) {
  const queryClient = useQueryClient();
  const key = paymentProvidersKey(schoolId);
  const list = useQuery({ queryKey: key, queryFn: () => listPaymentProviders(schoolId) });
  const [edits, setEdits] = useState<Record<string, ProviderEdits>>({});
  const [unfolded, setUnfolded] = useState<string | null>(null);

  const current = (provider: PaymentProvider): PaymentProviderInput => {
    const edit = edits[provider.provider] ?? {};
    return {
      provider: provider.provider,
      enabled: edit.enabled ?? provider.enabled,
      sandbox: edit.sandbox ?? provider.sandbox,
      config: edit.config ?? provider.config ?? {},
    };
  };
  const edit = (code: string, patch: ProviderEdits) => setEdits((all) => ({ ...all, [code]: { ...all[code], ...patch } }));
  const forget = (code: string) =>
    setEdits((all) => {
      const rest = { ...all };
      delete rest[code];
      return rest;
    });

  const save = useMutation({
    mutationFn: ({ body }: { body: PaymentProviderInput; label: string; immediate: boolean }) =>
      savePaymentProvider(schoolId, body),
    onSuccess: (result, { body, label, immediate }) => {
      if (!immediate) toast.success(`${label} mis a jour`);
      // Queued offline, the screen keeps showing what was sent until the service has it.
      if (isQueuedOffline(result)) return;
      // The service's answer replaces what the screen held; a failed re-read shows nothing.
      forget(body.provider);
      void queryClient.invalidateQueries({ queryKey: key });
    },
    onError: (error, { body, immediate }) => {
      toast.error(failureText(error, 'Erreur lors de la sauvegarde'));
      // A switch saved at once goes back to what the service holds; typed values stay.
      if (immediate) edit(body.provider, { enabled: undefined });
    },
  });

  const flip = (provider: PaymentProvider, enabled: boolean) => {
    const body = { ...current(provider), enabled };
    edit(provider.provider, { enabled });
    if (savesOnSwitch(provider)) save.mutate({ body, label: provider.label, immediate: true });
    // Switched on without its configuration: its fields open, since "Enregistrer" is next.
    else if (enabled) setUnfolded(provider.provider);
  };

  const providers = shownProviders(list.data?.providers);

  return (
    <Card>
      <CardHeader
        title="Aggrégateurs de paiement"
        description="Activez et configurez les moyens de paiement disponibles pour les parents."
      />
      <CardContent className="flex flex-col gap-3">
        {list.isPending ? (
          <>
            <Skeleton className="h-16 w-full" />
            <Skeleton className="h-16 w-full" />
          </>
        ) : (
          providers.map((provider) => {
            const values = current(provider);
            const foldable = hasConfigFields(provider);
            const open = foldable && unfolded === provider.provider;
            const toggle = () => setUnfolded(open ? null : provider.provider);
            return (
              <section
                key={provider.provider}
                aria-label={provider.label}
                className="rounded-lg border border-slate-200 px-4 py-3"
              >
                <div className="flex items-start justify-between gap-3">
                  <div className="min-w-0">
                    {foldable ? (
                      <button
                        type="button"
                        onClick={toggle}
                        className="text-left font-semibold text-slate-900 hover:underline focus-visible:outline-2 focus-visible:outline-brand-500"
                      >
                        {provider.label}
                      </button>
                    ) : (
                      <p className="font-semibold text-slate-900">{provider.label}</p>
                    )}
                    {provider.description ? <p className="text-sm text-slate-500">{provider.description}</p> : null}
                  </div>
                  <div className="flex items-center gap-2">
                    <Switch
                      aria-label={`Activer ${provider.label}`}
                      checked={values.enabled}
                      onCheckedChange={(on) => flip(provider, on)}
                    />
                    {foldable ? (
                      <Button
                        variant="ghost"
                        size="icon"
                        className="size-8"
                        aria-expanded={open}
                        aria-label={`Configurer ${provider.label}`}
                        onClick={toggle}
                      >
                        {open ? <ChevronDown /> : <ChevronRight />}
                      </Button>
                    ) : null}
                  </div>
                </div>
                {open ? (
                  <ProviderConfig
                    provider={provider}
                    values={values}
                    onChange={(patch) => edit(provider.provider, patch)}
                    saving={save.isPending && save.variables?.body.provider === provider.provider}
                    onSave={() => save.mutate({ body: values, label: provider.label, immediate: false })}
                  />
                ) : null}
              </section>
            );
          })
        )}
      </CardContent>
    </Card>
  );
}

function ProviderConfig({
  provider,
  values,
  onChange,
  saving,
  onSave,
}: {
  provider: PaymentProvider;
  values: PaymentProviderInput;
  onChange: (patch: ProviderEdits) => void;
  saving: boolean;
  onSave: () => void;
}) {
  const submit = (event: FormEvent) => {
    event.preventDefault();
    onSave();
  };
  return (
    <form onSubmit={submit} className="mt-4 flex flex-col gap-4 border-t border-slate-100 pt-4">
      <SettingSwitch label="Mode test (sandbox)" checked={values.sandbox} onCheckedChange={(sandbox) => onChange({ sandbox })} />
      {values.sandbox ? <Alert tone="warning">Mode test active — aucun paiement reel ne sera effectue.</Alert> : null}
      {Object.entries(provider.configFields).map(([field, spec]) => {
        const inputProps = {
          value: values.config[field] ?? '',
          placeholder: spec.placeholder,
          onChange: (event: { target: { value: string } }) =>
            onChange({ config: { ...values.config, [field]: event.target.value } }),
        };
        return (
          <FormField key={field} label={spec.label} required={spec.required}>
            {spec.type === 'password' ? (
              <PasswordInput autoComplete="new-password" {...inputProps} />
            ) : (
              <Input autoComplete="off" {...inputProps} />
            )}
          </FormField>
        );
      })}
      <div className="flex justify-end">
        <Button type="submit" loading={saving} loadingText="Enregistrement...">
          Enregistrer
        </Button>
      </div>
    </form>
  );
}

// ---- bank accounts ---------------------------------------------------------

const EMPTY_ACCOUNT = { bankName: '', accountName: '', accountNumber: '', iban: '', bic: '' };

function BankAccountsCard({ schoolId }: { schoolId: string }) {
  const queryClient = useQueryClient();
  const key = bankAccountsKey(schoolId);
  const list = useQuery({ queryKey: key, queryFn: () => listBankAccounts(schoolId) });
  const [adding, setAdding] = useState(false);

  const remove = useMutation({
    mutationFn: (account: BankAccount) => removeOrQueue(account.id, key, () => deleteBankAccount(account.id)),
    onSuccess: () => {
      toast.success('Compte bancaire supprime');
      void queryClient.invalidateQueries({ queryKey: key });
    },
    onError: (error) => toast.error(failureText(error, 'Erreur lors de la suppression')),
  });

  const confirmRemove = (account: BankAccount) => {
    if (window.confirm('Supprimer ce compte bancaire ?')) remove.mutate(account);
  };

  // A failed read leaves the list empty.
  const accounts = list.data?.items ?? [];

  return (
    <Card>
      <CardHeader
        title="Coordonnees bancaires"
        description="Renseignez les comptes bancaires de l'ecole pour les paiements par virement."
        actions={
          <Button size="sm" onClick={() => setAdding(true)}>
            <Plus aria-hidden />
            Ajouter un compte bancaire
          </Button>
        }
      />
      <CardContent>
        {list.isPending ? (
          <Skeleton className="h-20 w-full" />
        ) : accounts.length === 0 ? (
          <EmptyState
            icon={<Landmark />}
            title="Aucun compte bancaire renseigne"
            description="Ajoutez les coordonnees bancaires pour les virements"
            className="py-8"
          />
        ) : (
          <ul className="flex flex-col gap-3">
            {accounts.map((account) => (
              <li
                key={account.id}
                aria-label={account.bankName}
                className="flex items-start justify-between gap-3 rounded-lg border border-slate-200 px-4 py-3"
              >
                <div className="min-w-0 text-sm text-slate-600">
                  <p className="inline-flex items-center gap-2 font-semibold text-slate-900">
                    {account.bankName}
                    {isOfflinePending(account) ? <PendingSyncBadge /> : null}
                  </p>
                  <p>Titulaire : {account.accountName}</p>
                  <p>N de compte : {account.accountNumber}</p>
                  {account.iban ? <p>IBAN : {account.iban}</p> : null}
                  {account.bic ? <p>BIC/SWIFT : {account.bic}</p> : null}
                </div>
                <Button
                  variant="ghost"
                  size="icon"
                  className="size-8 text-red-600 hover:bg-red-50"
                  aria-label={`Supprimer le compte ${account.bankName}`}
                  disabled={remove.isPending}
                  onClick={() => confirmRemove(account)}
                >
                  <Trash2 />
                </Button>
              </li>
            ))}
          </ul>
        )}
      </CardContent>
      <BankAccountDialog schoolId={schoolId} open={adding} onClose={() => setAdding(false)} />
    </Card>
  );
}

function BankAccountDialog({ schoolId, open, onClose }: { schoolId: string; open: boolean; onClose: () => void }) {
  const key = bankAccountsKey(schoolId);
  const [form, setForm] = useState(EMPTY_ACCOUNT);
  const set = (field: keyof typeof EMPTY_ACCOUNT) => (event: { target: { value: string } }) =>
    setForm((current) => ({ ...current, [field]: event.target.value }));

  const add = useMutation({
    mutationFn: (body: BankAccountInput) =>
      createOrQueue<BankAccount>(
        (tempId) => ({ id: tempId, ...body }),
        (_tempId, pending) => createBankAccount(schoolId, body, pending),
        key,
        'end',
      ),
    onSuccess: () => {
      toast.success('Compte bancaire ajoute');
      setForm(EMPTY_ACCOUNT);
      onClose();
    },
    onError: (error) => toast.error(failureText(error, "Erreur lors de l'ajout")),
  });

  const submit = (event: FormEvent) => {
    event.preventDefault();
    const trimmed = {
      bankName: form.bankName.trim(),
      accountName: form.accountName.trim(),
      accountNumber: form.accountNumber.trim(),
      iban: form.iban.trim(),
      bic: form.bic.trim(),
    };
    if (trimmed.bankName === '' || trimmed.accountName === '' || trimmed.accountNumber === '') {
      toast.error('Veuillez remplir les champs obligatoires');
      return;
    }
    const body: BankAccountInput = {
      bankName: trimmed.bankName,
      accountName: trimmed.accountName,
      accountNumber: trimmed.accountNumber,
      ...(trimmed.iban !== '' ? { iban: trimmed.iban } : {}),
      ...(trimmed.bic !== '' ? { bic: trimmed.bic } : {}),
    };
    add.mutate(body);
  };

  const optional = (label: string) => (
    <>
      {label} <span className="font-normal text-slate-500">(facultatif)</span>
    </>
  );

  return (
    <Dialog
      open={open}
      onOpenChange={(next) => !next && onClose()}
      busy={add.isPending}
      title="Ajouter un compte bancaire"
      footer={
        <DialogFooter>
          <Button type="submit" form="bank-account-form" loading={add.isPending} loadingText="Ajout...">
            Ajouter
          </Button>
        </DialogFooter>
      }
    >
      <form id="bank-account-form" onSubmit={submit} className="flex flex-col gap-4 pb-2">
        <FormField label="Nom de la banque" required>
          <Input value={form.bankName} onChange={set('bankName')} placeholder="Ex: BOAD, BOA, Ecobank..." />
        </FormField>
        <FormField label="Titulaire du compte" required>
          <Input value={form.accountName} onChange={set('accountName')} placeholder="Nom du titulaire" />
        </FormField>
        <FormField label="Numero de compte" required>
          <Input value={form.accountNumber} onChange={set('accountNumber')} placeholder="Numero de compte bancaire" />
        </FormField>
        <FormField label={optional('IBAN')}>
          <Input value={form.iban} onChange={set('iban')} />
        </FormField>
        <FormField label={optional('BIC/SWIFT')}>
          <Input value={form.bic} onChange={set('bic')} />
        </FormField>
      </form>
    </Dialog>
  );
}
