import { Navigate } from 'react-router';
import { useRoleCheck, useSession, type AuthUser } from '@/core/session';
import { AreaShell } from './AreaShell';
import { GuideButton } from './GuideButton';
import { SignedInUserBlock } from './UserBlock';
import type { AreaNavigation } from './families';
import { areaRedirect } from './redirects';

/** The cashier's area under /caisse. */
export default function CashierLayout({ navigation }: { navigation: AreaNavigation }) {
  const { user } = useSession();
  const redirect = areaRedirect('cashier', user ? user.roles : null);
  if (redirect || !user) return <Navigate to={redirect ?? '/'} replace />;
  return <CashierArea user={user} navigation={navigation} />;
}

function CashierArea({ user, navigation }: { user: AuthUser; navigation: AreaNavigation }) {
  useRoleCheck();
  return (
    <AreaShell
      areaLabel="Espace Caissier"
      navigation={navigation}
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
