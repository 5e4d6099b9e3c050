import { logout } from '@/core/session';

/** The side menus sign out at once, then load the log-in screen afresh. */
export async function signOutAndLeave(): Promise<void> {
  try {
    await logout();
  } catch (error) {
    console.error('Erreur de déconnexion :', error);
  }
  window.location.assign('/');
}
