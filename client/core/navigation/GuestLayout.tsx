import { useLayoutEffect } from 'react';
import { Navigate, Outlet } from 'react-router';
import { OfflineBanner } from '@/core/connectivity/OfflineBanner';
import { useSession } from '@/core/session';
import { areaRedirect } from './redirects';

export const GUEST_DOCUMENT_TITLE = 'Bienvenue Norvane';

/** Log-in and password screens; a signed-in user is sent to their landing route. */
export default function GuestLayout() {
  const { user } = useSession();
  // A layout effect runs before the screens' own title effects, so theirs win.
  useLayoutEffect(() => {
    document.title = GUEST_DOCUMENT_TITLE;
  }, []);
  const redirect = areaRedirect('guest', user ? user.roles : null);
  if (redirect) return <Navigate to={redirect} replace />;
  return (
    <div className="flex min-h-screen flex-col bg-white">
      <OfflineBanner />
      <Outlet />
    </div>
  );
}
