import { useState } from 'react';
import { useForm } from 'react-hook-form';
import { zodResolver } from '@hookform/resolvers/zod';
import { Link, useNavigate, useParams } from 'react-router';
import { toast } from 'sonner';
import { Button } from '@/components/Button';
import { FormField } from '@/components/FormField';
import { PasswordInput } from '@/components/PasswordInput';
import { landingRoute } from '@/core/roles';
import { resetPassword, resetSession } from './auth';
import { GuestFrame, GuestHeading } from './GuestFrame';
import { resetPasswordSchema, type ResetPasswordValues } from './guest-forms';

/** Sets a new password from the e-mailed link, route /reset-password/:token. */
export default function ResetPasswordPage() {
  const { token } = useParams();
  const navigate = useNavigate();
  const [visible, setVisible] = useState(false);
  const {
    register,
    handleSubmit,
    formState: { errors, isSubmitting },
  } = useForm<ResetPasswordValues>({
    resolver: zodResolver(resetPasswordSchema),
    defaultValues: { password: '', confirmPassword: '' },
  });

  const onSubmit = async (values: ResetPasswordValues) => {
    if (!token) {
      toast.error('Lien de réinitialisation invalide');
      return;
    }
    try {
      const answer = await resetPassword(token, values.password);
      const session = await resetSession(answer);
      toast.success('Mot de passe modifié. Vous êtes connecté.');
      navigate(landingRoute(session.roles), { replace: true });
    } catch {
      toast.error('Lien invalide ou expiré. Refaites une demande.');
    }
  };

  return (
    <GuestFrame
      title="Nouveau mot de passe"
      asideHeading="Choisissez un nouveau mot de passe"
      asideLines={['Vous serez ensuite connecté', 'automatiquement à votre espace.']}
    >
      <GuestHeading title="Nouveau mot de passe" text="Définissez votre nouveau mot de passe." />
      <form onSubmit={handleSubmit(onSubmit)} noValidate className="space-y-5">
        <FormField label="Nouveau mot de passe" error={errors.password?.message}>
          <PasswordInput
            {...register('password')}
            autoComplete="new-password"
            visible={visible}
            onVisibleChange={setVisible}
            autoFocus
          />
        </FormField>
        <FormField label="Confirmer le mot de passe" error={errors.confirmPassword?.message}>
          <PasswordInput {...register('confirmPassword')} autoComplete="new-password" visible={visible} withToggle={false} />
        </FormField>
        <Button type="submit" size="lg" className="w-full" loading={isSubmitting} loadingText="Enregistrement...">
          Réinitialiser et se connecter
        </Button>
        <p className="text-center">
          <Link to="/" className="text-sm font-medium text-brand-600 hover:text-brand-800 hover:underline">
            Retour à la connexion
          </Link>
        </p>
      </form>
    </GuestFrame>
  );
}
