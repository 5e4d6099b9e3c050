// The route table of the client. Every layout and screen is a lazy module of its own, loaded
// on first visit; nothing is shown while it loads. There is no catch-all route: an unknown
// address renders the empty page of the root error boundary, inside no layout.
import type { ComponentType } from 'react';
import { Outlet, type RouteObject } from 'react-router';
import { RouteErrorBoundary } from './RouteErrorBoundary';
import type { Roles } from '@/core/roles';
import { loadNotificationsPage, loadOfflineQueuePage } from './screen-modules';

type ScreenModule = { default: ComponentType };

/** A lazy route module; with `allow`, the screen is shut to roles that fail the test. */
function screen(load: () => Promise<ScreenModule>, allow?: (roles: Roles) => boolean): RouteObject['lazy'] {
  return async () => {
    if (!allow) return { Component: (await load()).default };
    // The guard is loaded with the screen, keeping the start-up code small.
    const [{ default: Screen }, { RoleGuard }] = await Promise.all([load(), import('./RoleGuard')]);
    return {
      Component: function GuardedScreen() {
        return (
          <RoleGuard allow={allow}>
            <Screen />
          </RoleGuard>
        );
      },
    };
  };
}

const notifications = screen(loadNotificationsPage);
const offlineQueue = screen(loadOfflineQueuePage);

export const routes: RouteObject[] = [
  {
    id: 'root',
    // An address that no area knows matches this route alone and renders nothing.
    Component: Outlet,
    ErrorBoundary: RouteErrorBoundary,
    HydrateFallback: () => null,
    children: [
      {
        path: '/',
        lazy: screen(() => import('./GuestLayout')),
        children: [
          { index: true, lazy: screen(() => import('@/core/session/LoginPage')) },
          { path: 'forgot-password', lazy: screen(() => import('@/core/session/ForgotPasswordPage')) },
          { path: 'reset-password/:token', lazy: screen(() => import('@/core/session/ResetPasswordPage')) },
        ],
      },
      {
        path: '/',
        lazy: screen(() => import('./ManagementLayout')),
        children: [
          { path: 'notifications', lazy: notifications },
          { path: 'file-attente', lazy: offlineQueue },
        ],
      },
      {
        path: '/caisse',
        lazy: screen(() => import('./CashierLayout')),
        children: [
          { path: 'notifications', lazy: notifications },
          { path: 'file-attente', lazy: offlineQueue },
        ],
      },
      {
        path: '/enseignant',
        lazy: screen(() => import('./TeacherLayout')),
        children: [
          { path: 'notifications', lazy: notifications },
          { path: 'file-attente', lazy: offlineQueue },
        ],
      },
    ],
  },
];

export { screen as lazyScreen };
