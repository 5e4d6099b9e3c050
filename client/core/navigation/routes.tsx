// The route table of the client, composed from the screen families. Every layout and screen
// is a lazy module of its own, loaded on first visit; nothing is shown while it loads. Each
// area ends with a catch-all: an address of the area that no screen answers shows the
// "Page introuvable" card inside the area's layout.
import type { ComponentType } from 'react';
import { Outlet, type RouteObject } from 'react-router';
import type { Roles } from '@/core/roles';
import { CORE_FAMILY } from './core-family';
import { areaNavigation, areaRoutes, type Area, type AreaNavigation, type ScreenFamily, type ScreenLoader } from './families';
import { RouteErrorBoundary } from './RouteErrorBoundary';

/** A lazy route module; with `allow`, the screen is shut to roles that fail the test. */
function screen(load: ScreenLoader, allow?: (roles: Roles) => boolean): RouteObject['lazy'] {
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

type AreaLayoutModule = { default: ComponentType<{ navigation: AreaNavigation }> };

/** A lazy area layout, given the menu and offline screens that the families make up. */
function areaLayout(load: () => Promise<AreaLayoutModule>, navigation: AreaNavigation): RouteObject['lazy'] {
  return async () => {
    const { default: Layout } = await load();
    return {
      Component: function AreaLayout() {
        return <Layout navigation={navigation} />;
      },
    };
  };
}

const AREA_LAYOUTS: Record<Area, { path: string; load: () => Promise<AreaLayoutModule> }> = {
  management: { path: '/', load: () => import('./ManagementLayout') },
  cashier: { path: '/caisse', load: () => import('./CashierLayout') },
  teacher: { path: '/enseignant', load: () => import('./TeacherLayout') },
};

/** The area's catch-all screen, loaded only when an unknown address is opened. */
function notFound(area: Area): RouteObject {
  return {
    path: '*',
    lazy: async () => {
      const { NotFoundScreen } = await import('./NotFoundPage');
      return {
        Component: function NotFound() {
          return <NotFoundScreen area={area} />;
        },
      };
    },
  };
}

function areaRoute(families: readonly ScreenFamily[], area: Area): RouteObject {
  const { path, load } = AREA_LAYOUTS[area];
  return {
    path,
    lazy: areaLayout(load, areaNavigation(families, area)),
    children: [
      ...areaRoutes(families, area).map((route) => ({ path: route.path, lazy: screen(route.load, route.allow) })),
      notFound(area),
    ],
  };
}

/** The route table: the guest screens, then the three areas with the core's and the families' screens. */
export function buildRoutes(families: readonly ScreenFamily[]): RouteObject[] {
  const all = [CORE_FAMILY, ...families];
  return [
    {
      id: 'root',
      // Every address falls into an area: the management area's catch-all takes what the
      // others do not.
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
        areaRoute(all, 'management'),
        areaRoute(all, 'cashier'),
        areaRoute(all, 'teacher'),
      ],
    },
  ];
}
