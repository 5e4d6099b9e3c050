import { describe, expect, it } from 'vitest';
import { areaRedirect, type Area } from './redirects';

describe('area redirects', () => {
  it.each<{ area: Area; roles: string[] | null; to: string | null }>([
    // Guests may only stay in the guest area.
    { area: 'guest', roles: null, to: null },
    { area: 'management', roles: null, to: '/' },
    { area: 'cashier', roles: null, to: '/' },
    { area: 'teacher', roles: null, to: '/' },
    // A signed-in user on a guest screen goes to their landing route.
    { area: 'guest', roles: ['ROLE_DIRECTOR'], to: '/dashboard' },
    { area: 'guest', roles: ['ROLE_TEACHER'], to: '/enseignant/dashboard' },
    { area: 'guest', roles: ['ROLE_CASHIER'], to: '/caisse/scolarites' },
    { area: 'guest', roles: ['ROLE_SUPERVISOR'], to: '/suivi-seances' },
    { area: 'guest', roles: ['ROLE_SUPERVISOR', 'ROLE_DEAN'], to: '/dashboard' },
    { area: 'guest', roles: [], to: '/dashboard' },
    // Management area.
    { area: 'management', roles: ['ROLE_DIRECTOR'], to: null },
    { area: 'management', roles: ['ROLE_ADMIN'], to: null },
    { area: 'management', roles: [], to: null },
    { area: 'management', roles: ['ROLE_SUPERVISOR'], to: null },
    { area: 'management', roles: ['ROLE_CASHIER'], to: '/caisse/scolarites' },
    { area: 'management', roles: ['ROLE_CASHIER', 'ROLE_SECRETARY'], to: null },
    { area: 'management', roles: ['ROLE_CASHIER', 'ROLE_ADMIN'], to: null },
    { area: 'management', roles: ['ROLE_TEACHER'], to: '/enseignant/dashboard' },
    { area: 'management', roles: ['ROLE_TEACHER', 'ROLE_DIRECTOR'], to: null },
    { area: 'management', roles: ['ROLE_TEACHER', 'ROLE_CASHIER'], to: '/enseignant/dashboard' },
    // Cashier area.
    { area: 'cashier', roles: ['ROLE_CASHIER'], to: null },
    { area: 'cashier', roles: ['ROLE_CASHIER', 'ROLE_SECRETARY'], to: null },
    { area: 'cashier', roles: ['ROLE_DIRECTOR'], to: '/dashboard' },
    { area: 'cashier', roles: ['ROLE_ADMIN'], to: '/dashboard' },
    // Teacher area.
    { area: 'teacher', roles: ['ROLE_TEACHER'], to: null },
    { area: 'teacher', roles: ['ROLE_TEACHER', 'ROLE_DIRECTOR'], to: null },
    { area: 'teacher', roles: ['ROLE_DIRECTOR'], to: '/dashboard' },
    { area: 'teacher', roles: ['ROLE_ADMIN'], to: '/dashboard' },
  ])('$area with $roles → $to', ({ area, roles, to }) => {
    expect(areaRedirect(area, roles)).toBe(to);
  });
});
