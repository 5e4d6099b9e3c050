// The side menus of the three areas: their groups, filled with the entries that the screen
// families place in them, and the rules that filter them by role and find the current entry.
// Kept free of React so that the rules can be tested as tables.
import { isDirector } from '@/core/roles';

export type RoleTest = (roles: readonly string[]) => boolean;

export type MenuIcon =
  | 'dashboard'
  | 'pedagogy'
  | 'students'
  | 'accounting'
  | 'teams'
  | 'teachers'
  | 'settings'
  | 'account'
  | 'assessment'
  | 'summer'
  | 'finances'
  | 'fees';

export interface MenuEntry {
  label: string;
  path: string;
  /** Shown only when the test passes; everyone in the area otherwise. */
  visibleTo?: RoleTest;
  icon?: MenuIcon;
}

export interface MenuGroup {
  /** Empty for a menu without group headings (the cashier's). */
  label: string;
  icon?: MenuIcon;
  /** A group for the school's heads: shown only to `isDirector`. */
  headsOnly?: boolean;
  entries: MenuEntry[];
}

/** How the current entry is chosen among those that match the address. */
export type CurrentEntryRule = 'longest' | 'first';

export interface AreaMenu {
  groups: MenuGroup[];
  currentRule: CurrentEntryRule;
  /** The group open at start when no entry is current. */
  defaultGroup: string;
}

/** A group of an area's menu before the screen families fill it. */
export interface MenuGroupFrame {
  /** The id that families name to place an entry in this group. */
  id: string;
  label: string;
  icon?: MenuIcon;
  headsOnly?: boolean;
}

/** An area's menu before the screen families fill it: its groups in order and its rules. */
export interface AreaMenuFrame {
  groups: MenuGroupFrame[];
  currentRule: CurrentEntryRule;
  defaultGroup: string;
}

/** The groups of the three areas' menus. Families place their entries in them by id. */
export const MENU_FRAMES = {
  management: {
    currentRule: 'longest',
    defaultGroup: 'Gestion',
    groups: [
      { id: 'management', label: 'Gestion', icon: 'dashboard' },
      { id: 'pedagogy', label: 'Pédagogie', icon: 'pedagogy' },
      { id: 'students', label: 'Élèves & Parents', icon: 'students' },
      { id: 'accounting', label: 'Comptabilité', icon: 'accounting' },
      { id: 'teams', label: 'Équipes', icon: 'teams', headsOnly: true },
      { id: 'teachers', label: 'Enseignants', icon: 'teachers' },
      { id: 'settings', label: 'Configuration', icon: 'settings' },
      { id: 'account', label: 'Mon compte', icon: 'account' },
    ],
  },
  teacher: {
    currentRule: 'first',
    defaultGroup: 'Tableau de bord',
    groups: [
      { id: 'dashboard', label: 'Tableau de bord', icon: 'dashboard' },
      { id: 'pedagogy', label: 'Pédagogie', icon: 'pedagogy' },
      { id: 'assessment', label: 'Évaluation', icon: 'assessment' },
      { id: 'summer', label: 'Cours de vacances', icon: 'summer' },
      { id: 'finances', label: 'Finances', icon: 'finances' },
      { id: 'account', label: 'Mon compte', icon: 'account' },
    ],
  },
  // One group without heading: the entries show flat, each with its icon.
  cashier: { currentRule: 'first', defaultGroup: '', groups: [{ id: 'main', label: '' }] },
} as const satisfies Record<string, AreaMenuFrame>;

export type Area = keyof typeof MENU_FRAMES;

/** The group ids of an area. */
export type MenuGroupId<A extends Area> = (typeof MENU_FRAMES)[A]['groups'][number]['id'];

/** A menu entry with its place: the id of its group and its rank there. */
export interface RankedMenuEntry extends MenuEntry {
  group: string;
  /** The entry's rank in its group; the families' entries are sorted on it. */
  order: number;
}

/** An entry that a screen family adds to an area's menu, in one of that area's groups. */
export interface PlacedMenuEntry<A extends Area = Area> extends RankedMenuEntry {
  group: MenuGroupId<A>;
}

/** Fills an area's menu with the entries that the families place in it. */
export function composeMenu(frame: AreaMenuFrame, placed: readonly RankedMenuEntry[]): AreaMenu {
  const known = new Set(frame.groups.map((group) => group.id));
  for (const entry of placed) {
    if (!known.has(entry.group)) throw new Error(`Groupe de menu inconnu : ${entry.group} (${entry.path})`);
  }
  const sorted = [...placed].sort((a, b) => a.order - b.order);
  return {
    currentRule: frame.currentRule,
    defaultGroup: frame.defaultGroup,
    groups: frame.groups.map(({ id, ...group }) => ({
      ...group,
      entries: sorted.filter((entry) => entry.group === id).map(({ group: _group, order: _order, ...entry }) => entry),
    })),
  };
}

/** The groups and entries that the given roles may see; groups left empty are dropped. */
export function visibleGroups(menu: AreaMenu, roles: readonly string[]): MenuGroup[] {
  return menu.groups
    .filter((group) => !group.headsOnly || isDirector(roles))
    .map((group) => ({ ...group, entries: group.entries.filter((entry) => !entry.visibleTo || entry.visibleTo(roles)) }))
    .filter((group) => group.entries.length > 0);
}

/** Whether the address is the entry's path or lies under it ("/classes" matches "/classes/4"). */
export function matchesPath(entryPath: string, pathname: string): boolean {
  return pathname === entryPath || pathname.startsWith(`${entryPath}/`);
}

/**
 * The path of the current entry: with the "longest" rule, the longest matching path (so
 * "/enseignants/contrats" wins over "/enseignants"); with the "first" rule, the first match in
 * menu order. Null when no entry matches.
 */
export function currentEntryPath(groups: readonly MenuGroup[], pathname: string, rule: CurrentEntryRule): string | null {
  let found: string | null = null;
  for (const group of groups) {
    for (const entry of group.entries) {
      if (!matchesPath(entry.path, pathname)) continue;
      if (rule === 'first') return entry.path;
      if (found === null || entry.path.length > found.length) found = entry.path;
    }
  }
  return found;
}

/** The group open at start: the one holding the current entry, else the area's default group. */
export function initialOpenGroup(menu: AreaMenu, groups: readonly MenuGroup[], pathname: string): string {
  const current = currentEntryPath(groups, pathname, menu.currentRule);
  const holder = current ? groups.find((group) => group.entries.some((entry) => entry.path === current)) : undefined;
  return holder ? holder.label : menu.defaultGroup;
}
