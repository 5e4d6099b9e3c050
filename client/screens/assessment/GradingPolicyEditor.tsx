import { useId, useMemo, useState, type ReactNode } from 'react';
import { useMutation, useQueryClient } from '@tanstack/react-query';
import { toast } from 'sonner';
import { ArrowLeft, FlaskConical, Plus, Trash2 } from 'lucide-react';
import { Button } from '@/components/Button';
import { Card, CardContent, CardHeader } from '@/components/Card';
import { Checkbox } from '@/components/Checkbox';
import { FormField } from '@/components/FormField';
import { Input } from '@/components/Input';
import { Select } from '@/components/Select';
import { cn } from '@/components/cn';
import { isQueuedOffline } from '@/core/query-cache';
import {
  GRADING_POLICIES_KEY,
  saveGradingPolicy,
  testFormula,
  type FormulaTestResult,
  type GradeScale,
  type GradingPolicies,
  type GradingPolicy,
} from '@/services/grading.service';
import { errorText } from './errors';
import {
  canSave,
  cycleTick,
  draftFromPolicy,
  DUPLICATE_SLUGS,
  duplicateSlugs,
  EXAMPLE_FORMULAS,
  newCategory,
  policyBody,
  readCoefficient,
  readMaxGrade,
  SCALE_LABELS,
  slugFromName,
  slugProblem,
  takenLevels,
  testData,
  toggleCycle,
  toStoredFormula,
  type CategoryDraft,
  type PolicyDraft,
} from './grading-formula';

export interface GradingPolicyEditorProps {
  schoolId: string;
  yearId: string;
  /** The edited policy, or null for a new one. */
  policy: GradingPolicy | null;
  context: GradingPolicies;
  onClose: () => void;
}

const SAVE_ERROR = "Erreur lors de l'enregistrement";

/** The editor of one grading policy: scale, categories, formula with its tester, and levels. */
export function GradingPolicyEditor({ schoolId, yearId, policy, context, onClose }: GradingPolicyEditorProps) {
  const queryClient = useQueryClient();
  const [draft, setDraft] = useState<PolicyDraft>(() => draftFromPolicy(policy));
  const editing = policy !== null;
  const change = (fields: Partial<PolicyDraft>) => setDraft((current) => ({ ...current, ...fields }));

  const save = useMutation({
    mutationFn: () => saveGradingPolicy(schoolId, policyBody(draft, yearId)),
    onSuccess: (result) => {
      if (!isQueuedOffline(result)) {
        toast.success(editing ? 'Politique mise à jour' : 'Politique créée');
        void queryClient.invalidateQueries({ queryKey: GRADING_POLICIES_KEY });
      }
      onClose();
    },
    // The editor keeps its state for correction.
    onError: (error) => toast.error(errorText(error, SAVE_ERROR)),
  });

  return (
    <Card>
      <CardHeader
        title={
          <span className="flex items-center gap-2">
            <Button variant="ghost" size="icon" aria-label="Retour à la liste" onClick={onClose}>
              <ArrowLeft aria-hidden />
            </Button>
            {editing ? 'Modifier la politique' : 'Nouvelle politique'}
          </span>
        }
        description="Definissez l'echelle, les categories, la formule et les niveaux concernes."
      />
      <CardContent className="flex flex-col gap-6">
        <div className="grid gap-4 sm:grid-cols-3">
          <FormField label="Nom" required>
            <Input value={draft.name} placeholder="Ex: Notation college" onChange={(e) => change({ name: e.target.value })} />
          </FormField>
          <FormField label="Echelle de notation">
            <Select
              value={draft.gradeScale}
              onValueChange={(value) => change({ gradeScale: value as GradeScale })}
              options={Object.entries(SCALE_LABELS).map(([value, label]) => ({ value, label }))}
            />
          </FormField>
          <FormField label="Moyenne de passage">
            <Input
              type="number"
              step={0.5}
              value={draft.passingGrade}
              placeholder={draft.gradeScale === 'numerical_10' ? '5' : '10'}
              onChange={(e) => change({ passingGrade: e.target.value })}
            />
          </FormField>
        </div>

        <CategoriesSection draft={draft} onChange={(categories) => change({ categories })} />
        <FormulaSection draft={draft} onFormulaChange={(formula) => change({ formula })} />
        {context.availableLevels.length > 0 ? (
          <LevelsSection
            context={context}
            ownLevels={policy?.levels ?? []}
            selected={draft.levels}
            onChange={(levels) => change({ levels })}
          />
        ) : null}

        <div className="flex justify-end gap-2 border-t border-slate-100 pt-4">
          <Button variant="secondary" onClick={onClose} disabled={save.isPending}>
            Annuler
          </Button>
          <Button
            onClick={() => save.mutate()}
            disabled={!canSave(draft)}
            loading={save.isPending}
            loadingText="Enregistrement..."
          >
            {editing ? 'Mettre à jour' : 'Enregistrer'}
          </Button>
        </div>
      </CardContent>
    </Card>
  );
}

function Section({
  title,
  description,
  actions,
  children,
}: {
  title: string;
  description?: string;
  actions?: ReactNode;
  children: ReactNode;
}) {
  const headingId = useId();
  return (
    <section aria-labelledby={headingId} className="flex flex-col gap-3">
      <div className="flex items-start justify-between gap-3">
        <div>
          <h3 id={headingId} className="font-semibold text-slate-900">
            {title}
          </h3>
          {description ? <p className="text-sm text-slate-500">{description}</p> : null}
        </div>
        {actions}
      </div>
      {children}
    </section>
  );
}

function CategoriesSection({ draft, onChange }: { draft: PolicyDraft; onChange: (categories: CategoryDraft[]) => void }) {
  const categories = draft.categories;
  const repeated = duplicateSlugs(categories);
  const update = (key: string, fields: Partial<CategoryDraft>) =>
    onChange(categories.map((category) => (category.key === key ? { ...category, ...fields } : category)));

  return (
    <Section
      title="Categories d'evaluations"
      description="Definissez les types d'evaluations (interrogation, devoir, composition...). L'identifiant sera utilise dans la formule."
      actions={
        <Button variant="secondary" size="sm" onClick={() => onChange([...categories, newCategory(draft.gradeScale)])}>
          <Plus aria-hidden />
          Ajouter
        </Button>
      }
    >
      {categories.length === 0 ? (
        <p className="rounded-md border border-dashed border-slate-300 px-4 py-6 text-center text-sm text-slate-500">
          Aucune categorie definie. Cliquez sur "Ajouter" pour commencer.
        </p>
      ) : (
        <ul className="flex flex-col gap-3" aria-label="Catégories">
          {categories.map((category, index) => (
            <li
              key={category.key}
              className="grid gap-3 rounded-md border border-slate-200 p-3 sm:grid-cols-[2fr_2fr_1fr_1fr_auto] sm:items-start"
            >
              <FormField label="Nom">
                <Input
                  aria-label={`Nom de la catégorie ${index + 1}`}
                  value={category.name}
                  placeholder="Interrogation"
                  onChange={(e) => update(category.key, { name: e.target.value, slug: slugFromName(e.target.value) })}
                />
              </FormField>
              <FormField label="Identifiant (formule)" error={slugProblem(category.slug) ?? undefined}>
                <Input
                  aria-label={`Identifiant de la catégorie ${index + 1}`}
                  className="font-mono"
                  value={category.slug}
                  placeholder="interro"
                  onChange={(e) => update(category.key, { slug: e.target.value })}
                />
              </FormField>
              <FormField label="Note max">
                <Input
                  aria-label={`Note max de la catégorie ${index + 1}`}
                  type="number"
                  value={category.maxGrade}
                  onChange={(e) => update(category.key, { maxGrade: e.target.value })}
                  onBlur={(e) => update(category.key, { maxGrade: String(readMaxGrade(e.target.value)) })}
                />
              </FormField>
              <FormField label="Coeff.">
                <Input
                  aria-label={`Coefficient de la catégorie ${index + 1}`}
                  type="number"
                  step={0.5}
                  value={category.coefficient}
                  onChange={(e) => update(category.key, { coefficient: e.target.value })}
                  onBlur={(e) => update(category.key, { coefficient: String(readCoefficient(e.target.value)) })}
                />
              </FormField>
              <Button
                variant="ghost"
                size="icon"
                className="sm:mt-6"
                aria-label={`Retirer la catégorie ${index + 1}`}
                disabled={categories.length <= 1}
                onClick={() => onChange(categories.filter((c) => c.key !== category.key))}
              >
                <Trash2 aria-hidden />
              </Button>
            </li>
          ))}
        </ul>
      )}
      {repeated.size > 0 ? (
        <p className="text-sm text-red-600" role="alert">
          {DUPLICATE_SLUGS}
        </p>
      ) : null}
    </Section>
  );
}

function FormulaSection({ draft, onFormulaChange }: { draft: PolicyDraft; onFormulaChange: (formula: string) => void }) {
  const [fields, setFields] = useState<Record<string, string>>({});
  const [result, setResult] = useState<FormulaTestResult | null>(null);
  const testable = draft.categories.filter((category) => category.slug !== '');

  const test = useMutation({
    mutationFn: () =>
      testFormula({
        formula: toStoredFormula(draft.formula.trim()),
        testData: testData(draft.categories, fields),
        categorySlugs: draft.categories.map((category) => category.slug).filter((slug) => slug !== ''),
        gradeScale: draft.gradeScale,
      }),
    onMutate: () => setResult(null),
    onSuccess: (answer) => setResult(answer),
    onError: (error) => toast.error(errorText(error, 'Test de la formule impossible')),
  });

  const setFormula = (formula: string) => {
    setResult(null);
    onFormulaChange(formula);
  };

  return (
    <Section title="Formule de calcul des moyennes">
      <p className="text-sm text-slate-600">
        Utilisez les identifiants des categories avec les fonctions :{' '}
        {['MOY(slug)', 'SOMME(slug)', 'NB(slug)', 'CHAQUE(slug)', 'TOUT'].map((word) => (
          <code key={word} className="mr-1 rounded bg-slate-100 px-1 font-mono text-xs">
            {word}
          </code>
        ))}
      </p>
      <FormField label="Formule">
        <Input className="font-mono" value={draft.formula} placeholder="AVG(ALL)" onChange={(e) => setFormula(e.target.value)} />
      </FormField>
      <div className="flex flex-col gap-2">
        <p className="text-sm font-medium text-slate-700">Exemples de formules :</p>
        <div className="flex flex-wrap gap-2">
          {EXAMPLE_FORMULAS.map((example) => (
            <Button
              key={example.label}
              variant="secondary"
              size="sm"
              title={example.description}
              onClick={() => setFormula(example.formula)}
            >
              {example.label}
            </Button>
          ))}
        </div>
      </div>

      <div
        className="flex flex-col gap-3 rounded-md border border-slate-200 bg-slate-50 p-4"
        role="group"
        aria-label="Tester la formule"
      >
        <p className="flex items-center gap-2 font-medium text-slate-800">
          <FlaskConical aria-hidden className="size-4" />
          Tester la formule
        </p>
        <div className="grid gap-3 sm:grid-cols-2">
          {testable.map((category) => (
            <FormField key={category.key} label={`${category.name.trim() || category.slug} (separees par des virgules)`}>
              <Input
                value={fields[category.key] ?? ''}
                placeholder="12, 15, 8"
                onChange={(e) => setFields((current) => ({ ...current, [category.key]: e.target.value }))}
              />
            </FormField>
          ))}
        </div>
        <div className="flex flex-wrap items-center gap-3">
          <Button
            variant="secondary"
            onClick={() => test.mutate()}
            disabled={draft.formula.trim() === '' || test.isPending}
            loading={test.isPending}
          >
            Tester
          </Button>
          {result ? (
            result.valid ? (
              <p className="flex gap-3 text-sm font-medium text-green-700" role="status">
                <span>Formule valide</span>
                {result.result !== null && result.result !== undefined ? <span>{`Resultat : ${result.result}`}</span> : null}
              </p>
            ) : (
              <p className="text-sm text-red-600" role="alert">
                {result.errors.join(', ')}
              </p>
            )
          ) : null}
        </div>
      </div>
    </Section>
  );
}

function LevelsSection({
  context,
  ownLevels,
  selected,
  onChange,
}: {
  context: GradingPolicies;
  ownLevels: readonly string[];
  selected: string[];
  onChange: (levels: string[]) => void;
}) {
  const taken = useMemo(() => takenLevels(context.assignedLevels, ownLevels), [context.assignedLevels, ownLevels]);
  const groups = useMemo(() => levelGroups(context), [context]);
  const label = (level: string) => context.levelLabels[level] ?? level;
  const toggleLevel = (level: string) =>
    onChange(selected.includes(level) ? selected.filter((l) => l !== level) : [...selected, level]);

  return (
    <Section
      title="Niveaux concernes"
      description="Selectionnez les niveaux auxquels cette politique s'applique. Les niveaux deja assignes a une autre politique sont grises."
    >
      <div className="flex flex-col gap-4">
        {groups.map((group) => {
          const tick = group.cycle ? cycleTick(group.levels, taken, selected) : null;
          return (
            <div key={group.cycle ?? '-'} className="flex flex-col gap-2">
              {group.cycle && tick ? (
                <Checkbox
                  label={<span className="font-medium">{context.cycleLabels[group.cycle] ?? group.cycle}</span>}
                  checked={tick.checked}
                  disabled={tick.disabled}
                  onChange={() => onChange(toggleCycle(group.levels, taken, selected))}
                />
              ) : (
                <p className="text-sm font-medium text-slate-700">Autres niveaux</p>
              )}
              <div className="flex flex-wrap gap-2 pl-6">
                {group.levels.map((level) => {
                  const isTaken = taken.has(level);
                  return (
                    <Checkbox
                      key={level}
                      label={label(level)}
                      className={cn(
                        'rounded-md border px-3 py-1.5',
                        isTaken ? 'cursor-not-allowed border-slate-200 bg-slate-100 text-slate-400' : 'border-slate-300 bg-white',
                      )}
                      checked={selected.includes(level)}
                      disabled={isTaken}
                      onChange={() => toggleLevel(level)}
                    />
                  );
                })}
              </div>
            </div>
          );
        })}
      </div>
      {selected.length > 0 ? <p className="text-sm text-slate-600">{`${selected.length} niveau(x) selectionne(s)`}</p> : null}
    </Section>
  );
}

/** The school's levels grouped by cycle in the cycles' order; levels outside every cycle come last. */
function levelGroups(context: GradingPolicies): { cycle: string | null; levels: string[] }[] {
  const used = new Set(context.availableLevels);
  const inCycles = new Set<string>();
  const groups: { cycle: string | null; levels: string[] }[] = [];
  for (const [cycle, levels] of Object.entries(context.levelsByCycle ?? {})) {
    const shown = levels.filter((level) => used.has(level));
    shown.forEach((level) => inCycles.add(level));
    if (shown.length > 0) groups.push({ cycle, levels: shown });
  }
  const rest = context.availableLevels.filter((level) => !inCycles.has(level));
  if (rest.length > 0) groups.push({ cycle: null, levels: rest });
  return groups;
}
