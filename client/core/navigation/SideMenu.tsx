import { useMemo, useState, type ReactNode } from 'react';
import { Link, useLocation } from 'react-router';
import { ChevronDown } from 'lucide-react';
import { cn } from '@/components/cn';
import { currentEntryPath, initialOpenGroup, visibleGroups, type AreaMenu, type MenuGroup } from './menus';
import { MENU_ICONS } from './menu-icons';

export interface SideMenuProps {
  menu: AreaMenu;
  roles: readonly string[];
  /** Called when an entry is chosen (closes the drawer on narrow windows). */
  onNavigate?: () => void;
}

/** The grouped entries of an area: one group open at a time, the current entry highlighted. */
export function SideMenu({ menu, roles, onNavigate }: SideMenuProps) {
  const { pathname } = useLocation();
  const groups = useMemo(() => visibleGroups(menu, roles), [menu, roles]);
  const current = currentEntryPath(groups, pathname, menu.currentRule);
  const currentGroup = groups.find((group) => group.entries.some((entry) => entry.path === current))?.label;

  const [openGroup, setOpenGroup] = useState<string | null>(() => initialOpenGroup(menu, groups, pathname));

  // Following a link to an entry of another group opens that group (adjusted while rendering,
  // so the new group shows open in the same pass).
  const [seenGroup, setSeenGroup] = useState(currentGroup);
  if (seenGroup !== currentGroup) {
    setSeenGroup(currentGroup);
    if (currentGroup !== undefined) setOpenGroup(currentGroup);
  }

  return (
    <nav aria-label="Menu principal" className="flex flex-col gap-1">
      {groups.map((group) =>
        group.label === '' ? (
          <EntryList key="entries" group={group} current={current} onNavigate={onNavigate} flat />
        ) : (
          <MenuGroupBlock
            key={group.label}
            group={group}
            open={openGroup === group.label}
            onToggle={() => setOpenGroup((open) => (open === group.label ? null : group.label))}
            hasCurrent={group.label === currentGroup}
          >
            <EntryList group={group} current={current} onNavigate={onNavigate} />
          </MenuGroupBlock>
        ),
      )}
    </nav>
  );
}

function MenuGroupBlock({
  group,
  open,
  onToggle,
  hasCurrent,
  children,
}: {
  group: MenuGroup;
  open: boolean;
  onToggle: () => void;
  hasCurrent: boolean;
  children: ReactNode;
}) {
  const Icon = group.icon ? MENU_ICONS[group.icon] : null;
  const panelId = `menu-group-${group.label.replace(/[^a-zA-Z0-9]+/g, '-')}`;
  return (
    <div>
      <button
        type="button"
        onClick={onToggle}
        aria-expanded={open}
        aria-controls={panelId}
        className={cn(
          'flex w-full items-center gap-3 rounded-md px-3 py-2 text-left text-sm font-medium transition-colors',
          'text-brand-100 hover:bg-white/10 hover:text-white',
          hasCurrent && 'text-white',
        )}
      >
        {Icon ? <Icon className="size-4 shrink-0 opacity-90" aria-hidden /> : null}
        <span className="flex-1 truncate">{group.label}</span>
        <ChevronDown className={cn('size-4 shrink-0 opacity-70 transition-transform', open && 'rotate-180')} aria-hidden />
      </button>
      {open ? (
        <div id={panelId} className="mt-0.5 mb-1">
          {children}
        </div>
      ) : null}
    </div>
  );
}

function EntryList({
  group,
  current,
  onNavigate,
  flat = false,
}: {
  group: MenuGroup;
  current: string | null;
  onNavigate?: () => void;
  flat?: boolean;
}) {
  return (
    <ul className="flex flex-col gap-0.5">
      {group.entries.map((entry) => {
        const active = entry.path === current;
        const Icon = entry.icon ? MENU_ICONS[entry.icon] : null;
        return (
          <li key={entry.path}>
            <Link
              to={entry.path}
              onClick={onNavigate}
              aria-current={active ? 'page' : undefined}
              className={cn(
                'relative flex items-center gap-3 rounded-md py-2 pr-3 text-sm transition-colors',
                flat ? 'pl-3 font-medium' : 'pl-10',
                active
                  ? 'bg-white/15 font-semibold text-white before:absolute before:inset-y-1.5 before:left-0 before:w-1 before:rounded-full before:bg-brand-300'
                  : 'text-brand-100 hover:bg-white/10 hover:text-white',
              )}
            >
              {Icon ? <Icon className="size-4 shrink-0" aria-hidden /> : null}
              <span className="truncate">{entry.label}</span>
            </Link>
          </li>
        );
      })}
    </ul>
  );
}
