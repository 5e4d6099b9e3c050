import { useState, type FormEvent } from 'react';
import { toast } from 'sonner';
import { Button } from '@/components/Button';
import { Dialog, DialogFooter } from '@/components/Dialog';
import { FormField } from '@/components/FormField';
import { Input, Textarea } from '@/components/Input';
import type { TeacherDocumentFields, TeacherRequiredDocument } from '@/services/staff-settings.service';
import { documentBody } from './recruitment-rules';
import { SettingSwitch } from './SettingSwitch';

export interface TeacherDocumentDialogProps {
  /** The document being edited; null to add one. */
  document: TeacherRequiredDocument | null;
  onClose: () => void;
  /** Sends the change; the dialog stays open while it runs and closes when it succeeds. */
  onSubmit: (fields: TeacherDocumentFields) => Promise<void>;
}

/** "Ajouter un document requis" or "Modifier le document": a document teacher candidates provide. */
export function TeacherDocumentDialog({ document, onClose, onSubmit }: TeacherDocumentDialogProps) {
  const editing = document !== null;
  const [name, setName] = useState(document?.name ?? '');
  const [description, setDescription] = useState(document?.description ?? '');
  const [isRequired, setIsRequired] = useState(document?.isRequired ?? true);
  const [busy, setBusy] = useState(false);

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    const body = documentBody({ name, description, isRequired });
    if ('refusal' in body) {
      toast.error(body.refusal);
      return;
    }
    setBusy(true);
    try {
      await onSubmit(body);
      onClose();
    } catch {
      // The tab reports the failure; what was typed stays for another try.
    } finally {
      setBusy(false);
    }
  };

  return (
    <Dialog
      open
      onOpenChange={(open) => !open && onClose()}
      busy={busy}
      title={editing ? 'Modifier le document' : 'Ajouter un document requis'}
      description={
        editing
          ? 'Modifiez les informations du document requis.'
          : 'Definissez un nouveau document que les candidats enseignants devront fournir.'
      }
      footer={
        <DialogFooter>
          <Button type="submit" form="teacher-document-form" loading={busy} loadingText="Enregistrement...">
            {editing ? 'Enregistrer' : 'Ajouter'}
          </Button>
        </DialogFooter>
      }
    >
      <form id="teacher-document-form" onSubmit={submit} className="flex flex-col gap-4 pb-2">
        <FormField label="Nom du document" required>
          <Input
            value={name}
            onChange={(event) => setName(event.target.value)}
            placeholder="Ex: CV, Diplome, Certificat de travail..."
            maxLength={255}
          />
        </FormField>
        <FormField label="Description (optionnel)">
          <Textarea
            rows={3}
            value={description}
            onChange={(event) => setDescription(event.target.value)}
            placeholder="Precisions sur le document attendu..."
          />
        </FormField>
        <SettingSwitch
          label="Document obligatoire"
          description="Si active, le candidat devra fournir ce document"
          checked={isRequired}
          onCheckedChange={setIsRequired}
          className="rounded-md border border-slate-200 p-3"
        />
      </form>
    </Dialog>
  );
}
