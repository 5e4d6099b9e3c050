import { useQuery } from '@tanstack/react-query';
import { useEffect } from 'react';
import { toast } from 'sonner';
import { api } from '@/core/api/request';
import { useNetworkStatus } from '@/core/connectivity/useNetworkStatus';
import { syncRoles } from './auth';
import { useSessionStore } from './store';

export const ROLE_CHECK_INTERVAL_MS = 60000;
export const ROLES_CHANGED_MESSAGE = 'Vos rôles ont été modifiés : votre espace a été mis à jour.';

const announcedRoleSets = new Set<string>();

/** Applies the roles read from the service; toasts once per new role set. */
export function applyServiceRoles(roles: unknown): boolean {
  if (!Array.isArray(roles)) return false;
  const clean = roles.filter((r): r is string => typeof r === 'string');
  if (!syncRoles(clean)) return false;
  const key = [...clean].sort().join('|');
  if (!announcedRoleSets.has(key)) {
    announcedRoleSets.add(key);
    toast(ROLES_CHANGED_MESSAGE, { icon: '🔑', duration: 6000 });
  }
  return true;
}

/** Reads GET /api/me/roles every 60 s and on focus, while online and signed in. */
export function useRoleCheck(): void {
  const { isOnline } = useNetworkStatus();
  const signedIn = useSessionStore((state) => state.user !== null);
  const { data } = useQuery({
    queryKey: ['my-roles'],
    queryFn: () =>
      api.get<{ roles?: unknown }>('/api/me/roles', { contentType: 'application/json', accept: 'application/json' }),
    enabled: isOnline && signedIn,
    refetchInterval: ROLE_CHECK_INTERVAL_MS,
    refetchOnWindowFocus: 'always',
    retry: false,
    staleTime: 0,
    gcTime: 0,
  });
  useEffect(() => {
    if (data) applyServiceRoles(data.roles);
  }, [data]);
}
