import { describe, expect, it } from 'vitest';
import { isDirector } from '@/core/roles';
import { areaNavigation, areaRoutes, type ScreenFamily } from './families';
import { composeMenu, visibleGroups, type AreaMenuFrame } from './menus';

const page = () => Promise.resolve({ default: () => null });

/** "Group: entry, entry" lines of a composed menu. */
const lines = (menu: ReturnType<typeof composeMenu>, roles: string[]) =>
  visibleGroups(menu, roles).map((group) => `${group.label}: ${group.entries.map((e) => e.label).join(', ')}`);

describe('composing a menu from the families', () => {
  const frame: AreaMenuFrame = {
    currentRule: 'longest',
    defaultGroup: 'A',
    groups: [
      { id: 'a', label: 'A' },
      { id: 'b', label: 'B', headsOnly: true },
    ],
  };

  it('places entries in their group by rank, whatever the family order, and keeps the frame rules', () => {
    const menu = composeMenu(frame, [
      { group: 'a', order: 30, label: 'Trois', path: '/trois' },
      { group: 'b', order: 10, label: 'Direction', path: '/direction', visibleTo: isDirector },
      { group: 'a', order: 10, label: 'Un', path: '/un' },
      { group: 'a', order: 20, label: 'Deux', path: '/deux' },
    ]);
    expect(lines(menu, ['ROLE_DIRECTOR'])).toEqual(['A: Un, Deux, Trois', 'B: Direction']);
    expect(lines(menu, ['ROLE_DEAN'])).toEqual(['A: Un, Deux, Trois']);
    expect(menu.currentRule).toBe('longest');
    expect(menu.groups[0].entries[0]).toEqual({ label: 'Un', path: '/un' });
  });

  it('refuses an entry placed in a group the area does not have', () => {
    expect(() => composeMenu(frame, [{ group: 'z', order: 1, label: 'Perdu', path: '/perdu' }])).toThrow(
      'Groupe de menu inconnu : z (/perdu)',
    );
  });
});

describe('area routes and offline screens', () => {
  const one: ScreenFamily = {
    name: 'one',
    routes: {
      management: [
        { path: 'a', load: page, offline: true },
        { path: 'b', load: page },
      ],
      teacher: [{ path: 'a', load: page }],
    },
  };
  const two: ScreenFamily = { name: 'two', routes: { management: [{ path: 'c', load: page }] } };

  it('lists each area its own routes in family order, and warms up only the offline ones', () => {
    expect(areaRoutes([one, two], 'management').map((r) => r.path)).toEqual(['a', 'b', 'c']);
    expect(areaRoutes([one, two], 'teacher').map((r) => r.path)).toEqual(['a']);
    expect(areaRoutes([one, two], 'cashier')).toEqual([]);
    expect(areaNavigation([one, two], 'management').offlineScreens).toEqual([page]);
    expect(areaNavigation([one, two], 'teacher').offlineScreens).toEqual([]);
  });

  it('refuses a path that two families claim in the same area', () => {
    const clash: ScreenFamily = { name: 'clash', routes: { management: [{ path: 'b', load: page }] } };
    expect(() => areaRoutes([one, clash], 'management')).toThrow('Route management:b déclarée par one et clash');
    expect(() => areaRoutes([one, clash], 'teacher')).not.toThrow();
  });
});
