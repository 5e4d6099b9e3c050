import { useForm } from 'react-hook-form';
import { zodResolver } from '@hookform/resolvers/zod';
import { Link, useNavigate } from 'react-router';
import { toast } from 'sonner';
import { Button } from '@/components/Button';
import { Checkbox } from '@/components/Checkbox';
import { FormField } from '@/components/FormField';
import { Input } from '@/components/Input';
import { PasswordInput } from '@/components/PasswordInput';
import { Spinner } from '@/components/Spinner';
import { landingRoute } from '@/core/roles';
import { AuthStatus, useSession } from './useSession';
import { GuestFrame, GuestHeading } from './GuestFrame';
import { IDENTIFIER_PLACEHOLDER, loginSchema, type LoginValues } from './guest-forms';

/** The log-in screen, route "/". */
export default function LoginPage() {
  const { status, login } = useSession();
  const navigate = useNavigate();
  const {
    register,
    handleSubmit,
    formState: { errors, isSubmitting },
  } = useForm<LoginValues>({
    resolver: zodResolver(loginSchema),
    defaultValues: { identifier: '', password: '', rememberMe: true },
  });

  const onSubmit = async (values: LoginValues) => {
    try {
      const answer = await login(values.identifier, values.password, values.rememberMe);
      toast.success('Connexion réussie');
      navigate(landingRoute(answer.roles), { replace: true });
    } catch {
      // Wrong password, unknown account, service error or no connection: one message.
      toast.error('Identifiants incorrects');
    }
  };

  return (
    <GuestFrame
      title="Connexion"
      asideHeading="Bienvenue sur le portail"
      asideLines={['Accédez à votre espace personnel', 'et gérez vos activités en toute simplicité.']}
    >
      {status === AuthStatus.Unknown ? (
        <div className="flex items-center justify-center gap-2 py-20 text-slate-600" role="status">
          <Spinner />
          Chargement...
        </div>
      ) : (
        <>
          <GuestHeading title="Bienvenue" text="Connectez-vous à votre compte" />
          <form onSubmit={handleSubmit(onSubmit)} noValidate className="space-y-5">
            <FormField label="E-mail ou NPI" error={errors.identifier?.message}>
              <Input
                {...register('identifier')}
                autoComplete="username"
                inputMode="email"
                placeholder={IDENTIFIER_PLACEHOLDER}
                autoFocus
              />
            </FormField>
            <FormField label="Mot de passe" error={errors.password?.message}>
              <PasswordInput {...register('password')} autoComplete="current-password" placeholder="••••••••" />
            </FormField>
            <div className="flex flex-wrap items-center justify-between gap-3">
              <Checkbox id="remember-me" label="Se souvenir de moi" defaultChecked {...register('rememberMe')} />
              <Link to="/forgot-password" className="text-sm font-medium text-brand-600 hover:text-brand-800 hover:underline">
                Mot de passe oublié ?
              </Link>
            </div>
            <Button type="submit" size="lg" className="w-full" loading={isSubmitting} loadingText="Connexion en cours...">
              Se connecter
            </Button>
          </form>
        </>
      )}
    </GuestFrame>
  );
}
