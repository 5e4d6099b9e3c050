import { useState, type FormEvent } from 'react';
import { useMutation, useQuery, useQueryClient } from '@tanstack/react-query';
import { toast } from 'sonner';
import { Alert } from '@/components/Alert';
import { Button } from '@/components/Button';
import { Checkbox } from '@/components/Checkbox';
import { Dialog, DialogFooter } from '@/components/Dialog';
import { FormField } from '@/components/FormField';
import { Input } from '@/components/Input';
import { Select } from '@/components/Select';
import { classroomsAllKey, listAllClassrooms } from '@/services/classrooms.service';
import { createRegistration, registrationsKey } from '@/services/registrations.service';
import {
  CREATE_ERROR,
  EMPTY_REGISTRATION_FORM,
  errorText,
  registrationBody,
  registrationErrors,
  type RegistrationErrors,
  type RegistrationForm,
} from './registration-rules';

export interface NewRegistrationDialogProps {
  schoolId: string;
  /** The year chosen on the screen; left out of the body when none. */
  yearId: string | null;
  onClose: () => void;
}

const FORM_ID = 'new-registration-form';

/** "Nouvelle inscription": a pupil registered in a class, with an optional parent block. */
export function NewRegistrationDialog({ schoolId, yearId, onClose }: NewRegistrationDialogProps) {
  const queryClient = useQueryClient();
  // The classes are read afresh each time the dialog opens.
  const classes = useQuery({
    queryKey: classroomsAllKey(schoolId),
    queryFn: () => listAllClassrooms(schoolId),
    staleTime: 0,
    refetchOnMount: 'always',
  });
  const [form, setForm] = useState<RegistrationForm>(EMPTY_REGISTRATION_FORM);
  const [errors, setErrors] = useState<RegistrationErrors>({});
  const [failure, setFailure] = useState<string | null>(null);

  const set = <K extends keyof RegistrationForm>(field: K, value: RegistrationForm[K]) => {
    setForm((current) => ({ ...current, [field]: value }));
    setErrors((current) => (current[field] ? { ...current, [field]: undefined } : current));
  };

  const clearAndClose = () => {
    setForm(EMPTY_REGISTRATION_FORM);
    setErrors({});
    setFailure(null);
    onClose();
  };

  const save = useMutation({
    mutationFn: () => createRegistration(schoolId, registrationBody(form, yearId)),
    onSuccess: (answer) => {
      // Queued offline: the queue's own toast has been shown; the pupil appears after the replay.
      if (!(answer as { __queuedOffline?: boolean } | undefined)?.__queuedOffline) {
        toast.success('Inscription créée', { description: "L'élève a été inscrit avec succès." });
        void queryClient.invalidateQueries({ queryKey: registrationsKey(schoolId) });
      }
      clearAndClose();
    },
    onError: (error) => setFailure(errorText(error, CREATE_ERROR)),
  });

  const submit = (event: FormEvent) => {
    event.preventDefault();
    const found = registrationErrors(form);
    setErrors(found);
    setFailure(null);
    if (Object.keys(found).length > 0) return;
    save.mutate();
  };

  const text = (field: keyof RegistrationForm) => ({
    value: form[field] as string,
    onChange: (event: { target: { value: string } }) => set(field, event.target.value as never),
  });

  return (
    <Dialog
      open
      onOpenChange={(open) => !open && clearAndClose()}
      busy={save.isPending}
      size="lg"
      title="Nouvelle inscription"
      description="Inscrire un élève dans une classe. Les informations du parent sont facultatives."
      footer={
        <DialogFooter onCancel={clearAndClose}>
          <Button type="submit" form={FORM_ID} loading={save.isPending}>
            Inscrire l'élève
          </Button>
        </DialogFooter>
      }
    >
      <form id={FORM_ID} onSubmit={submit} noValidate className="flex flex-col gap-4 pb-2">
        {failure ? <Alert tone="danger">{failure}</Alert> : null}
        <FormField label="Classe" required error={errors.classroomId}>
          <Select
            value={form.classroomId}
            onValueChange={(value) => set('classroomId', value)}
            placeholder={classes.isPending ? 'Chargement...' : 'Sélectionner une classe'}
            disabled={classes.isPending}
            options={(classes.data?.items ?? []).map((c) => ({ value: c.id, label: c.fullName }))}
          />
        </FormField>
        <div className="grid gap-4 sm:grid-cols-2">
          <FormField label="Nom" required error={errors.lastname}>
            <Input {...text('lastname')} placeholder="Nom de famille" autoComplete="off" />
          </FormField>
          <FormField label="Prénom" required error={errors.firstname}>
            <Input {...text('firstname')} autoComplete="off" />
          </FormField>
          <FormField label="Date de naissance" required error={errors.birthAt}>
            <Input type="date" {...text('birthAt')} />
          </FormField>
          <FormField label="Lieu de naissance" required error={errors.birthIn}>
            <Input {...text('birthIn')} placeholder="Ville, Pays" />
          </FormField>
          <FormField label="Téléphone">
            <Input type="tel" {...text('phone')} placeholder="Optionnel" />
          </FormField>
          <FormField label="Numéro Educmaster">
            <Input {...text('educmasterNumber')} placeholder="Optionnel" />
          </FormField>
        </div>

        <Checkbox
          id="new-registration-with-parent"
          label="Ajouter les informations du parent"
          checked={form.withParent}
          onChange={(event) => {
            const checked = event.target.checked;
            set('withParent', checked);
            // Unticked, the parent checks no longer apply.
            if (!checked)
              setErrors((current) => ({
                ...current,
                npiNumber: undefined,
                parentLastname: undefined,
                parentFirstname: undefined,
                parentPhone: undefined,
                parentEmail: undefined,
                parentHasSmartphone: undefined,
              }));
          }}
        />

        {form.withParent ? (
          <fieldset className="grid gap-4 rounded-lg border border-slate-200 p-4 sm:grid-cols-2">
            <legend className="px-1 text-sm font-medium text-slate-700">Parent</legend>
            <FormField label="Numéro NPI" required error={errors.npiNumber}>
              <Input {...text('npiNumber')} placeholder="10 chiffres" maxLength={10} inputMode="numeric" />
            </FormField>
            <FormField label="Nom du parent" required error={errors.parentLastname}>
              <Input {...text('parentLastname')} />
            </FormField>
            <FormField label="Prénom du parent" required error={errors.parentFirstname}>
              <Input {...text('parentFirstname')} />
            </FormField>
            <FormField label="Téléphone du parent" required error={errors.parentPhone}>
              <Input type="tel" {...text('parentPhone')} placeholder="Téléphone" />
            </FormField>
            <FormField label="Email" error={errors.parentEmail}>
              <Input type="email" {...text('parentEmail')} placeholder="parent@exemple.com" />
            </FormField>
            <FormField
              label="Le parent possède-t-il un smartphone ?"
              required
              error={errors.parentHasSmartphone}
              hint="Utile pour savoir si le parent peut utiliser l'application mobile."
            >
              <Select
                value={form.parentHasSmartphone}
                onValueChange={(value) => set('parentHasSmartphone', value as 'yes' | 'no')}
                placeholder="Sélectionnez"
                options={[
                  { value: 'yes', label: 'Oui' },
                  { value: 'no', label: 'Non' },
                ]}
              />
            </FormField>
          </fieldset>
        ) : null}
      </form>
    </Dialog>
  );
}
