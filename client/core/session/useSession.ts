import { useMemo } from 'react';
import { isDirector, isDualRole, isTeacher } from '@/core/roles';
import { login, logout, resetSession, syncRoles } from './auth';
import { useSessionStore } from './store';

export const AuthStatus = {
  Authenticated: 'Authenticated',
  Guest: 'Guest',
  Unknown: 'Unknown',
} as const;
export type AuthStatus = (typeof AuthStatus)[keyof typeof AuthStatus];

/** The signed-in user, its status and the session actions. */
export function useSession() {
  const user = useSessionStore((state) => state.user);
  return useMemo(() => {
    const roles = user?.roles ?? [];
    return {
      status: (user ? AuthStatus.Authenticated : AuthStatus.Guest) as AuthStatus,
      user,
      login,
      resetSession,
      logout,
      syncRoles,
      isTeacher: isTeacher(roles),
      isDirector: isDirector(roles),
      isDualRole: isDualRole(roles),
    };
  }, [user]);
}
