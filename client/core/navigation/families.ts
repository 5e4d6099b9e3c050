// The shape in which a screen family plugs into the client: each folder of screens/
// exports one ScreenFamily (its routes and menu entries per area), and the core composes
// the route table and the menus from the list of families. The core never imports a family.
import type { ComponentType } from 'react';
import type { Roles } from '@/core/roles';
import { composeMenu, MENU_FRAMES, type Area, type AreaMenu, type PlacedMenuEntry } from './menus';

export type { Area } from './menus';

/** A screen module: a lazy chunk whose default export is the screen. */
export type ScreenModule = { default: ComponentType };
export type ScreenLoader = () => Promise<ScreenModule>;

/** A screen of an area, at a path relative to the area's base ("classes/:id"). */
export interface FamilyRoute {
  path: string;
  load: ScreenLoader;
  /** Shuts the screen to roles that fail the test (the "Écran réservé" card). */
  allow?: (roles: Roles) => boolean;
  /** The screen must open without a connection: its chunk is loaded once an area shows. */
  offline?: boolean;
}

export interface ScreenFamily {
  /** The folder's name under screens/, for messages. */
  name: string;
  routes?: { [A in Area]?: FamilyRoute[] };
  menu?: { [A in Area]?: PlacedMenuEntry<A>[] };
}

/** What a signed-in area's layout gets from the families: its menu and its offline screens. */
export interface AreaNavigation {
  menu: AreaMenu;
  offlineScreens: ScreenLoader[];
}

/** The routes of an area, in family order; a path claimed twice is a mistake caught at start. */
export function areaRoutes(families: readonly ScreenFamily[], area: Area): FamilyRoute[] {
  const seen = new Map<string, string>();
  const routes: FamilyRoute[] = [];
  for (const family of families) {
    for (const route of family.routes?.[area] ?? []) {
      const other = seen.get(route.path);
      if (other !== undefined) throw new Error(`Route ${area}:${route.path} déclarée par ${other} et ${family.name}`);
      seen.set(route.path, family.name);
      routes.push(route);
    }
  }
  return routes;
}

/** An area's menu and offline screens, composed from every family. */
export function areaNavigation(families: readonly ScreenFamily[], area: Area): AreaNavigation {
  const placed = families.flatMap((family) => (family.menu?.[area] ?? []) as PlacedMenuEntry[]);
  return {
    menu: composeMenu(MENU_FRAMES[area], placed),
    offlineScreens: areaRoutes(families, area)
      .filter((route) => route.offline)
      .map((route) => route.load),
  };
}
