import { Navigate } from 'react-router';
import { useRoleCheck, useSession, type AuthUser } from '@/core/session';
import { AreaShell } from './AreaShell';
import { AreaSwitchButton } from './AreaSwitchButton';
import { GuideButton } from './GuideButton';
import { SignedInUserBlock } from './UserBlock';
import type { AreaNavigation } from './families';
import { areaRedirect } from './redirects';

/** The management area under "/": heads, dean, accountant, secretary, supervisors. */
export default function ManagementLayout({ navigation }: { navigation: AreaNavigation }) {
  const { user, isDualRole } = useSession();
  const redirect = areaRedirect('management', user ? user.roles : null);
  if (redirect || !user) return <Navigate to={redirect ?? '/'} replace />;
  return <ManagementArea user={user} isDualRole={isDualRole} navigation={navigation} />;
}

function ManagementArea({ user, isDualRole, navigation }: { user: AuthUser; isDualRole: boolean; navigation: AreaNavigation }) {
  useRoleCheck();
  return (
    <AreaShell
      areaLabel="Espace Responsable"
      navigation={navigation}
      roles={user.roles}
      areaBase=""
      menuFooter={(close) => (
        <>
          {isDualRole ? <AreaSwitchButton to="/enseignant/dashboard" label="Passer en mode Enseignant" onNavigate={close} /> : null}
          <GuideButton />
          <SignedInUserBlock user={user} />
        </>
      )}
    />
  );
}
