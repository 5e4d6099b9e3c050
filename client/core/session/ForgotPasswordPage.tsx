import { useState } from 'react';
import { useForm } from 'react-hook-form';
import { zodResolver } from '@hookform/resolvers/zod';
import { Link } from 'react-router';
import { toast } from 'sonner';
import { MailCheck } from 'lucide-react';
import { Button, buttonVariants } from '@/components/Button';
import { FormField } from '@/components/FormField';
import { Input } from '@/components/Input';
import { requestPasswordReset } from './auth';
import { GuestFrame, GuestHeading } from './GuestFrame';
import { IDENTIFIER_PLACEHOLDER, forgotPasswordSchema, type ForgotPasswordValues } from './guest-forms';

/** Asks the service to e-mail a reset link, route /forgot-password. */
export default function ForgotPasswordPage() {
  const [sent, setSent] = useState(false);
  const {
    register,
    handleSubmit,
    formState: { errors, isSubmitting },
  } = useForm<ForgotPasswordValues>({
    resolver: zodResolver(forgotPasswordSchema),
    defaultValues: { identifier: '' },
  });

  const onSubmit = async (values: ForgotPasswordValues) => {
    try {
      await requestPasswordReset(values.identifier);
      setSent(true);
    } catch {
      toast.error('Une erreur est survenue. Réessayez.');
    }
  };

  return (
    <GuestFrame
      title="Mot de passe oublié"
      asideHeading="Récupérez votre accès"
      asideLines={['Un lien de réinitialisation vous sera', 'envoyé pour retrouver votre compte.']}
    >
      {sent ? (
        <div>
          <span className="mb-5 flex size-12 items-center justify-center rounded-full bg-green-50 text-green-700">
            <MailCheck className="size-6" aria-hidden />
          </span>
          <GuestHeading
            title="Vérifiez vos emails"
            text="Si un compte correspond à cet identifiant, un email contenant un lien de réinitialisation vient d'être envoyé. Le lien expire dans 30 minutes."
          />
          <Link to="/" className={buttonVariants({ variant: 'primary', size: 'lg', className: 'w-full' })}>
            Retour à la connexion
          </Link>
        </div>
      ) : (
        <>
          <GuestHeading
            title="Mot de passe oublié"
            text="Entrez votre e-mail ou votre NPI pour recevoir un lien de réinitialisation."
          />
          <form onSubmit={handleSubmit(onSubmit)} noValidate className="space-y-5">
            <FormField label="E-mail ou NPI" error={errors.identifier?.message}>
              <Input {...register('identifier')} autoComplete="username" placeholder={IDENTIFIER_PLACEHOLDER} autoFocus />
            </FormField>
            <Button type="submit" size="lg" className="w-full" loading={isSubmitting} loadingText="Envoi en cours...">
              Envoyer le lien
            </Button>
            <p className="text-center">
              <Link to="/" className="text-sm font-medium text-brand-600 hover:text-brand-800 hover:underline">
                Retour à la connexion
              </Link>
            </p>
          </form>
        </>
      )}
    </GuestFrame>
  );
}
