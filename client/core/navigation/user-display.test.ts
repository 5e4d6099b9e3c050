import { describe, expect, it } from 'vitest';
import { userDisplayName, userInitials } from './user-display';

describe('user block names', () => {
  it.each([
    { user: { firstname: 'awa', lastname: 'diallo', email: 'a@x.bj' }, initials: 'AD', name: 'awa diallo' },
    { user: { firstname: 'Élise', email: 'e@x.bj' }, initials: 'É', name: 'Élise' },
    { user: { lastname: 'Koné' }, initials: 'K', name: 'Koné' },
    { user: { firstname: '  ', lastname: '', email: 'zoe@x.bj' }, initials: 'Z', name: 'zoe@x.bj' },
    { user: { email: '' }, initials: '?', name: 'Utilisateur' },
    { user: null, initials: '?', name: 'Utilisateur' },
  ])('$user → $initials / $name', ({ user, initials, name }) => {
    expect(userInitials(user)).toBe(initials);
    expect(userDisplayName(user)).toBe(name);
  });
});
