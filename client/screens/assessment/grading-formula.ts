// The grading policies as the editor handles them: the French keywords of the formula and
// their stored form, the slug of a category, the fields read as numbers, the level ticks,
// the formula tester's data and the body sent on save.
import type { GradeScale, GradingPolicy, SaveGradingPolicy } from '@/services/grading.service';

// ---- formula keywords ----------------------------------------------------------

/** French keyword (what the user reads and types) → stored keyword (what the service evaluates). */
export const FORMULA_KEYWORDS: readonly (readonly [shown: string, stored: string])[] = [
  ['MOY', 'AVG'],
  ['SOMME', 'SUM'],
  ['NB', 'COUNT'],
  ['CHAQUE', 'EACH'],
  ['TOUT', 'ALL'],
];

function replaceWords(text: string, pairs: readonly (readonly [string, string])[]): string {
  const table = new Map(pairs);
  // Whole words only, case-sensitive: "TOUTES" and "moy" stay as typed.
  const pattern = new RegExp(`\\b(${[...table.keys()].join('|')})\\b`, 'g');
  return text.replace(pattern, (word) => table.get(word) ?? word);
}

/** The formula as stored and sent: "MOY(interro) + NB(devoir)" → "AVG(interro) + COUNT(devoir)". */
export function toStoredFormula(shown: string): string {
  return replaceWords(shown, FORMULA_KEYWORDS);
}

/** The stored formula as shown: "AVG(ALL)" → "MOY(TOUT)". */
export function toShownFormula(stored: string): string {
  return replaceWords(
    stored,
    FORMULA_KEYWORDS.map(([shown, kept]) => [kept, shown] as const),
  );
}

/** The example formulas offered as buttons (in French keywords). */
export const EXAMPLE_FORMULAS = [
  { label: 'Moyenne simple', formula: 'MOY(TOUT)', description: 'Moyenne de toutes les notes confondues' },
  {
    label: 'Enseignement général',
    formula: '(MOY(interro) + CHAQUE(devoir)) / (1 + NB(devoir))',
    description: 'Moyenne interro + chaque devoir, divisé par le total',
  },
  {
    label: 'Enseignement technique',
    formula: '((MOY(interro) + devoir) / 2 + composition) / 2',
    description: 'Formule séquentielle avec composition',
  },
  {
    label: 'Université (CC + Examen)',
    formula: 'MOY(cc) * 0.4 + examen * 0.6',
    description: 'Contrôle continu 40% + Examen 60%',
  },
] as const;

// ---- scales --------------------------------------------------------------------

export const SCALE_LABELS: Readonly<Record<GradeScale, string>> = {
  numerical_20: 'Sur 20',
  numerical_10: 'Sur 10',
  competency: 'Par compétences',
  letter: 'Lettres (A-F)',
};

/** The scale badge of the policy list (written without accents there). */
export function scaleListLabel(scale: string): string {
  if (scale === 'competency') return 'Par competences';
  return SCALE_LABELS[scale as GradeScale] ?? scale;
}

/** The maximum grade proposed for a new category. */
export const defaultMaxFor = (scale: string) => (scale === 'numerical_10' ? 10 : 20);

// ---- slugs ---------------------------------------------------------------------

/** "Devoir surveillé n°1" → "devoir_surveille_n_1"; " Éval. orale " → "eval_orale". */
export function slugFromName(name: string): string {
  return name
    .toLowerCase()
    .normalize('NFD')
    .replace(/[\u0300-\u036f]/g, '')
    .replace(/[^a-z0-9]+/g, '_')
    .replace(/^_+|_+$/g, '');
}

const SLUG_PATTERN = /^[a-z0-9_]+$/;
/** Words a slug may not be: the formula's keywords, in either language. */
const RESERVED_SLUGS: ReadonlySet<string> = new Set(FORMULA_KEYWORDS.flat().map((word) => word.toLowerCase()));

/** Why a slug cannot be used in a formula, or null when it can (an empty slug is "missing", not wrong). */
export function slugProblem(slug: string): string | null {
  if (slug === '') return null;
  if (!SLUG_PATTERN.test(slug)) return 'Identifiant invalide : lettres minuscules sans accent, chiffres et « _ » seulement.';
  if (RESERVED_SLUGS.has(slug)) return `Identifiant réservé : « ${slug} » est un mot de la formule.`;
  return null;
}

export const DUPLICATE_SLUGS = 'Les identifiants de categories doivent etre uniques.';

/** The slugs used by more than one category. */
export function duplicateSlugs(categories: readonly { slug: string }[]): Set<string> {
  const seen = new Set<string>();
  const repeated = new Set<string>();
  for (const { slug } of categories) {
    if (slug === '') continue;
    if (seen.has(slug)) repeated.add(slug);
    seen.add(slug);
  }
  return repeated;
}

// ---- number fields -------------------------------------------------------------

function readNumber(text: string): number | null {
  const trimmed = text.trim();
  if (trimmed === '') return null;
  const value = Number(trimmed);
  return Number.isFinite(value) ? value : null;
}

/** "Note max": an unreadable value becomes 0. */
export function readMaxGrade(text: string): number {
  return readNumber(text) ?? 0;
}

/** "Coeff.": an unreadable or zero value becomes 1. */
export function readCoefficient(text: string): number {
  const value = readNumber(text);
  return value === null || value === 0 ? 1 : value;
}

/** "Moyenne de passage": empty (or unreadable) means no pass mark. */
export function readPassingGrade(text: string): number | null {
  return readNumber(text);
}

/** A tester field "12, abc, 15" → [12, 15]: split on commas, unreadable parts dropped. */
export function readTestValues(text: string): number[] {
  return text
    .split(',')
    .map(readNumber)
    .filter((value): value is number => value !== null);
}

// ---- the editor's draft --------------------------------------------------------

export interface CategoryDraft {
  /** The row's own key in the editor. */
  key: string;
  id?: string;
  name: string;
  slug: string;
  /** The two number fields as typed. */
  maxGrade: string;
  coefficient: string;
}

export interface PolicyDraft {
  id?: string;
  name: string;
  gradeScale: GradeScale;
  /** In French keywords. */
  formula: string;
  passingGrade: string;
  categories: CategoryDraft[];
  levels: string[];
}

let keySeed = 0;
const nextKey = () => `cat-${++keySeed}`;

export function newCategory(scale: string): CategoryDraft {
  return { key: nextKey(), name: '', slug: '', maxGrade: String(defaultMaxFor(scale)), coefficient: '1' };
}

/** The editor's starting values: the edited policy, or the defaults of a new one. */
export function draftFromPolicy(policy: GradingPolicy | null): PolicyDraft {
  if (!policy) {
    return {
      name: '',
      gradeScale: 'numerical_20',
      formula: toShownFormula('AVG(ALL)'),
      passingGrade: '',
      categories: [{ key: nextKey(), name: 'Interrogation', slug: 'interro', maxGrade: '20', coefficient: '1' }],
      levels: [],
    };
  }
  return {
    id: policy.id,
    name: policy.name,
    gradeScale: policy.gradeScale,
    formula: toShownFormula(policy.formula),
    passingGrade: policy.passingGrade === null || policy.passingGrade === undefined ? '' : String(policy.passingGrade),
    categories: policy.categories.map((category) => ({
      key: nextKey(),
      id: category.id,
      name: category.name,
      slug: category.slug,
      maxGrade: String(category.defaultMaxGrade),
      coefficient: String(category.defaultCoefficient),
    })),
    levels: [...policy.levels],
  };
}

/** Save is offered only for a complete draft with valid, distinct slugs. */
export function canSave(draft: PolicyDraft): boolean {
  return (
    draft.name.trim() !== '' &&
    draft.formula.trim() !== '' &&
    draft.categories.length > 0 &&
    draft.categories.every((c) => c.name.trim() !== '' && c.slug !== '' && slugProblem(c.slug) === null) &&
    duplicateSlugs(draft.categories).size === 0
  );
}

export function policyBody(draft: PolicyDraft, yearId: string): SaveGradingPolicy {
  return {
    ...(draft.id ? { id: draft.id } : {}),
    yearId,
    name: draft.name.trim(),
    gradeScale: draft.gradeScale,
    formula: toStoredFormula(draft.formula.trim()),
    passingGrade: readPassingGrade(draft.passingGrade),
    categories: draft.categories.map((c) => ({
      ...(c.id ? { id: c.id } : {}),
      name: c.name.trim(),
      slug: c.slug,
      defaultMaxGrade: readMaxGrade(c.maxGrade),
      defaultCoefficient: readCoefficient(c.coefficient),
    })),
    levels: draft.levels,
  };
}

/** The tester's data: every non-blank field of a category with a slug, read as numbers. */
export function testData(
  categories: readonly CategoryDraft[],
  fields: Readonly<Record<string, string>>,
): Record<string, number[]> {
  const data: Record<string, number[]> = {};
  for (const category of categories) {
    const text = fields[category.key] ?? '';
    if (category.slug === '' || text.trim() === '') continue;
    data[category.slug] = readTestValues(text);
  }
  return data;
}

// ---- levels --------------------------------------------------------------------

/** The levels covered by another policy of the year (for an edited policy, its own are free). */
export function takenLevels(assignedLevels: readonly string[], ownLevels: readonly string[]): Set<string> {
  const own = new Set(ownLevels);
  return new Set(assignedLevels.filter((level) => !own.has(level)));
}

export interface CycleTick {
  checked: boolean;
  disabled: boolean;
}

/** The cycle checkbox: ticked when it has free levels and all are ticked; disabled without a free level. */
export function cycleTick(levels: readonly string[], taken: ReadonlySet<string>, selected: readonly string[]): CycleTick {
  const free = levels.filter((level) => !taken.has(level));
  return { checked: free.length > 0 && free.every((level) => selected.includes(level)), disabled: free.length === 0 };
}

/** Clicking the cycle checkbox: unticks its free levels when all were ticked, else ticks them all. */
export function toggleCycle(levels: readonly string[], taken: ReadonlySet<string>, selected: readonly string[]): string[] {
  const free = levels.filter((level) => !taken.has(level));
  if (free.length === 0) return [...selected];
  if (free.every((level) => selected.includes(level))) return selected.filter((level) => !free.includes(level));
  return [...selected, ...free.filter((level) => !selected.includes(level))];
}

/** "3 politique(s) definie(s)" or the empty-year text. */
export function policyCountText(count: number): string {
  return count === 0 ? 'Aucune politique definie pour cette annee.' : `${count} politique(s) definie(s)`;
}
