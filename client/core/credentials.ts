// The browser storages of the session: `auth`, `jwt_token` and `refresh_token`
// live together in local or session storage; `auth_storage` (local storage
// only) says which one. A shared leaf: the transport reads and renews the
// tokens, the session store publishes the user.

/** The signed-in user record kept under the storage key `auth`. */
export interface AuthUser {
  token: string;
  refresh_token?: string;
  roles: string[];
  firstname?: string;
  lastname?: string;
  email?: string;
}

type RenewedUserListener = (user: AuthUser) => void;
const renewedUserListeners = new Set<RenewedUserListener>();

/** Calls `listener` with the updated record each time renewed tokens are stored. */
export function onRenewedUser(listener: RenewedUserListener): () => void {
  renewedUserListeners.add(listener);
  return () => renewedUserListeners.delete(listener);
}

export const AUTH_KEY = 'auth';
export const JWT_KEY = 'jwt_token';
export const REFRESH_KEY = 'refresh_token';
export const AUTH_STORAGE_KEY = 'auth_storage';
const SESSION_KEYS = [AUTH_KEY, JWT_KEY, REFRESH_KEY] as const;

function safeStorage(kind: 'local' | 'session'): Storage | null {
  try {
    if (typeof window === 'undefined') return null;
    return kind === 'local' ? window.localStorage : window.sessionStorage;
  } catch {
    return null;
  }
}

export const localStore = () => safeStorage('local');
export const sessionStore = () => safeStorage('session');

/** Reads a key from local storage first, then session storage. */
function readEither(key: string): string | null {
  return localStore()?.getItem(key) ?? sessionStore()?.getItem(key) ?? null;
}

export const getAccessToken = (): string | null => readEither(JWT_KEY);
export const getRefreshToken = (): string | null => readEither(REFRESH_KEY);

function parseUser(raw: string | null): AuthUser | null {
  if (!raw) return null;
  try {
    const value = JSON.parse(raw) as Partial<AuthUser> | null;
    if (!value || typeof value !== 'object' || typeof value.token !== 'string' || value.token === '') return null;
    return { ...value, roles: Array.isArray(value.roles) ? value.roles.filter((r) => typeof r === 'string') : [] } as AuthUser;
  } catch {
    return null;
  }
}

/** The stored user: the first readable `auth` of local, then session storage. */
export function readStoredUser(): AuthUser | null {
  return parseUser(localStore()?.getItem(AUTH_KEY) ?? null) ?? parseUser(sessionStore()?.getItem(AUTH_KEY) ?? null);
}

/** Storage kind a user is written to when no remember choice is given. */
function preferredKind(): 'local' | 'session' {
  return localStore()?.getItem(AUTH_STORAGE_KEY) === 'session' ? 'session' : 'local';
}

/** Writes or removes the stored session (the storage half of setUser). */
export function writeStoredUser(user: AuthUser | null, remember?: boolean): void {
  const local = localStore();
  const session = sessionStore();
  if (!user || !user.token) {
    for (const key of SESSION_KEYS) {
      local?.removeItem(key);
      session?.removeItem(key);
    }
    local?.removeItem(AUTH_STORAGE_KEY);
    return;
  }
  const kind = remember === undefined ? preferredKind() : remember ? 'local' : 'session';
  if (remember !== undefined) local?.setItem(AUTH_STORAGE_KEY, kind);
  const target = kind === 'local' ? local : session;
  const other = kind === 'local' ? session : local;
  for (const key of SESSION_KEYS) other?.removeItem(key);
  target?.setItem(AUTH_KEY, JSON.stringify(user));
  target?.setItem(JWT_KEY, user.token);
  if (user.refresh_token) target?.setItem(REFRESH_KEY, user.refresh_token);
  else target?.removeItem(REFRESH_KEY);
}

/** Forced logout: the tokens go, the query cache and the queue stay. */
export function clearStoredTokens(): void {
  for (const key of SESSION_KEYS) {
    localStore()?.removeItem(key);
    sessionStore()?.removeItem(key);
  }
  localStore()?.removeItem(AUTH_STORAGE_KEY);
}

/**
 * Stores refreshed tokens in the storage that holds `jwt_token`, updating its
 * `auth` record too. Returns the updated record when there was one.
 */
export function storeRefreshedTokens(token: string, refreshToken?: string): AuthUser | null {
  const local = localStore();
  const target = local?.getItem(JWT_KEY) != null ? local : sessionStore();
  if (!target) return null;
  target.setItem(JWT_KEY, token);
  if (refreshToken) target.setItem(REFRESH_KEY, refreshToken);
  const user = parseUser(target.getItem(AUTH_KEY));
  if (!user) return null;
  const updated: AuthUser = { ...user, token, ...(refreshToken ? { refresh_token: refreshToken } : {}) };
  target.setItem(AUTH_KEY, JSON.stringify(updated));
  for (const listener of renewedUserListeners) listener(updated);
  return updated;
}
