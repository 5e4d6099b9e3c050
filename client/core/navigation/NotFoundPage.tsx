import { Link } from 'react-router';
import { MapPinOff } from 'lucide-react';
import { Card } from '@/components/Card';
import { buttonVariants } from '@/components/Button';
import { useDocumentTitle, usePageTitle } from '@/core/page-title';
import { landingRoute } from '@/core/roles';
import { useSession } from '@/core/session';
import type { Area } from './families';

/** Where "Retour à l'accueil" leads in each area. */
function areaHome(area: Area, roles: readonly string[]): string {
  switch (area) {
    case 'management':
      return landingRoute(roles);
    case 'cashier':
      return '/caisse/scolarites';
    case 'teacher':
      return '/enseignant/dashboard';
  }
}

/** An address of an area that no screen answers: a card inside the area's layout, never a blank page. */
export function NotFoundScreen({ area }: { area: Area }) {
  usePageTitle('Page introuvable');
  useDocumentTitle('Page introuvable');
  const { user } = useSession();
  return (
    <div className="flex justify-center py-10">
      <Card className="w-full max-w-lg p-8 text-center">
        <span className="mx-auto flex size-14 items-center justify-center rounded-full bg-slate-100 text-slate-500">
          <MapPinOff className="size-7" aria-hidden />
        </span>
        <h2 className="mt-4 text-xl font-semibold text-slate-900">Page introuvable</h2>
        <p className="mt-2 text-sm text-slate-600">
          L'adresse demandée ne correspond à aucun écran. Elle a peut-être été mal saisie, ou cet écran n'est pas encore
          disponible.
        </p>
        <Link to={areaHome(area, user?.roles ?? [])} className={buttonVariants({ variant: 'primary', className: 'mt-6' })}>
          Retour à l'accueil
        </Link>
      </Card>
    </div>
  );
}
