import { useMemo, useState, type FormEvent } from 'react';
import { useMutation, useQuery, useQueryClient } from '@tanstack/react-query';
import { toast } from 'sonner';
import { Plus, Save } from 'lucide-react';
import { Alert } from '@/components/Alert';
import { Button } from '@/components/Button';
import { Card, CardContent, CardHeader } from '@/components/Card';
import { ConfirmDialog } from '@/components/ConfirmDialog';
import { FormField } from '@/components/FormField';
import { Input, Textarea } from '@/components/Input';
import { PublicLinkCard } from '@/components/PublicLinkCard';
import { Skeleton } from '@/components/Skeleton';
import { Table } from '@/components/Table';
import { newTempId } from '@/core/temp-ids';
import { createOrQueue, isQueuedOffline, removeOrQueue, updateOrQueue } from '@/core/query-cache';
import { publicLinks } from '@/services/public-links';
import {
  createTeacherRecruitmentSettings,
  createTeacherRequiredDocument,
  deleteTeacherRequiredDocument,
  getTeacherRecruitmentSettings,
  listTeacherRequiredDocuments,
  teacherRecruitmentSettingsKey,
  teacherRequiredDocumentsKey,
  updateTeacherRecruitmentSettings,
  updateTeacherRequiredDocument,
  type TeacherDocumentFields,
  type TeacherRecruitmentAnswer,
  type TeacherRecruitmentSettings,
  type TeacherRequiredDocument,
} from '@/services/staff-settings.service';
import { errorText } from './errors';
import { SettingSwitch } from './SettingSwitch';
import { deleteDocumentText, recruitmentBody, recruitmentFormFrom, type RecruitmentForm } from './recruitment-rules';
import { documentColumns } from './document-columns';
import type { SettingsTabProps } from './settings-tabs';
import { TeacherDocumentDialog } from './TeacherDocumentDialog';

/** "Recrutement": online recruitment of teachers and the documents candidates provide. */
export default function RecruitmentTab({ schoolId }: SettingsTabProps) {
  if (!schoolId) return null;
  return (
    <div key={schoolId} className="flex flex-col gap-4 sm:gap-6">
      <PublicLinkCard
        title="Lien de recrutement en ligne"
        description="Partagez ce lien avec les enseignants pour leur permettre de candidater en ligne."
        url={publicLinks(schoolId).recruitment}
      />
      <RecruitmentSettingsCard schoolId={schoolId} />
      <TeacherDocumentsCard schoolId={schoolId} />
    </div>
  );
}

export { RecruitmentTab };

// ---- recruitment settings ---------------------------------------------------

function RecruitmentSettingsCard({ schoolId }: { schoolId: string }) {
  const query = useQuery({
    queryKey: teacherRecruitmentSettingsKey(schoolId),
    queryFn: () => getTeacherRecruitmentSettings(schoolId),
  });
  return (
    <Card>
      <CardHeader
        title="Configuration du recrutement"
        description="Configurez le recrutement des enseignants pour votre etablissement."
      />
      <CardContent>
        {query.data ? (
          <RecruitmentSettingsForm schoolId={schoolId} answer={query.data} />
        ) : query.isError ? (
          <Alert tone="danger" title="Erreur">
            Une erreur s'est produite lors du chargement des parametres.
          </Alert>
        ) : (
          <div className="flex flex-col gap-3" aria-busy="true">
            <Skeleton className="h-12 w-full" />
            <Skeleton className="h-20 w-full" />
            <Skeleton className="h-9 w-32 self-end" />
          </div>
        )}
      </CardContent>
    </Card>
  );
}

function RecruitmentSettingsForm({ schoolId, answer }: { schoolId: string; answer: TeacherRecruitmentAnswer }) {
  const queryClient = useQueryClient();
  // The form starts from the settings read first; later reads leave what is typed alone.
  const [form, setForm] = useState<RecruitmentForm>(() => recruitmentFormFrom(answer.settings));
  // The id of settings created here: a temporary id while their creation waits offline,
  // until a later read brings the service's own.
  const [createdId, setCreatedId] = useState<string | null>(null);
  const settingsId = answer.settings?.id ?? createdId;
  const set = (fields: Partial<RecruitmentForm>) => setForm({ ...form, ...fields });

  const save = useMutation({
    mutationFn: async (values: RecruitmentForm) => {
      const body = recruitmentBody(values);
      if (settingsId) {
        // Settings created offline and not yet sent: the change joins their queued creation.
        const { queued } = await updateOrQueue(settingsId, { ...body }, {}, teacherRecruitmentSettingsKey(schoolId), () =>
          updateTeacherRecruitmentSettings(settingsId, body),
        );
        return { created: false, queued };
      }
      const tempId = newTempId();
      const result = await createTeacherRecruitmentSettings(
        schoolId,
        { yearId: answer.year?.id ?? '', ...body },
        { clientEntityId: tempId, offlineResult: { id: tempId, ...body } },
      );
      const queued = isQueuedOffline(result);
      setCreatedId(queued ? tempId : (result as TeacherRecruitmentSettings).id);
      return { created: true, queued };
    },
    onSuccess: ({ created, queued }) => {
      if (queued) return;
      toast.success(created ? 'Parametres crees avec succes' : 'Parametres mis a jour avec succes');
      void queryClient.invalidateQueries({ queryKey: teacherRecruitmentSettingsKey(schoolId) });
    },
    onError: (error) => toast.error(errorText(error)),
  });

  const submit = (event: FormEvent) => {
    event.preventDefault();
    save.mutate(form);
  };

  return (
    <form onSubmit={submit} noValidate className="flex flex-col gap-5" aria-label="Configuration du recrutement">
      <SettingSwitch
        label="Activer le recrutement en ligne"
        description="Permet aux enseignants de postuler via la plateforme"
        checked={form.recruitmentEnabled}
        onCheckedChange={(recruitmentEnabled) => set({ recruitmentEnabled })}
        className="rounded-md border border-slate-200 p-3"
      />
      {form.recruitmentEnabled ? (
        <>
          <fieldset className="flex flex-col gap-3">
            <legend className="mb-2 text-sm font-semibold text-slate-800">Periode de recrutement</legend>
            <div className="grid grid-cols-1 gap-4 md:grid-cols-2">
              <FormField label="Date de debut">
                <Input
                  type="datetime-local"
                  value={form.recruitmentStartAt}
                  onChange={(event) => set({ recruitmentStartAt: event.target.value })}
                />
              </FormField>
              <FormField label="Date de fin">
                <Input
                  type="datetime-local"
                  value={form.recruitmentEndAt}
                  min={form.recruitmentStartAt || undefined}
                  onChange={(event) => set({ recruitmentEndAt: event.target.value })}
                />
              </FormField>
            </div>
          </fieldset>
          <fieldset>
            <legend className="mb-2 text-sm font-semibold text-slate-800">Limite de candidatures</legend>
            <FormField label="Nombre maximum de candidatures (optionnel)" hint="Laissez vide pour un nombre illimite">
              <Input
                type="number"
                inputMode="numeric"
                min={0}
                step={1}
                placeholder="Illimite"
                className="md:max-w-xs"
                value={form.maxApplications}
                onChange={(event) => set({ maxApplications: event.target.value })}
              />
            </FormField>
          </fieldset>
          <fieldset>
            <legend className="mb-2 text-sm font-semibold text-slate-800">Message d'accueil</legend>
            <FormField label="Message affiche sur la page de recrutement (optionnel)">
              <Textarea
                rows={4}
                placeholder="Bienvenue sur notre plateforme de recrutement..."
                value={form.welcomeMessage}
                onChange={(event) => set({ welcomeMessage: event.target.value })}
              />
            </FormField>
          </fieldset>
        </>
      ) : null}
      <div className="flex justify-end">
        <Button type="submit" loading={save.isPending} loadingText="Enregistrement...">
          <Save aria-hidden />
          {settingsId ? 'Mettre a jour' : 'Enregistrer'}
        </Button>
      </div>
    </form>
  );
}

// ---- teacher documents ------------------------------------------------------

type DocumentDialog =
  | { kind: 'none' }
  | { kind: 'create' }
  | { kind: 'edit'; document: TeacherRequiredDocument }
  | { kind: 'delete'; document: TeacherRequiredDocument };

function TeacherDocumentsCard({ schoolId }: { schoolId: string }) {
  const queryClient = useQueryClient();
  const key = teacherRequiredDocumentsKey(schoolId);
  const query = useQuery({ queryKey: key, queryFn: () => listTeacherRequiredDocuments(schoolId) });
  const [dialog, setDialog] = useState<DocumentDialog>({ kind: 'none' });
  const close = () => setDialog({ kind: 'none' });

  const report = (error: unknown): never => {
    toast.error(errorText(error));
    throw error;
  };
  const settled = (queued: boolean, text: string) => {
    // Queued offline, the API client has already said so and the cached list shows the change.
    if (queued) return;
    toast.success(text);
    void queryClient.invalidateQueries({ queryKey: key });
  };

  const create = async (fields: TeacherDocumentFields) => {
    const yearId = query.data?.year?.id ?? '';
    const { queued } = await createOrQueue<TeacherRequiredDocument>(
      (tempId) => ({ id: tempId, ...fields }),
      (tempId, row) =>
        createTeacherRequiredDocument(schoolId, { yearId, ...fields }, { clientEntityId: tempId, offlineResult: row }),
      key,
      'end',
    ).catch(report);
    settled(queued, 'Document ajoute avec succes');
  };

  const update = async (document: TeacherRequiredDocument, fields: TeacherDocumentFields) => {
    const { queued } = await updateOrQueue<TeacherRequiredDocument>(document.id, { ...fields }, { ...fields }, key, () =>
      updateTeacherRequiredDocument(document.id, fields),
    ).catch(report);
    settled(queued, 'Document mis a jour avec succes');
  };

  const remove = async (document: TeacherRequiredDocument) => {
    const { queued } = await removeOrQueue(document.id, key, () => deleteTeacherRequiredDocument(document.id)).catch(report);
    settled(queued, 'Document supprime avec succes');
  };

  const columns = useMemo(
    () =>
      documentColumns<TeacherRequiredDocument>({
        nameHeader: 'Nom',
        onEdit: (document) => setDialog({ kind: 'edit', document }),
        onDelete: (document) => setDialog({ kind: 'delete', document }),
      }),
    [],
  );

  return (
    <Card>
      <CardHeader
        title="Documents requis pour les enseignants"
        description="Documents que les candidats enseignants doivent fournir."
        actions={
          <Button onClick={() => setDialog({ kind: 'create' })}>
            <Plus aria-hidden />
            Ajouter un document
          </Button>
        }
      />
      <CardContent>
        {query.isError && !query.data ? (
          <Alert tone="danger" title="Erreur">
            Une erreur s'est produite lors du chargement des documents.
          </Alert>
        ) : (
          <Table
            label="Documents requis pour les enseignants"
            columns={columns}
            rows={query.data?.items}
            rowKey={(row) => row.id}
            loading={query.isPending}
            skeletonRows={3}
            empty={{ title: 'Aucun document requis configure.' }}
          />
        )}
      </CardContent>

      {dialog.kind === 'create' || dialog.kind === 'edit' ? (
        <TeacherDocumentDialog
          document={dialog.kind === 'edit' ? dialog.document : null}
          onClose={close}
          onSubmit={(fields) => (dialog.kind === 'edit' ? update(dialog.document, fields) : create(fields))}
        />
      ) : null}
      <ConfirmDialog
        open={dialog.kind === 'delete'}
        onOpenChange={(open) => !open && close()}
        title="Confirmer la suppression"
        description={dialog.kind === 'delete' ? deleteDocumentText(dialog.document.name) : undefined}
        confirmLabel="Supprimer"
        busyLabel="Suppression..."
        onConfirm={() => (dialog.kind === 'delete' ? remove(dialog.document) : undefined)}
      />
    </Card>
  );
}
