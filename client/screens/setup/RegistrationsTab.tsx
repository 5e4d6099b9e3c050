import { useMemo, useState, type FormEvent } from 'react';
import { useMutation, useQuery, useQueryClient } from '@tanstack/react-query';
import { toast } from 'sonner';
import { FileText, Plus } from 'lucide-react';
import { Button } from '@/components/Button';
import { Card, CardContent, CardHeader } from '@/components/Card';
import { ConfirmDialog } from '@/components/ConfirmDialog';
import { Dialog, DialogFooter } from '@/components/Dialog';
import { FormField } from '@/components/FormField';
import { Input, Textarea } from '@/components/Input';
import { PublicLinkCard } from '@/components/PublicLinkCard';
import { Skeleton } from '@/components/Skeleton';
import { Table } from '@/components/Table';
import { createOrQueue, isQueuedOffline, removeOrQueue, updateOrQueue } from '@/core/query-cache';
import { publicLinks } from '@/services/public-links';
import {
  createRegistrationSettings,
  createRequiredDocument,
  deleteRequiredDocument,
  getRegistrationSettings,
  listRequiredDocuments,
  registrationSettingsKey,
  requiredDocumentsKey,
  updateRegistrationSettings,
  updateRequiredDocument,
  type RegistrationSettings,
  type RegistrationSettingsAnswer,
  type RegistrationSettingsFields,
  type RequiredDocument,
  type RequiredDocumentInput,
} from '@/services/school-settings.service';
import { documentColumns } from './document-columns';
import type { SettingsTabProps } from './settings-tabs';
import { SettingSwitch, failureText } from './SettingSwitch';

const WRITE_ERROR = "Une erreur s'est produite";

/** The "Inscriptions" tab: the public registration link, the year's settings and required documents. */
export default function RegistrationsTab({ schoolId, year }: SettingsTabProps) {
  return (
    <div className="flex flex-col gap-4 sm:gap-6">
      <PublicLinkCard
        title="Lien d'inscription en ligne"
        description="Partagez ce lien avec les parents pour leur permettre d'inscrire leurs enfants en ligne."
        url={publicLinks(schoolId).registration}
      />
      <RegistrationSettingsCard schoolId={schoolId} yearId={year.id} />
      <RequiredDocumentsCard schoolId={schoolId} yearId={year.id} />
    </div>
  );
}

// ---- registration settings -------------------------------------------------

const NO_SETTINGS: RegistrationSettingsFields = {
  onlineRegistrationEnabled: false,
  preRegistrationRequired: false,
  accountingEnabled: false,
  registrationStartAt: null,
  registrationEndAt: null,
};

/** The date-time inputs take "YYYY-MM-DDTHH:mm": the saved value cut to its first 16 characters. */
const toInput = (value: string | null | undefined) => (value ? value.slice(0, 16) : '');

function RegistrationSettingsCard({ schoolId, yearId }: { schoolId: string; yearId: string }) {
  const key = registrationSettingsKey(schoolId, yearId);
  const current = useQuery({ queryKey: key, queryFn: () => getRegistrationSettings(schoolId, yearId) });
  return (
    <Card>
      <CardHeader
        title="Configuration des inscriptions"
        description="Definissez les parametres d'inscription pour l'annee academique selectionnee."
      />
      <CardContent>
        {current.isPending ? (
          <div className="flex flex-col gap-3" aria-busy="true">
            <Skeleton className="h-10 w-full" />
            <Skeleton className="h-10 w-full" />
            <Skeleton className="h-10 w-full" />
          </div>
        ) : (
          // A failed read leaves the form at its defaults.
          <RegistrationSettingsForm schoolId={schoolId} yearId={yearId} answer={current.data} />
        )}
      </CardContent>
    </Card>
  );
}

function RegistrationSettingsForm({
  schoolId,
  yearId,
  answer,
}: {
  schoolId: string;
  yearId: string;
  answer: RegistrationSettingsAnswer | undefined;
}) {
  const queryClient = useQueryClient();
  const key = registrationSettingsKey(schoolId, yearId);
  const saved = answer?.exists && answer.settings ? answer.settings : null;
  const start = saved ?? NO_SETTINGS;
  const [online, setOnline] = useState(start.onlineRegistrationEnabled);
  const [preRegistration, setPreRegistration] = useState(start.preRegistrationRequired);
  const [accounting, setAccounting] = useState(start.accountingEnabled);
  const [startAt, setStartAt] = useState(toInput(start.registrationStartAt));
  const [endAt, setEndAt] = useState(toInput(start.registrationEndAt));

  const save = useMutation({
    mutationFn: async () => {
      // The period typed stays and is sent even while online registration is off.
      const fields: RegistrationSettingsFields = {
        onlineRegistrationEnabled: online,
        preRegistrationRequired: preRegistration,
        accountingEnabled: accounting,
        registrationStartAt: startAt === '' ? null : startAt,
        registrationEndAt: endAt === '' ? null : endAt,
      };
      if (saved) {
        await updateOrQueue(saved.id, { ...fields }, {}, key, () => updateRegistrationSettings(saved.id, fields));
        return { created: false };
      }
      const result = await createOrQueue<RegistrationSettings>(
        (tempId) => ({ id: tempId, ...fields }),
        (_tempId, pending) => createRegistrationSettings(schoolId, yearId, fields, pending),
        key,
      );
      // The created settings are the ones later saves update; created offline, their temporary
      // id leads those saves into the queued creation.
      const created = isQueuedOffline(result.result) ? result.item : (result.result as Partial<RegistrationSettings> | undefined);
      if (created && typeof created.id === 'string' && created.id !== '') {
        queryClient.setQueryData<RegistrationSettingsAnswer>(key, { exists: true, settings: { ...fields, id: created.id } });
      }
      return { created: true };
    },
    onSuccess: ({ created }) => {
      toast.success(created ? 'Parametres crees avec succes' : 'Parametres mis a jour avec succes');
      if (!saved) void queryClient.invalidateQueries({ queryKey: key });
    },
    onError: (error) => toast.error(failureText(error, WRITE_ERROR)),
  });

  const switchOnline = (on: boolean) => {
    setOnline(on);
    if (!on) setPreRegistration(false);
  };

  const submit = (event: FormEvent) => {
    event.preventDefault();
    save.mutate();
  };

  return (
    <form onSubmit={submit} className="flex flex-col gap-6">
      <section className="flex flex-col gap-4">
        <h3 className="text-sm font-semibold text-slate-900">Inscription en ligne</h3>
        <SettingSwitch
          label="Activer l'inscription en ligne"
          description="Permet aux etudiants de s'inscrire via la plateforme"
          checked={online}
          onCheckedChange={switchOnline}
        />
        <SettingSwitch
          label="Preinscription obligatoire"
          description="Les etudiants doivent soumettre un dossier avant d'etre inscrits"
          checked={preRegistration}
          onCheckedChange={setPreRegistration}
          disabled={!online}
        />
      </section>
      {online ? (
        <section className="flex flex-col gap-4">
          <h3 className="text-sm font-semibold text-slate-900">Periode d'inscription</h3>
          <div className="grid gap-4 sm:grid-cols-2">
            <FormField label="Date de debut">
              <Input type="datetime-local" value={startAt} onChange={(event) => setStartAt(event.target.value)} />
            </FormField>
            <FormField label="Date de fin">
              <Input type="datetime-local" value={endAt} onChange={(event) => setEndAt(event.target.value)} />
            </FormField>
          </div>
        </section>
      ) : null}
      <section className="flex flex-col gap-4">
        <h3 className="text-sm font-semibold text-slate-900">Comptabilite</h3>
        <SettingSwitch
          label="Activer le suivi comptable"
          description="Permet de suivre les paiements des etudiants sur la plateforme"
          checked={accounting}
          onCheckedChange={setAccounting}
        />
      </section>
      <div className="flex justify-end">
        <Button type="submit" loading={save.isPending} loadingText="Enregistrement...">
          {saved ? 'Mettre a jour' : 'Enregistrer'}
        </Button>
      </div>
    </form>
  );
}

// ---- required documents ----------------------------------------------------

type DocumentDialog =
  { kind: 'none' } | { kind: 'form'; document: RequiredDocument | null } | { kind: 'delete'; document: RequiredDocument };

function RequiredDocumentsCard({ schoolId, yearId }: { schoolId: string; yearId: string }) {
  const queryClient = useQueryClient();
  const key = requiredDocumentsKey(schoolId, yearId);
  const list = useQuery({ queryKey: key, queryFn: () => listRequiredDocuments(schoolId, yearId) });
  const [dialog, setDialog] = useState<DocumentDialog>({ kind: 'none' });
  const close = () => setDialog({ kind: 'none' });

  const remove = async (document: RequiredDocument) => {
    try {
      await removeOrQueue(document.id, key, () => deleteRequiredDocument(document.id));
    } catch (error) {
      toast.error(failureText(error, WRITE_ERROR));
      throw error;
    }
    toast.success('Document supprime avec succes');
    void queryClient.invalidateQueries({ queryKey: key });
  };

  const columns = useMemo(
    () =>
      documentColumns<RequiredDocument>({
        nameHeader: 'Nom du document',
        numbered: true,
        onEdit: (document) => setDialog({ kind: 'form', document }),
        onDelete: (document) => setDialog({ kind: 'delete', document }),
      }),
    [],
  );

  return (
    <Card>
      <CardHeader
        title="Documents requis pour l'inscription"
        description="Documents que les eleves doivent fournir lors de leur inscription."
        actions={
          <Button size="sm" onClick={() => setDialog({ kind: 'form', document: null })}>
            <Plus aria-hidden />
            Ajouter un document
          </Button>
        }
      />
      <CardContent>
        <Table
          label="Documents requis pour l'inscription"
          columns={columns}
          // A failed read leaves the list empty.
          rows={list.data?.items ?? []}
          rowKey={(row) => row.id}
          loading={list.isPending}
          skeletonRows={3}
          empty={{
            icon: <FileText />,
            title: 'Aucun document requis',
            description: 'Ajoutez les documents que les etudiants devront fournir lors de leur inscription.',
          }}
        />
      </CardContent>
      {dialog.kind === 'form' ? (
        <RequiredDocumentDialog schoolId={schoolId} yearId={yearId} document={dialog.document} onClose={close} />
      ) : null}
      <ConfirmDialog
        open={dialog.kind === 'delete'}
        onOpenChange={(open) => !open && close()}
        title="Supprimer le document ?"
        description={
          dialog.kind === 'delete'
            ? `Etes-vous sur de vouloir supprimer le document "${dialog.document.name}" ? Cette action est irreversible.`
            : undefined
        }
        confirmLabel="Supprimer"
        busyLabel="Suppression..."
        onConfirm={() => (dialog.kind === 'delete' ? remove(dialog.document) : undefined)}
      />
    </Card>
  );
}

function RequiredDocumentDialog({
  schoolId,
  yearId,
  document,
  onClose,
}: {
  schoolId: string;
  yearId: string;
  document: RequiredDocument | null;
  onClose: () => void;
}) {
  const queryClient = useQueryClient();
  const key = requiredDocumentsKey(schoolId, yearId);
  const editing = document !== null;
  const [name, setName] = useState(document?.name ?? '');
  const [description, setDescription] = useState(document?.description ?? '');
  const [isRequired, setIsRequired] = useState(document?.isRequired ?? true);
  const [nameError, setNameError] = useState<string | undefined>();

  const save = useMutation({
    mutationFn: async () => {
      const body: RequiredDocumentInput = {
        name: name.trim(),
        description: description.trim() === '' ? null : description.trim(),
        isRequired,
      };
      if (editing) {
        // Queued offline, the row shows its new values as pending.
        await updateOrQueue<RequiredDocument>(document.id, { ...body }, body, key, () =>
          updateRequiredDocument(document.id, body),
        );
      } else {
        await createOrQueue<RequiredDocument>(
          (tempId) => ({ id: tempId, ...body }),
          (_tempId, pending) => createRequiredDocument(schoolId, yearId, body, pending),
          key,
          'end',
        );
      }
    },
    onSuccess: () => {
      toast.success(editing ? 'Document modifie avec succes' : 'Document ajoute avec succes');
      void queryClient.invalidateQueries({ queryKey: key });
      onClose();
    },
    onError: (error) => toast.error(failureText(error, WRITE_ERROR)),
  });

  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (name.trim() === '') {
      setNameError('Le nom est requis');
      return;
    }
    save.mutate();
  };

  return (
    <Dialog
      open
      onOpenChange={(open) => !open && onClose()}
      busy={save.isPending}
      title={editing ? 'Modifier le document' : 'Nouveau document requis'}
      footer={
        <DialogFooter>
          <Button type="submit" form="required-document-form" loading={save.isPending} loadingText="Enregistrement...">
            {editing ? 'Modifier' : 'Ajouter'}
          </Button>
        </DialogFooter>
      }
    >
      <form id="required-document-form" onSubmit={submit} className="flex flex-col gap-4 pb-2">
        <FormField label="Nom du document" required error={nameError}>
          <Input
            value={name}
            onChange={(event) => {
              setName(event.target.value);
              setNameError(undefined);
            }}
            placeholder="Ex: Certificat de naissance"
          />
        </FormField>
        <FormField label="Description" hint="Decrivez le document ou precisez les exigences particulieres">
          <Textarea
            value={description}
            onChange={(event) => setDescription(event.target.value)}
            placeholder="Informations supplementaires sur le document..."
          />
        </FormField>
        <SettingSwitch
          label="Document obligatoire"
          description="Si active, l'etudiant devra obligatoirement fournir ce document"
          checked={isRequired}
          onCheckedChange={setIsRequired}
        />
      </form>
    </Dialog>
  );
}
