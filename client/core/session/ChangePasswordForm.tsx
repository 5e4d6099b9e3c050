import { useState } from 'react';
import { useForm, useWatch } from 'react-hook-form';
import { toast } from 'sonner';
import { Button } from '@/components/Button';
import { FormField } from '@/components/FormField';
import { PasswordInput } from '@/components/PasswordInput';
import { isApiError } from '@/core/api';
import { changePassword } from './auth';

export const NEW_PASSWORD_MIN_LENGTH = 8;

interface ChangePasswordValues {
  currentPassword: string;
  newPassword: string;
  confirmPassword: string;
}

/** Whether the form may be sent: a current password, a new one of 8+ characters, confirmed. */
export function canChangePassword(values: ChangePasswordValues): boolean {
  return (
    values.currentPassword !== '' &&
    values.newPassword.length >= NEW_PASSWORD_MIN_LENGTH &&
    values.confirmPassword === values.newPassword
  );
}

export interface ChangePasswordFormProps {
  /** Called after a successful change (the profile screens close the form). */
  onDone?: () => void;
  /** Shows an "Annuler" button that calls it. */
  onCancel?: () => void;
}

/** The change-password form of the profile screens' "Sécurité" card. */
export function ChangePasswordForm({ onDone, onCancel }: ChangePasswordFormProps) {
  const [sending, setSending] = useState(false);
  const { register, control, handleSubmit, reset } = useForm<ChangePasswordValues>({
    defaultValues: { currentPassword: '', newPassword: '', confirmPassword: '' },
  });
  const [currentPassword, newPassword, confirmPassword] = useWatch({
    control,
    name: ['currentPassword', 'newPassword', 'confirmPassword'],
  });
  const values: ChangePasswordValues = { currentPassword, newPassword, confirmPassword };
  const tooShort = values.newPassword !== '' && values.newPassword.length < NEW_PASSWORD_MIN_LENGTH;
  const mismatch = values.confirmPassword !== '' && values.confirmPassword !== values.newPassword;

  const onSubmit = async (submitted: ChangePasswordValues) => {
    if (!canChangePassword(submitted)) return;
    setSending(true);
    try {
      await changePassword(submitted.currentPassword, submitted.newPassword);
      toast.success('Mot de passe modifié avec succès');
      reset();
      onDone?.();
    } catch (error) {
      toast.error(isApiError(error) && error.message ? error.message : 'Erreur lors du changement de mot de passe');
    } finally {
      setSending(false);
    }
  };

  return (
    <form onSubmit={handleSubmit(onSubmit)} noValidate className="space-y-4">
      <p className="text-sm text-slate-600">
        Saisissez votre mot de passe actuel puis choisissez un nouveau mot de passe d'au moins 8 caractères.
      </p>
      <FormField label="Mot de passe actuel">
        <PasswordInput {...register('currentPassword')} autoComplete="current-password" placeholder="Mot de passe actuel" />
      </FormField>
      <FormField label="Nouveau mot de passe" error={tooShort ? 'Au moins 8 caractères' : undefined}>
        <PasswordInput {...register('newPassword')} autoComplete="new-password" placeholder="Minimum 8 caractères" />
      </FormField>
      <FormField label="Confirmer" error={mismatch ? 'Les mots de passe ne correspondent pas' : undefined}>
        <PasswordInput
          {...register('confirmPassword')}
          autoComplete="new-password"
          placeholder="Confirmer le mot de passe"
          withToggle={false}
        />
      </FormField>
      <div className="flex flex-col-reverse gap-2 sm:flex-row sm:justify-end">
        {onCancel ? (
          <Button variant="secondary" onClick={onCancel} disabled={sending}>
            Annuler
          </Button>
        ) : null}
        <Button type="submit" disabled={!canChangePassword(values)} loading={sending} loadingText="Modification...">
          Modifier le mot de passe
        </Button>
      </div>
    </form>
  );
}
