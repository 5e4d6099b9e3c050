import { Navigate } from 'react-router';
import { useRoleCheck, useSession, type AuthUser } from '@/core/session';
import { AreaShell } from './AreaShell';
import { GuideButton } from './GuideButton';
import { SignedInUserBlock } from './UserBlock';
import { CASHIER_MENU } from './menus';
import { areaRedirect } from './redirects';

/** The cashier's area under /caisse. */
export default function CashierLayout() {
  const { user } = useSession();
  const redirect = areaRedirect('cashier', user ? user.roles : null);
  if (redirect || !user) return <Navigate to={redirect ?? '/'} replace />;
  return <CashierArea user={user} />;
}

function CashierArea({ user }: { user: AuthUser }) {
  useRoleCheck();
  return (
    <AreaShell
      areaLabel="Espace Caissier"
      menu={CASHIER_MENU}
      roles={user.roles}
      areaBase="/caisse"
      menuFooter={() => (
        <>
          <GuideButton />
          <SignedInUserBlock user={user} />
        </>
      )}
    />
  );
}
