import { describe, expect, it } from 'vitest';
import { areaNavigation } from '@/core/navigation/families';
import { currentEntryPath, initialOpenGroup, visibleGroups, type AreaMenu } from '@/core/navigation/menus';
import { SCREEN_FAMILIES } from './index';

// The three menus as the families fill them.
const MANAGEMENT_MENU = areaNavigation(SCREEN_FAMILIES, 'management').menu;
const TEACHER_MENU = areaNavigation(SCREEN_FAMILIES, 'teacher').menu;
const CASHIER_MENU = areaNavigation(SCREEN_FAMILIES, 'cashier').menu;

/** "Group: entry, entry" lines of what a user sees. */
const seen = (menu: AreaMenu, roles: string[]) =>
  visibleGroups(menu, roles).map((group) => `${group.label}: ${group.entries.map((e) => e.label).join(', ')}`);

const EVERYONE = [
  'Gestion: Tableau de bord',
  'Pédagogie: Classes, Programmes, Emplois du temps',
  'Enseignants: Tous les enseignants',
  'Mon compte: Mon profil',
];

const FULL = [
  'Gestion: Tableau de bord',
  'Pédagogie: Classes, Programmes, Emplois du temps, Notation, Bulletins, Séances suppl., Annulations séances, Suivi des séances, Cours de vacances',
  'Élèves & Parents: Liste des élèves, Inscriptions, Import élèves (CSV), Inscriptions vacances, Préinscriptions, Parents',
  'Comptabilité: Comptabilité avancée, Import frais (CSV)',
  'Équipes: Personnel',
  'Enseignants: Tous les enseignants, Import enseignants (CSV), Candidatures, Affectations, Contrats',
  'Configuration: Paramètres, Contrôle de présence',
  'Mon compte: Mon profil',
];

describe('management menu by role', () => {
  it.each([
    { who: 'director', roles: ['ROLE_DIRECTOR'], expected: FULL },
    { who: 'founder', roles: ['ROLE_FOUNDER'], expected: FULL },
    { who: 'administrator alone', roles: ['ROLE_ADMIN'], expected: FULL },
    { who: 'no role of any area', roles: [], expected: EVERYONE },
    {
      who: 'dean',
      roles: ['ROLE_DEAN'],
      expected: [
        'Gestion: Tableau de bord',
        'Pédagogie: Classes, Programmes, Emplois du temps, Notation, Bulletins, Séances suppl., Annulations séances, Suivi des séances',
        'Élèves & Parents: Liste des élèves, Inscriptions, Import élèves (CSV), Inscriptions vacances, Préinscriptions, Parents',
        'Enseignants: Tous les enseignants, Candidatures, Affectations',
        'Mon compte: Mon profil',
      ],
    },
    {
      who: 'accountant',
      roles: ['ROLE_ACCOUNTANT'],
      expected: [
        'Gestion: Tableau de bord',
        'Pédagogie: Classes, Programmes, Emplois du temps',
        'Élèves & Parents: Liste des élèves, Inscriptions',
        'Comptabilité: Comptabilité avancée, Import frais (CSV)',
        'Enseignants: Tous les enseignants',
        'Mon compte: Mon profil',
      ],
    },
    {
      who: 'secretary',
      roles: ['ROLE_SECRETARY'],
      expected: [
        'Gestion: Tableau de bord',
        'Pédagogie: Classes, Programmes, Emplois du temps',
        'Élèves & Parents: Liste des élèves, Inscriptions, Import élèves (CSV), Inscriptions vacances, Préinscriptions, Parents',
        'Enseignants: Tous les enseignants',
        'Mon compte: Mon profil',
      ],
    },
    {
      who: 'supervisor',
      roles: ['ROLE_SUPERVISOR'],
      expected: [
        'Gestion: Tableau de bord',
        'Pédagogie: Classes, Programmes, Emplois du temps, Séances suppl., Annulations séances, Suivi des séances',
        'Élèves & Parents: Liste des élèves',
        'Enseignants: Tous les enseignants',
        'Mon compte: Mon profil',
      ],
    },
    {
      who: 'cashier who is also secretary',
      roles: ['ROLE_CASHIER', 'ROLE_SECRETARY'],
      expected: [
        'Gestion: Tableau de bord',
        'Pédagogie: Classes, Programmes, Emplois du temps',
        'Élèves & Parents: Liste des élèves, Inscriptions, Import élèves (CSV), Inscriptions vacances, Préinscriptions, Parents',
        'Enseignants: Tous les enseignants',
        'Mon compte: Mon profil',
      ],
    },
    {
      who: 'teacher who is also director',
      roles: ['ROLE_TEACHER', 'ROLE_DIRECTOR'],
      expected: FULL,
    },
  ])('$who', ({ roles, expected }) => {
    expect(seen(MANAGEMENT_MENU, roles)).toEqual(expected);
  });

  it('hides the heads-only group even when one of its entries would pass', () => {
    const menu: AreaMenu = {
      currentRule: 'longest',
      defaultGroup: 'A',
      groups: [{ label: 'Direction', headsOnly: true, entries: [{ label: 'Tous', path: '/tous' }] }],
    };
    expect(seen(menu, ['ROLE_DEAN'])).toEqual([]);
    expect(seen(menu, ['ROLE_PRINCIPAL'])).toEqual(['Direction: Tous']);
  });

  it('shows every teacher and cashier entry to everyone of the area', () => {
    expect(visibleGroups(TEACHER_MENU, ['ROLE_TEACHER']).flatMap((g) => g.entries)).toHaveLength(16);
    expect(seen(CASHIER_MENU, ['ROLE_CASHIER'])).toEqual([': Scolarités, Mon profil']);
  });
});

describe('current entry', () => {
  const management = visibleGroups(MANAGEMENT_MENU, ['ROLE_DIRECTOR']);
  const teacher = visibleGroups(TEACHER_MENU, ['ROLE_TEACHER']);

  it.each([
    { path: '/dashboard', current: '/dashboard' },
    { path: '/enseignants', current: '/enseignants' },
    { path: '/enseignants/contrats', current: '/enseignants/contrats' },
    { path: '/enseignants/contrats/12', current: '/enseignants/contrats' },
    { path: '/enseignants/42', current: '/enseignants' },
    { path: '/comptabilite-avancee/rh-payes/primes', current: '/comptabilite-avancee' },
    { path: '/classes/', current: '/classes' },
    { path: '/classesX', current: null },
    { path: '/notifications', current: null },
    { path: '/', current: null },
  ])('management $path → $current', ({ path, current }) => {
    expect(currentEntryPath(management, path, 'longest')).toBe(current);
  });

  it.each([
    { path: '/enseignant/dashboard', current: '/enseignant/dashboard' },
    { path: '/enseignant/evaluations/moyennes', current: '/enseignant/evaluations' },
    { path: '/enseignant/evaluations/a1/notes', current: '/enseignant/evaluations' },
    { path: '/enseignant/vacances/evaluations/a1/notes', current: '/enseignant/vacances/evaluations' },
    { path: '/enseignant/vacances/exercices', current: '/enseignant/vacances/exercices' },
    { path: '/enseignant/file-attente', current: null },
  ])('teacher $path → $current', ({ path, current }) => {
    expect(currentEntryPath(teacher, path, 'first')).toBe(current);
  });

  it('the first rule keeps menu order where the longest rule would not', () => {
    const groups = [
      {
        label: 'G',
        entries: [
          { label: 'Parent', path: '/a' },
          { label: 'Enfant', path: '/a/b' },
        ],
      },
    ];
    expect(currentEntryPath(groups, '/a/b', 'first')).toBe('/a');
    expect(currentEntryPath(groups, '/a/b', 'longest')).toBe('/a/b');
  });

  it('ignores entries the user cannot see', () => {
    const dean = visibleGroups(MANAGEMENT_MENU, ['ROLE_DEAN']);
    expect(currentEntryPath(dean, '/enseignants/contrats', 'longest')).toBe('/enseignants');
  });
});

describe('group open at start', () => {
  it.each([
    { menu: MANAGEMENT_MENU, roles: ['ROLE_DIRECTOR'], path: '/parametres', open: 'Configuration' },
    { menu: MANAGEMENT_MENU, roles: ['ROLE_DIRECTOR'], path: '/inscriptions/77', open: 'Élèves & Parents' },
    { menu: MANAGEMENT_MENU, roles: ['ROLE_DIRECTOR'], path: '/notifications', open: 'Gestion' },
    { menu: MANAGEMENT_MENU, roles: ['ROLE_DIRECTOR'], path: '/paiements', open: 'Gestion' },
    { menu: TEACHER_MENU, roles: ['ROLE_TEACHER'], path: '/enseignant/salaires', open: 'Finances' },
    { menu: TEACHER_MENU, roles: ['ROLE_TEACHER'], path: '/enseignant/notifications', open: 'Tableau de bord' },
  ])('$path opens $open', ({ menu, roles, path, open }) => {
    expect(initialOpenGroup(menu, visibleGroups(menu, roles), path)).toBe(open);
  });
});
