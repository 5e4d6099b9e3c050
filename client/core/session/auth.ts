// Signing in and out, and keeping the user's roles in step with the service.
import { toast } from 'sonner';
import { api } from '@/core/api/request';
import { decodeTokenClaims } from './claims';
import { useSessionStore } from './store';
import { storeRefreshedTokens } from '@/core/credentials';
import type { AuthUser, LoginAnswer } from './types';

/** Empties the query cache, in memory and stored. */
async function clearQueryCache(): Promise<void> {
  await (await import('@/core/query-cache')).clearQueryCache();
}

const JSON_CALL = { contentType: 'application/json', accept: 'application/json', skipOfflineQueue: true } as const;

/** "2 modifications hors-ligne d'un autre compte ont ete supprimees." */
export function otherAccountQueueMessage(count: number): string {
  return count > 1
    ? `${count} modifications hors-ligne d'un autre compte ont ete supprimees.`
    : `${count} modification hors-ligne d'un autre compte a ete supprimee.`;
}

const sameOwner = (a: string, b: string) => a.trim().toLowerCase() === b.trim().toLowerCase();

/** Empties the queue when it holds another account's changes; makes `identity` its owner. */
export async function claimQueue(identity: string): Promise<void> {
  // The queue and the cache load with the first session, not with the sign-in screen.
  const { queueStore } = await import('@/core/offline-queue/store');
  const owner = await queueStore.getOwner();
  if (owner && !sameOwner(owner, identity)) {
    const count = await queueStore.getCount();
    await queueStore.clear();
    if (count > 0) toast.error(otherAccountQueueMessage(count), { duration: 6000 });
  }
  await queueStore.setOwner(identity);
}

/** Steps shared by log-in and password reset, once the service answered with tokens. */
async function openSession(
  answer: LoginAnswer,
  remember: boolean,
  typedIdentifier: string | null,
): Promise<LoginAnswer & { roles: string[] }> {
  if (!answer || typeof answer.token !== 'string' || answer.token === '') {
    throw { message: 'Réponse de connexion invalide', status: 500 };
  }
  const claims = decodeTokenClaims(answer.token);
  const roles = Array.isArray(answer.roles) ? answer.roles : claims.roles;
  await clearQueryCache();
  const email = answer.user?.email || claims.email;
  const identity = email || typedIdentifier;
  if (identity) await claimQueue(identity);
  const user: AuthUser = {
    token: answer.token,
    ...(answer.refresh_token ? { refresh_token: answer.refresh_token } : {}),
    roles,
    firstname: answer.user?.firstname ?? claims.firstname,
    lastname: answer.user?.lastname ?? claims.lastname,
    email,
  };
  useSessionStore.getState().setUser(user, remember);
  return { ...answer, roles };
}

export async function login(username: string, password: string, rememberMe = false) {
  const answer = await api.post<LoginAnswer>('/api/login', { username, password }, JSON_CALL);
  return openSession(answer, rememberMe, username);
}

/** Signs in with the answer of a password reset; always remembered. */
export function resetSession(answer: LoginAnswer) {
  return openSession(answer, true, null);
}

/** Signs out: tokens and cache go, the offline queue and its owner stay. */
export async function logout(): Promise<void> {
  useSessionStore.getState().setUser(null);
  await clearQueryCache();
}

const sortedKey = (roles: readonly string[]) => [...roles].sort().join('|');

/** Replaces the user's roles when they differ; answers whether it changed anything. */
export function syncRoles(roles: readonly string[]): boolean {
  const { user, setUser } = useSessionStore.getState();
  if (!user) return false;
  if (sortedKey(user.roles ?? []) === sortedKey(roles)) return false;
  setUser({ ...user, roles: [...roles] });
  return true;
}

export function requestPasswordReset(identifier: string): Promise<unknown> {
  return api.post('/api/password/forgot', { identifier }, JSON_CALL);
}

export function resetPassword(token: string, password: string): Promise<LoginAnswer> {
  return api.post<LoginAnswer>('/api/password/reset', { token, password }, JSON_CALL);
}

/** Changing the password ends every other session: this one goes on with the new tokens. */
export async function changePassword(currentPassword: string, newPassword: string): Promise<unknown> {
  const answer = await api.post<{ token?: string; refresh_token?: string }>(
    '/api/user/change-password',
    { currentPassword, newPassword },
    JSON_CALL,
  );
  if (answer && typeof answer.token === 'string' && answer.token !== '') {
    const user = storeRefreshedTokens(answer.token, answer.refresh_token);
    if (user) useSessionStore.getState().publishUser(user);
  }
  return answer;
}
