import { describe, expect, it } from 'vitest';
import {
  canSave,
  cycleTick,
  draftFromPolicy,
  duplicateSlugs,
  policyBody,
  readCoefficient,
  readMaxGrade,
  readTestValues,
  slugFromName,
  slugProblem,
  takenLevels,
  testData,
  toggleCycle,
  toShownFormula,
  toStoredFormula,
  type CategoryDraft,
  type PolicyDraft,
} from './grading-formula';

describe('formula keywords', () => {
  it.each([
    ['MOY(interro) + NB(devoir)', 'AVG(interro) + COUNT(devoir)'],
    ['MOY(TOUT)', 'AVG(ALL)'],
    ['(MOY(interro) + CHAQUE(devoir)) / (1 + NB(devoir))', '(AVG(interro) + EACH(devoir)) / (1 + COUNT(devoir))'],
    ['SOMME(cc)*0.4', 'SUM(cc)*0.4'],
    // Longer words, other cases and slugs holding a keyword stay as typed.
    ['MOY(TOUTES)', 'AVG(TOUTES)'],
    ['moy(tout) + NBR + MOYENNE', 'moy(tout) + NBR + MOYENNE'],
    ['MOY(note_MOY)', 'AVG(note_MOY)'],
  ])('%s is stored as %s', (shown, stored) => {
    expect(toStoredFormula(shown)).toBe(stored);
  });

  it.each([
    ['AVG(ALL)', 'MOY(TOUT)'],
    ['AVG(cc) * 0.4 + examen * 0.6', 'MOY(cc) * 0.4 + examen * 0.6'],
    ['EACH(devoir) / (1 + COUNT(devoir)) + SUM(x)', 'CHAQUE(devoir) / (1 + NB(devoir)) + SOMME(x)'],
    ['AVG(ALLOWED)', 'MOY(ALLOWED)'],
  ])('%s is shown as %s', (stored, shown) => {
    expect(toShownFormula(stored)).toBe(shown);
  });
});

describe('slugs', () => {
  it.each([
    ['Devoir surveillé n°1', 'devoir_surveille_n_1'],
    [' Éval. orale ', 'eval_orale'],
    ['Interrogation', 'interrogation'],
    ['--Composition  finale!!', 'composition_finale'],
    ['Œuvre', 'uvre'],
    ['', ''],
  ])('%j → %j', (name, slug) => {
    expect(slugFromName(name)).toBe(slug);
  });

  it.each([
    ['interro', null],
    ['devoir_2', null],
    ['', null],
    ['Devoir', 'invalid'],
    ['éval', 'invalid'],
    ['cc-1', 'invalid'],
    ['a b', 'invalid'],
    ['avg', 'reserved'],
    ['all', 'reserved'],
    ['tout', 'reserved'],
    ['nb', 'reserved'],
    ['moyenne', null],
  ])('%j: %s', (slug, kind) => {
    const problem = slugProblem(slug);
    if (kind === null) expect(problem).toBeNull();
    else expect(problem).toMatch(kind === 'invalid' ? /^Identifiant invalide/ : /^Identifiant réservé/);
  });

  it('finds the repeated slugs, not the empty ones', () => {
    const list = ['devoir', 'interro', 'devoir', '', ''].map((slug) => ({ slug }));
    expect([...duplicateSlugs(list)]).toEqual(['devoir']);
    expect(duplicateSlugs([{ slug: slugFromName('Devoir') }, { slug: slugFromName('devoir') }]).size).toBe(1);
  });
});

describe('number fields', () => {
  it.each([
    ['20', 20, 20],
    ['0', 0, 1],
    ['', 0, 1],
    ['abc', 0, 1],
    ['2.5', 2.5, 2.5],
    [' 15 ', 15, 15],
  ])('%j: maximum %s, coefficient %s', (text, max, coefficient) => {
    expect(readMaxGrade(text)).toBe(max);
    expect(readCoefficient(text)).toBe(coefficient);
  });

  it.each([
    ['12, abc, 15', [12, 15]],
    ['12,15,8', [12, 15, 8]],
    [' 9.5 ,, 3 ', [9.5, 3]],
    ['abc', []],
  ])('tester field %j → %j', (text, values) => {
    expect(readTestValues(text)).toEqual(values);
  });
});

const category = (over: Partial<CategoryDraft>): CategoryDraft => ({
  key: over.slug ?? 'k',
  name: 'Devoir',
  slug: 'devoir',
  maxGrade: '20',
  coefficient: '1',
  ...over,
});

const draft = (over: Partial<PolicyDraft>): PolicyDraft => ({
  name: 'Collège',
  gradeScale: 'numerical_20',
  formula: 'MOY(TOUT)',
  passingGrade: '',
  categories: [category({})],
  levels: [],
  ...over,
});

describe('the draft', () => {
  it('starts a new policy with the defaults', () => {
    const start = draftFromPolicy(null);
    expect(start).toMatchObject({ name: '', gradeScale: 'numerical_20', formula: 'MOY(TOUT)', passingGrade: '', levels: [] });
    expect(start.categories).toEqual([
      expect.objectContaining({ name: 'Interrogation', slug: 'interro', maxGrade: '20', coefficient: '1' }),
    ]);
  });

  it.each([
    ['a complete draft', {}, true],
    ['a blank name', { name: '  ' }, false],
    ['a blank formula', { formula: ' ' }, false],
    ['no category', { categories: [] }, false],
    ['a category without name', { categories: [category({ name: ' ' })] }, false],
    ['a category without slug', { categories: [category({ slug: '' })] }, false],
    ['a typed slug breaking the rule', { categories: [category({ slug: 'Devoir' })] }, false],
    ['a slug equal to a keyword', { categories: [category({ slug: 'all' })] }, false],
    [
      'Devoir and devoir',
      { categories: [category({ key: 'a', name: 'Devoir' }), category({ key: 'b', name: 'devoir' })] },
      false,
    ],
  ] as const)('%s: save offered %s', (_, over, expected) => {
    expect(canSave(draft(over as Partial<PolicyDraft>))).toBe(expected);
  });

  it('sends the stored keywords and the numbers read from the fields', () => {
    const body = policyBody(
      draft({
        id: 'p1',
        name: ' Lycée ',
        formula: ' MOY(interro) + NB(devoir) ',
        passingGrade: '12.5',
        categories: [
          category({ id: 'c1', maxGrade: '0', coefficient: '0' }),
          category({ key: 'n', name: 'Interro', slug: 'interro', maxGrade: 'x', coefficient: '2' }),
        ],
        levels: ['6e'],
      }),
      'y1',
    );
    expect(body).toEqual({
      id: 'p1',
      yearId: 'y1',
      name: 'Lycée',
      gradeScale: 'numerical_20',
      formula: 'AVG(interro) + COUNT(devoir)',
      passingGrade: 12.5,
      categories: [
        { id: 'c1', name: 'Devoir', slug: 'devoir', defaultMaxGrade: 0, defaultCoefficient: 1 },
        { name: 'Interro', slug: 'interro', defaultMaxGrade: 0, defaultCoefficient: 2 },
      ],
      levels: ['6e'],
    });
    expect(policyBody(draft({}), 'y1')).not.toHaveProperty('id');
    expect(policyBody(draft({}), 'y1').passingGrade).toBeNull();
  });

  it('builds the tester data from the non-blank fields of categories with a slug', () => {
    const categories = [
      category({ key: 'a', slug: 'interro' }),
      category({ key: 'b', slug: 'devoir' }),
      category({ key: 'c', slug: '' }),
    ];
    expect(testData(categories, { a: '12, abc, 15', b: '  ', c: '10' })).toEqual({ interro: [12, 15] });
  });
});

describe('levels', () => {
  const cycle = ['6e', '5e', '4e', '3e'];

  it('frees an edited policy’s own levels', () => {
    expect([...takenLevels(['6e', '5e', '2nde'], ['6e'])]).toEqual(['5e', '2nde']);
    expect([...takenLevels(['6e'], [])]).toEqual(['6e']);
  });

  it.each([
    ['no free level', ['6e', '5e', '4e', '3e'], [], { checked: false, disabled: true }],
    ['free levels all ticked', ['6e'], ['5e', '4e', '3e'], { checked: true, disabled: false }],
    ['a free level unticked', ['6e'], ['5e', '4e'], { checked: false, disabled: false }],
    ['nothing taken, nothing ticked', [], [], { checked: false, disabled: false }],
  ])('cycle checkbox with %s', (_, taken, selected, expected) => {
    expect(cycleTick(cycle, new Set(taken), selected)).toEqual(expected);
  });

  it.each([
    ['ticks every free level when one is missing', ['6e'], ['5e', 'CP'], ['5e', 'CP', '4e', '3e']],
    ['unticks the free levels when all were ticked', ['6e'], ['CP', '5e', '4e', '3e'], ['CP']],
    ['changes nothing without a free level', cycle, ['CP'], ['CP']],
  ])('clicking the cycle %s', (_, taken, selected, expected) => {
    expect(toggleCycle(cycle, new Set(taken), selected)).toEqual(expected);
  });
});
