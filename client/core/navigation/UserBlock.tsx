import { LogOut } from 'lucide-react';
import type { AuthUser } from '@/core/session';
import { signOutAndLeave } from './sign-out';
import { userDisplayName, userInitials } from './user-display';

export interface UserBlockProps {
  initials: string;
  name: string;
  detail?: string;
  onSignOut: () => void;
}

/** Initials, name, e-mail (or status) and the sign-out button at the foot of a side menu. */
export function UserBlock({ initials, name, detail, onSignOut }: UserBlockProps) {
  return (
    <div className="flex items-center gap-3 rounded-lg bg-white/10 p-2.5">
      <span
        className="flex size-9 shrink-0 items-center justify-center rounded-full bg-white text-sm font-bold text-brand-700"
        aria-hidden
      >
        {initials}
      </span>
      <div className="min-w-0 flex-1">
        <p className="truncate text-sm font-semibold text-white">{name}</p>
        {detail ? <p className="truncate text-xs text-brand-200">{detail}</p> : null}
      </div>
      <button
        type="button"
        onClick={onSignOut}
        title="Déconnexion"
        aria-label="Déconnexion"
        className="flex size-8 shrink-0 items-center justify-center rounded-md text-brand-100 hover:bg-white/15 hover:text-white"
      >
        <LogOut className="size-4" aria-hidden />
      </button>
    </div>
  );
}

/** The block of the signed-in user (initials, name, e-mail), signing out at once. */
export function SignedInUserBlock({ user }: { user: AuthUser }) {
  return (
    <UserBlock
      initials={userInitials(user)}
      name={userDisplayName(user)}
      detail={user.email}
      onSignOut={() => void signOutAndLeave()}
    />
  );
}
