// Creates or edits an assessment, online or offline.
import { useState, type FormEvent } from 'react';
import { toast } from 'sonner';
import { Button } from '@/components/Button';
import { Dialog, DialogFooter } from '@/components/Dialog';
import { FormField } from '@/components/FormField';
import { Input, Textarea } from '@/components/Input';
import { Select } from '@/components/Select';
import { localDateISO } from '@/core/dates';
import { createOrQueue, updateOrQueue } from '@/core/query-cache';
import {
  assessmentKeys,
  createAssessment,
  updateAssessment,
  type Assessment,
  type AssessmentCategory,
  type AssessmentFields,
} from '@/services/assessments.service';
import { decimalOf } from './assessment-rules';
import { errorText } from './errors';

export interface AssessmentContext {
  courseId: string;
  classroomId: string;
  periodId: string;
  membershipId: string;
}

export interface CreateAssessmentDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  categories: readonly AssessmentCategory[];
  /** The assessment to edit; null to create one. */
  assessment: Assessment | null;
  context: AssessmentContext;
  onSaved: () => void;
}

interface Form {
  categoryId: string;
  title: string;
  date: string;
  maxGrade: string;
  coefficient: string;
  description: string;
}

const defaultsOf = (category: AssessmentCategory | undefined) => ({
  maxGrade: String(category?.defaultMaxGrade ?? 20),
  coefficient: String(category?.defaultCoefficient ?? 1),
});

function initialForm(categories: readonly AssessmentCategory[], assessment: Assessment | null): Form {
  if (assessment) {
    return {
      categoryId: assessment.category?.id ?? '',
      title: assessment.title,
      date: assessment.date,
      maxGrade: String(assessment.maxGrade),
      coefficient: String(assessment.coefficient),
      description: assessment.description ?? '',
    };
  }
  const first = categories[0];
  return { categoryId: first?.id ?? '', title: '', date: localDateISO(), description: '', ...defaultsOf(first) };
}

export function CreateAssessmentDialog({
  open,
  onOpenChange,
  categories,
  assessment,
  context,
  onSaved,
}: CreateAssessmentDialogProps) {
  // The page mounts the dialog at each opening: the fields start afresh.
  const [form, setForm] = useState<Form>(() => initialForm(categories, assessment));
  const [busy, setBusy] = useState(false);
  const editing = assessment !== null;

  const set = (fields: Partial<Form>) => setForm((current) => ({ ...current, ...fields }));

  const chooseCategory = (categoryId: string) => {
    if (editing) set({ categoryId });
    else set({ categoryId, ...defaultsOf(categories.find((category) => category.id === categoryId)) });
  };

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    const title = form.title.trim();
    if (!title) {
      toast.error('Le titre est requis');
      return;
    }
    const description = form.description.trim();
    const fields: AssessmentFields = {
      title,
      date: form.date,
      maxGrade: decimalOf(form.maxGrade),
      coefficient: decimalOf(form.coefficient),
      categoryId: form.categoryId,
      ...(description ? { description } : {}),
    };
    const category = categories.find((entry) => entry.id === form.categoryId);
    const shownCategory = category ? { id: category.id, name: category.name, slug: category.slug } : assessment?.category;
    const listKey = assessmentKeys.list(context.courseId, context.classroomId, context.periodId);
    setBusy(true);
    try {
      if (assessment) {
        const optimistic: Partial<Assessment> = {
          title,
          date: fields.date,
          maxGrade: fields.maxGrade,
          coefficient: fields.coefficient,
          description: description || null,
          ...(shownCategory ? { category: shownCategory } : {}),
        };
        const outcome = await updateOrQueue<Assessment>(assessment.id, { ...fields }, optimistic, listKey, () =>
          updateAssessment(assessment.id, fields),
        );
        toast.success(outcome.queued ? 'Évaluation modifiée (en attente de synchronisation)' : 'Évaluation modifiée');
      } else {
        const outcome = await createOrQueue<Assessment>(
          (tempId) => ({
            id: tempId,
            title,
            date: fields.date,
            maxGrade: fields.maxGrade,
            coefficient: fields.coefficient,
            description: description || null,
            category: shownCategory ?? { id: form.categoryId, name: '', slug: '' },
            gradesCount: 0,
          }),
          (_tempId, row) => createAssessment({ ...context, ...fields }, row),
          listKey,
        );
        toast.success(
          outcome.queued ? 'Évaluation créée (en attente de synchronisation). Vous pouvez saisir les notes.' : 'Évaluation créée',
        );
      }
      onOpenChange(false);
      onSaved();
    } catch (error) {
      toast.error(errorText(error, "Erreur lors de l'enregistrement"));
    } finally {
      setBusy(false);
    }
  };

  return (
    <Dialog
      open={open}
      onOpenChange={onOpenChange}
      title={editing ? "Modifier l'évaluation" : 'Nouvelle évaluation'}
      busy={busy}
      footer={
        <DialogFooter>
          <Button type="submit" form="assessment-form" loading={busy} loadingText="Enregistrement...">
            {editing ? 'Modifier' : 'Créer'}
          </Button>
        </DialogFooter>
      }
    >
      <form id="assessment-form" onSubmit={submit} className="flex flex-col gap-4 pb-2" noValidate>
        <FormField label="Catégorie">
          <Select
            value={form.categoryId}
            onValueChange={chooseCategory}
            options={categories.map((category) => ({ value: category.id, label: category.name }))}
          />
        </FormField>
        <FormField label="Titre">
          <Input
            value={form.title}
            placeholder="Ex: Interrogation chapitre 3"
            onChange={(event) => set({ title: event.target.value })}
          />
        </FormField>
        <FormField label="Date">
          <Input type="date" value={form.date} onChange={(event) => set({ date: event.target.value })} />
        </FormField>
        <div className="grid gap-4 sm:grid-cols-2">
          <FormField label="Note max">
            <Input
              type="number"
              min={0}
              step={0.5}
              value={form.maxGrade}
              onChange={(event) => set({ maxGrade: event.target.value })}
            />
          </FormField>
          <FormField label="Coefficient">
            <Input
              type="number"
              min={0}
              step={0.5}
              value={form.coefficient}
              onChange={(event) => set({ coefficient: event.target.value })}
            />
          </FormField>
        </div>
        <FormField label="Description (optionnel)">
          <Textarea
            rows={3}
            value={form.description}
            placeholder="Description de l'évaluation..."
            onChange={(event) => set({ description: event.target.value })}
          />
        </FormField>
      </form>
    </Dialog>
  );
}
