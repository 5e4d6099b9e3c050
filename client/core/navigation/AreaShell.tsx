import { useCallback, useEffect, useState, type ReactNode } from 'react';
import { Outlet } from 'react-router';
import { OfflineBanner } from '@/core/connectivity/OfflineBanner';
import { cn } from '@/components/cn';
import { useMediaQuery, WIDE_SCREEN } from '@/core/media';
import { SideMenu } from './SideMenu';
import { TopBar } from './TopBar';
import type { AreaNavigation } from './families';
import { warmUpScreens } from './screen-modules';

export interface AreaShellProps {
  /** "Espace Responsable", "Espace Caissier", "Espace Enseignant". */
  areaLabel: string;
  /** The area's menu and the screens to warm up for offline use. */
  navigation: AreaNavigation;
  roles: readonly string[];
  /** Prefix of the area's queue and notifications screens. */
  areaBase: string;
  /** Shown above the menu entries (the teacher's school switcher). */
  menuTop?: ReactNode;
  /** Shown under the entries: area switch, guide, user block. Receives the drawer's closer. */
  menuFooter: (closeDrawer: () => void) => ReactNode;
}

/**
 * The frame of a signed-in area: the side menu (a drawer below 1024 px, closed by a click
 * outside, on an entry or with Escape), then the offline banner, the top bar and the screen.
 */
export function AreaShell({ areaLabel, navigation, roles, areaBase, menuTop, menuFooter }: AreaShellProps) {
  const { menu, offlineScreens } = navigation;
  const [drawerOpen, setDrawerOpen] = useState(false);
  const closeDrawer = useCallback(() => setDrawerOpen(false), []);
  // On a phone the closed drawer's entries are built when it first opens: they are a third
  // of a signed-in page's elements, and the first screen is faster without them.
  const wide = useMediaQuery(WIDE_SCREEN);
  const [drawerUsed, setDrawerUsed] = useState(false);
  if (drawerOpen && !drawerUsed) setDrawerUsed(true);
  const menuBuilt = wide || drawerUsed;

  useEffect(() => warmUpScreens(offlineScreens), [offlineScreens]);

  useEffect(() => {
    if (!drawerOpen) return;
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape') setDrawerOpen(false);
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [drawerOpen]);

  return (
    <div className="flex min-h-screen bg-slate-50">
      {drawerOpen ? (
        <div
          className="fixed inset-0 z-40 bg-slate-900/50 lg:hidden"
          data-testid="drawer-backdrop"
          onClick={closeDrawer}
          aria-hidden
        />
      ) : null}
      <aside
        id="side-menu"
        aria-label={areaLabel}
        data-open={drawerOpen}
        className={cn(
          'fixed inset-y-0 left-0 z-50 flex w-72 flex-col bg-brand-700 text-white shadow-xl transition-[transform,visibility] duration-200',
          'lg:w-64 lg:translate-x-0 lg:shadow-none',
          drawerOpen ? 'translate-x-0' : 'max-lg:invisible max-lg:-translate-x-full max-lg:[content-visibility:hidden]',
        )}
      >
        <div className="flex h-14 shrink-0 items-center gap-3 border-b border-white/10 px-4">
          <img src="/logo-white.svg" alt="" className="size-8" />
          <div className="min-w-0 leading-tight">
            <p className="text-base font-bold tracking-tight">Norvane</p>
            <p className="truncate text-xs text-brand-200">{areaLabel}</p>
          </div>
        </div>
        {menuBuilt ? (
          <>
            {menuTop ? <div className="shrink-0 px-3 pt-3">{menuTop}</div> : null}
            <div className="min-h-0 flex-1 overflow-y-auto px-3 py-3">
              <SideMenu menu={menu} roles={roles} onNavigate={closeDrawer} />
            </div>
            <div className="flex shrink-0 flex-col gap-1.5 border-t border-white/10 p-3">{menuFooter(closeDrawer)}</div>
          </>
        ) : null}
      </aside>
      <div className="flex min-w-0 flex-1 flex-col lg:pl-64">
        <OfflineBanner />
        <TopBar areaBase={areaBase} onOpenMenu={() => setDrawerOpen(true)} menuOpen={drawerOpen} />
        <main className="flex-1 px-4 py-4 sm:px-6 sm:py-6">
          <Outlet />
        </main>
      </div>
    </div>
  );
}
