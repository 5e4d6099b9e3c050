import type { ReactNode } from 'react';
import { Link } from 'react-router';
import { cn } from './cn';
import { Badge } from './Badge';

export interface ModuleCard {
  title: string;
  description: string;
  icon: ReactNode;
  /** Route of the module; absent or `soon` makes the tile inert. */
  to?: string;
  /** Shown dimmed with the "Bientôt" badge. */
  soon?: boolean;
  /** The tile's own colour, on its icon. */
  tone?: keyof typeof TILE_TONES;
}

const TILE_TONES = {
  brand: 'bg-brand-50 text-brand-700',
  success: 'bg-green-50 text-green-700',
  warning: 'bg-amber-50 text-amber-700',
  info: 'bg-blue-50 text-blue-700',
  purple: 'bg-purple-50 text-purple-700',
  pink: 'bg-pink-50 text-pink-700',
} as const;

/** Hub tiles: a grid of equal cards with an icon, a title and a one-line description. */
export function ModuleCards({ modules, className }: { modules: ModuleCard[]; className?: string }) {
  return (
    <div className={cn('module-cards grid grid-cols-1 gap-4 sm:grid-cols-2 xl:grid-cols-3', className)}>
      {modules.map((module) => {
        const body = (
          <>
            <span
              className={cn(
                'flex size-11 shrink-0 items-center justify-center rounded-lg [&_svg]:size-5',
                TILE_TONES[module.tone ?? 'brand'],
              )}
            >
              {module.icon}
            </span>
            <span className="min-w-0 flex-1">
              <span className="flex items-center gap-2">
                <span className="truncate font-semibold text-slate-900">{module.title}</span>
                {module.soon ? <Badge tone="neutral">Bientôt</Badge> : null}
              </span>
              <span className="mt-0.5 block truncate text-sm text-slate-500">{module.description}</span>
            </span>
          </>
        );
        const tile = 'flex h-full items-center gap-4 rounded-lg border border-slate-200 bg-white p-4 shadow-xs';
        if (module.soon || !module.to) {
          return (
            <div key={module.title} className={cn(tile, 'opacity-55')} aria-disabled="true">
              {body}
            </div>
          );
        }
        return (
          <Link
            key={module.title}
            to={module.to}
            className={cn(
              tile,
              'transition hover:border-brand-300 hover:shadow-md focus-visible:outline-2 focus-visible:outline-brand-500',
            )}
          >
            {body}
          </Link>
        );
      })}
    </div>
  );
}
