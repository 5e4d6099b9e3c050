import { useState, type FormEvent } from 'react';
import { useMutation } from '@tanstack/react-query';
import { toast } from 'sonner';
import { Button } from '@/components/Button';
import { Dialog, DialogFooter } from '@/components/Dialog';
import { FormField } from '@/components/FormField';
import { Input } from '@/components/Input';
import { Select } from '@/components/Select';
import { updateOrQueue } from '@/core/query-cache';
import { schoolTeachersKey, updateTeacher, type Teacher } from '@/services/teachers.service';
import { errorText } from './errors';
import { canSaveEdit, editBody, editedRow, editFormOf, IFU_CHOICES, type EditForm, type IfuChoice } from './teacher-rules';

export interface EditTeacherDialogProps {
  schoolId: string;
  teacher: Teacher;
  /** The user may change the tax identifier (founder or director of the school). */
  taxEditable: boolean;
  onClose: () => void;
}

/** "Modifier l'enseignant": names, e-mail, phone, and the IFU for those allowed. */
export function EditTeacherDialog({ schoolId, teacher, taxEditable, onClose }: EditTeacherDialogProps) {
  const [form, setForm] = useState<EditForm>(() => editFormOf(teacher));
  const set = (field: keyof EditForm) => (value: string) => setForm((current) => ({ ...current, [field]: value }));

  const save = useMutation({
    mutationFn: () => {
      const body = editBody(form, taxEditable);
      // Queued offline, the row shows its new values as pending.
      return updateOrQueue<Teacher>(teacher.id, { ...body }, editedRow(body), schoolTeachersKey(schoolId), () =>
        updateTeacher(teacher.id, body),
      );
    },
    onSuccess: () => {
      toast.success('Informations mises à jour avec succès');
      onClose();
    },
    onError: (error) => toast.error(errorText(error)),
  });

  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (canSaveEdit(form, teacher, taxEditable) && !save.isPending) save.mutate();
  };

  const taxHint = taxEditable ? undefined : "Seul un fondateur ou un directeur peut modifier l'IFU.";
  return (
    <Dialog
      open
      onOpenChange={(open) => !open && onClose()}
      busy={save.isPending}
      title="Modifier l'enseignant"
      description={`Modifier les informations de ${teacher.fullname}`}
      footer={
        <DialogFooter>
          <Button
            type="submit"
            form="teacher-edit-form"
            disabled={!canSaveEdit(form, teacher, taxEditable)}
            loading={save.isPending}
            loadingText="Enregistrement..."
          >
            Enregistrer
          </Button>
        </DialogFooter>
      }
    >
      <form id="teacher-edit-form" onSubmit={submit} className="grid gap-4 pb-2 sm:grid-cols-2">
        <FormField label="Prénom" required>
          <Input value={form.firstname} onChange={(event) => set('firstname')(event.target.value)} />
        </FormField>
        <FormField label="Nom" required>
          <Input value={form.lastname} onChange={(event) => set('lastname')(event.target.value)} />
        </FormField>
        <FormField label="Email" required className="sm:col-span-2">
          <Input
            type="email"
            value={form.email}
            onChange={(event) => set('email')(event.target.value)}
            placeholder="enseignant@exemple.com"
          />
        </FormField>
        <FormField label="Téléphone" required hint="Format : 01 suivi de 8 chiffres">
          <Input
            inputMode="numeric"
            value={form.phone}
            onChange={(event) => set('phone')(event.target.value)}
            placeholder="01XXXXXXXX"
            maxLength={10}
          />
        </FormField>
        <FormField label="NPI" hint="Le NPI ne peut pas être modifié.">
          <Input value={teacher.npi ?? ''} readOnly disabled className="font-mono" />
        </FormField>
        <FormField label="IFU" hint={taxHint}>
          <Input
            value={form.ifu}
            onChange={(event) => set('ifu')(event.target.value)}
            maxLength={13}
            placeholder={taxEditable ? 'IFU (13 caractères)' : 'Non renseigné'}
            readOnly={!taxEditable}
            disabled={!taxEditable}
          />
        </FormField>
        <FormField label="Type d'IFU">
          <Select
            value={form.ifuType}
            onValueChange={(value) => set('ifuType')(value as IfuChoice)}
            options={IFU_CHOICES.map((choice) => ({ value: choice.value, label: choice.label }))}
            disabled={!taxEditable}
          />
        </FormField>
      </form>
    </Dialog>
  );
}
