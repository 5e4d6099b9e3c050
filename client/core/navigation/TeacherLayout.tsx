import { useEffect } from 'react';
import { Navigate } from 'react-router';
import { useQuery } from '@tanstack/react-query';
import { useRoleCheck, useSession } from '@/core/session';
import { AreaShell } from './AreaShell';
import { AreaSwitchButton } from './AreaSwitchButton';
import { GuideButton } from './GuideButton';
import { TeacherSchoolSwitcher } from './TeacherSchoolSwitcher';
import { UserBlock } from './UserBlock';
import type { AreaNavigation } from './families';
import { areaRedirect } from './redirects';
import { signOutAndLeave } from './sign-out';
import { fetchTeacherDashboard, teacherDashboardKey } from './teacher-context';
import { useTeacherSchoolStore } from './teacher-school.store';

/** The teacher area under /enseignant. */
export default function TeacherLayout({ navigation }: { navigation: AreaNavigation }) {
  const { user, isDualRole } = useSession();
  const redirect = areaRedirect('teacher', user ? user.roles : null);
  if (redirect || !user) return <Navigate to={redirect ?? '/'} replace />;
  return <TeacherArea roles={user.roles} isDualRole={isDualRole} navigation={navigation} />;
}

function TeacherArea({
  roles,
  isDualRole,
  navigation,
}: {
  roles: readonly string[];
  isDualRole: boolean;
  navigation: AreaNavigation;
}) {
  useRoleCheck();
  const selectedSchoolId = useTeacherSchoolStore((state) => state.selectedSchoolId);
  const setSchools = useTeacherSchoolStore((state) => state.setSchools);
  const schoolCount = useTeacherSchoolStore((state) => state.schools.length);
  const { data } = useQuery({
    queryKey: teacherDashboardKey(selectedSchoolId),
    queryFn: () => fetchTeacherDashboard(selectedSchoolId),
    staleTime: 0,
  });

  useEffect(() => {
    if (Array.isArray(data?.availableSchools)) setSchools(data.availableSchools);
  }, [data, setSchools]);

  return (
    <AreaShell
      areaLabel="Espace Enseignant"
      navigation={navigation}
      roles={roles}
      areaBase="/enseignant"
      menuTop={schoolCount > 1 ? <TeacherSchoolSwitcher /> : undefined}
      menuFooter={(close) => (
        <>
          {isDualRole ? <AreaSwitchButton to="/dashboard" label="Passer en mode Responsable" onNavigate={close} /> : null}
          <GuideButton />
          <UserBlock initials="EN" name="Enseignant" detail="Connecté" onSignOut={() => void signOutAndLeave()} />
        </>
      )}
    />
  );
}
