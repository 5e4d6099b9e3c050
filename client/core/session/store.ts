import { create } from 'zustand';
import { onRenewedUser, readStoredUser, writeStoredUser, type AuthUser } from '@/core/credentials';

interface SessionState {
  user: AuthUser | null;
  /** Stores (or removes) the user in the browser storages, then publishes it. */
  setUser: (user: AuthUser | null, remember?: boolean) => void;
  /** Publishes a user already written to the storages (token refresh). */
  publishUser: (user: AuthUser | null) => void;
}

/** The one source of the signed-in user, filled synchronously from the storages. */
export const useSessionStore = create<SessionState>((set) => ({
  user: readStoredUser(),
  setUser: (user, remember) => {
    writeStoredUser(user, remember);
    set({ user: user && user.token ? user : null });
  },
  publishUser: (user) => set({ user }),
}));

// Tokens renewed by the transport carry the updated user record.
onRenewedUser((user) => useSessionStore.getState().publishUser(user));
