import { describe, expect, it } from 'vitest';
import { publicLinks } from './public-links';

describe('public links of a school', () => {
  it.each([
    { schoolId: 's 1', base: 'https://ecole.example', registration: 'https://ecole.example/inscription/s%201' },
    { schoolId: null, base: 'https://ecole.example', registration: '' },
    { schoolId: '', base: 'https://ecole.example', registration: '' },
  ])('school $schoolId on $base', ({ schoolId, base, registration }) => {
    const links = publicLinks(schoolId, base);
    expect(links.registration).toBe(registration);
    expect(links.payment).toBe(registration && 'https://ecole.example/paiement-scolarite/s%201');
    expect(links.recruitment).toBe(registration && 'https://ecole.example/recrutement/s%201');
  });
});
