import { logout } from '@/core/session';
import { pageLoad } from './page-load';

/** The side menus sign out at once, then load the log-in screen afresh. */
export async function signOutAndLeave(): Promise<void> {
  try {
    await logout();
  } catch (error) {
    console.error('Erreur de déconnexion :', error);
  }
  pageLoad.assign('/');
}
