import { Link } from 'react-router';
import { Bell, CloudUpload, Menu } from 'lucide-react';
import { useQueueCount } from '@/core/offline-queue';
import { usePageTitleStore } from '@/core/page-title';

export const QUEUE_TIP = 'Modifications en attente de synchronisation';

export interface TopBarProps {
  /** Area prefix of the queue and notifications screens: "", "/caisse" or "/enseignant". */
  areaBase: string;
  onOpenMenu: () => void;
  menuOpen: boolean;
}

/** Menu button (narrow windows), page title, queue badge and notifications bell. */
export function TopBar({ areaBase, onOpenMenu, menuOpen }: TopBarProps) {
  const title = usePageTitleStore((state) => state.title);
  const queueCount = useQueueCount();

  return (
    <header className="sticky top-0 z-30 flex h-14 shrink-0 items-center gap-3 border-b border-slate-200 bg-white/95 px-4 backdrop-blur sm:px-6">
      <button
        type="button"
        onClick={onOpenMenu}
        className="-ml-1 flex size-9 items-center justify-center rounded-md text-slate-600 hover:bg-slate-100 lg:hidden"
        aria-label="Ouvrir le menu"
        aria-expanded={menuOpen}
        aria-controls="side-menu"
      >
        <Menu className="size-5" aria-hidden />
      </button>
      <h1 className="min-w-0 flex-1 truncate text-lg font-semibold text-slate-900">{title}</h1>
      <div className="flex items-center gap-1.5">
        {queueCount > 0 ? (
          <Link
            to={`${areaBase}/file-attente`}
            title={QUEUE_TIP}
            aria-label={`${QUEUE_TIP} : ${queueCount}`}
            className="flex h-9 items-center gap-1.5 rounded-full bg-amber-50 px-3 text-sm font-semibold text-amber-800 ring-1 ring-inset ring-amber-200 hover:bg-amber-100"
          >
            <CloudUpload className="size-4" aria-hidden />
            <span data-testid="queue-count">{queueCount}</span>
          </Link>
        ) : null}
        <Link
          to={`${areaBase}/notifications`}
          title="Notifications"
          aria-label="Notifications"
          className="flex size-9 items-center justify-center rounded-full text-slate-600 hover:bg-slate-100 hover:text-slate-900"
        >
          <Bell className="size-5" aria-hidden />
        </Link>
      </div>
    </header>
  );
}
