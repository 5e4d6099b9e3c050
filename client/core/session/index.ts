export { useSessionStore } from './store';
export { useSession, AuthStatus } from './useSession';
export { useRoleCheck, applyServiceRoles, ROLES_CHANGED_MESSAGE, ROLE_CHECK_INTERVAL_MS } from './useRoleCheck';
export { decodeTokenClaims, type TokenClaims } from './claims';
export {
  login,
  logout,
  resetSession,
  syncRoles,
  claimQueue,
  otherAccountQueueMessage,
  requestPasswordReset,
  resetPassword,
  changePassword,
} from './auth';
export { readStoredUser, getAccessToken, AUTH_KEY, JWT_KEY, REFRESH_KEY, AUTH_STORAGE_KEY } from '@/core/credentials';
export type { AuthUser, LoginAnswer } from './types';
