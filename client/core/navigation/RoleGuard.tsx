import type { ReactNode } from 'react';
import { Link } from 'react-router';
import { ShieldAlert } from 'lucide-react';
import { useSession } from '@/core/session';
import { Card } from '@/components/Card';
import { buttonVariants } from '@/components/Button';
import { usePageTitle } from '@/core/page-title';
import { landingRoute, type Roles } from '@/core/roles';

export interface RoleGuardProps {
  /** The role test the screen requires. */
  allow: (roles: Roles) => boolean;
  children: ReactNode;
}

/** Shows the screen when the user's roles pass the test; otherwise the "Écran réservé" card. */
export function RoleGuard({ allow, children }: RoleGuardProps) {
  const { user } = useSession();
  const roles = user?.roles ?? [];
  if (allow(roles)) return <>{children}</>;
  return <RestrictedScreen landing={landingRoute(roles)} />;
}

function RestrictedScreen({ landing }: { landing: string }) {
  usePageTitle('Accès restreint');
  return (
    <div className="flex justify-center py-10">
      <Card className="w-full max-w-lg p-8 text-center">
        <span className="mx-auto flex size-14 items-center justify-center rounded-full bg-amber-50 text-amber-600">
          <ShieldAlert className="size-7" aria-hidden />
        </span>
        <h2 className="mt-4 text-xl font-semibold text-slate-900">Écran réservé</h2>
        <p className="mt-2 text-sm text-slate-600">
          Votre rôle dans l'établissement ne donne pas accès à cet écran. Rapprochez-vous de la direction si vous pensez
          qu'il s'agit d'une erreur.
        </p>
        <Link to={landing} className={buttonVariants({ variant: 'primary', className: 'mt-6' })}>
          Retour au tableau de bord
        </Link>
      </Card>
    </div>
  );
}
