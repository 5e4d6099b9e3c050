// The side menus of the three areas as data, with the rules that filter them by role and
// find the current entry. Kept free of React so that the rules can be tested as tables.
import {
  canSeeRegistrations,
  isDirector,
  isFinanceManager,
  isPedagogyManager,
  isSchoolStaff,
  isSessionFollower,
  isStudentOffice,
} from '@/core/roles';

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

export const MANAGEMENT_MENU: AreaMenu = {
  currentRule: 'longest',
  defaultGroup: 'Gestion',
  groups: [
    { label: 'Gestion', icon: 'dashboard', entries: [{ label: 'Tableau de bord', path: '/dashboard' }] },
    {
      label: 'Pédagogie',
      icon: 'pedagogy',
      entries: [
        { label: 'Classes', path: '/classes' },
        { label: 'Programmes', path: '/programmes' },
        { label: 'Emplois du temps', path: '/emplois-du-temps' },
        { label: 'Notation', path: '/notation', visibleTo: isPedagogyManager },
        { label: 'Bulletins', path: '/bulletins', visibleTo: isPedagogyManager },
        { label: 'Séances suppl.', path: '/seances-supplementaires', visibleTo: isSessionFollower },
        { label: 'Annulations séances', path: '/annulations-seances', visibleTo: isSessionFollower },
        { label: 'Suivi des séances', path: '/suivi-seances', visibleTo: isSessionFollower },
        { label: 'Cours de vacances', path: '/cours-de-vacances', visibleTo: isDirector },
      ],
    },
    {
      label: 'Élèves & Parents',
      icon: 'students',
      entries: [
        { label: 'Liste des élèves', path: '/eleves', visibleTo: isSchoolStaff },
        { label: 'Inscriptions', path: '/inscriptions', visibleTo: canSeeRegistrations },
        { label: 'Import élèves (CSV)', path: '/import-eleves', visibleTo: isStudentOffice },
        { label: 'Inscriptions vacances', path: '/inscriptions-vacances', visibleTo: isStudentOffice },
        { label: 'Préinscriptions', path: '/preinscriptions', visibleTo: isStudentOffice },
        { label: 'Parents', path: '/parents', visibleTo: isStudentOffice },
      ],
    },
    {
      label: 'Comptabilité',
      icon: 'accounting',
      entries: [
        { label: 'Comptabilité avancée', path: '/comptabilite-avancee', visibleTo: isFinanceManager },
        { label: 'Import frais (CSV)', path: '/import-frais', visibleTo: isFinanceManager },
      ],
    },
    {
      label: 'Équipes',
      icon: 'teams',
      headsOnly: true,
      entries: [{ label: 'Personnel', path: '/equipes/personnel', visibleTo: isDirector }],
    },
    {
      label: 'Enseignants',
      icon: 'teachers',
      entries: [
        { label: 'Tous les enseignants', path: '/enseignants' },
        { label: 'Import enseignants (CSV)', path: '/import-enseignants', visibleTo: isDirector },
        { label: 'Candidatures', path: '/recrutement/candidatures', visibleTo: isPedagogyManager },
        { label: 'Affectations', path: '/enseignants/affectations', visibleTo: isPedagogyManager },
        { label: 'Contrats', path: '/enseignants/contrats', visibleTo: isDirector },
      ],
    },
    {
      label: 'Configuration',
      icon: 'settings',
      entries: [
        { label: 'Paramètres', path: '/parametres', visibleTo: isDirector },
        { label: 'Contrôle de présence', path: '/controle-presence', visibleTo: isDirector },
      ],
    },
    { label: 'Mon compte', icon: 'account', entries: [{ label: 'Mon profil', path: '/profil' }] },
  ],
};

export const TEACHER_MENU: AreaMenu = {
  currentRule: 'first',
  defaultGroup: 'Tableau de bord',
  groups: [
    { label: 'Tableau de bord', icon: 'dashboard', entries: [{ label: 'Accueil', path: '/enseignant/dashboard' }] },
    {
      label: 'Pédagogie',
      icon: 'pedagogy',
      entries: [
        { label: 'Emploi du temps', path: '/enseignant/emploi-du-temps' },
        { label: 'Mes classes', path: '/enseignant/classes' },
        { label: 'Mes cours', path: '/enseignant/cours' },
        { label: 'Historique séances', path: '/enseignant/historique-seances' },
        { label: 'Séances suppl.', path: '/enseignant/seances-supplementaires' },
        { label: 'Annuler une séance', path: '/enseignant/annuler-seance' },
      ],
    },
    {
      label: 'Évaluation',
      icon: 'assessment',
      entries: [
        { label: 'Évaluations', path: '/enseignant/evaluations' },
        { label: 'Exercices', path: '/enseignant/exercices' },
        { label: 'Punitions', path: '/enseignant/punitions' },
      ],
    },
    {
      label: 'Cours de vacances',
      icon: 'summer',
      entries: [
        { label: 'Emploi du temps', path: '/enseignant/vacances/emploi-du-temps' },
        { label: 'Historique séances', path: '/enseignant/vacances/sessions' },
        { label: 'Évaluations', path: '/enseignant/vacances/evaluations' },
        { label: 'Exercices', path: '/enseignant/vacances/exercices' },
      ],
    },
    { label: 'Finances', icon: 'finances', entries: [{ label: 'Mes salaires', path: '/enseignant/salaires' }] },
    { label: 'Mon compte', icon: 'account', entries: [{ label: 'Mon profil', path: '/enseignant/profil' }] },
  ],
};

export const CASHIER_MENU: AreaMenu = {
  currentRule: 'first',
  defaultGroup: '',
  groups: [
    {
      label: '',
      entries: [
        { label: 'Scolarités', path: '/caisse/scolarites', icon: 'fees' },
        { label: 'Mon profil', path: '/caisse/profil', icon: 'account' },
      ],
    },
  ],
};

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
