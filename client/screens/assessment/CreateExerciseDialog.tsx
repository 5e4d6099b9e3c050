// Creates or changes an exercise, online or offline.
import { useState, type FormEvent } from 'react';
import { toast } from 'sonner';
import { Button } from '@/components/Button';
import { Dialog, DialogFooter } from '@/components/Dialog';
import { FormField } from '@/components/FormField';
import { Input, Textarea } from '@/components/Input';
import { localDateISO } from '@/core/dates';
import { createOrQueue, updateOrQueue } from '@/core/query-cache';
import { createExercise, exerciseKeys, updateExercise, type Exercise } from '@/services/exercises.service';
import { errorText } from './errors';

export interface ExerciseContext {
  courseId: string;
  classroomId: string;
  periodId: string;
  membershipId: string;
}

export interface CreateExerciseDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  /** The exercise to change; null to create one. */
  exercise: Exercise | null;
  context: ExerciseContext;
  onSaved: () => void;
}

interface Form {
  title: string;
  date: string;
  dueDate: string;
  description: string;
}

const initialForm = (exercise: Exercise | null): Form =>
  exercise
    ? { title: exercise.title, date: exercise.date, dueDate: exercise.dueDate ?? '', description: exercise.description ?? '' }
    : { title: '', date: localDateISO(), dueDate: '', description: '' };

export function CreateExerciseDialog({ open, onOpenChange, exercise, context, onSaved }: CreateExerciseDialogProps) {
  // The page mounts the dialog at each opening: the fields start afresh.
  const [form, setForm] = useState<Form>(() => initialForm(exercise));
  const [busy, setBusy] = useState(false);

  const set = (fields: Partial<Form>) => setForm((current) => ({ ...current, ...fields }));

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    const title = form.title.trim();
    if (!title) {
      toast.error('Le titre est requis');
      return;
    }
    const description = form.description.trim();
    const listKey = exerciseKeys.list(context.courseId, context.classroomId, context.periodId);
    setBusy(true);
    try {
      if (exercise) {
        const change = { title, date: form.date, dueDate: form.dueDate || null, description: description || null };
        const outcome = await updateOrQueue<Exercise>(exercise.id, { ...change }, change, listKey, () =>
          updateExercise(exercise.id, change),
        );
        toast.success(outcome.queued ? 'Exercice modifié (en attente de synchronisation)' : 'Exercice modifié');
      } else {
        const body = {
          ...context,
          title,
          date: form.date,
          ...(form.dueDate ? { dueDate: form.dueDate } : {}),
          ...(description ? { description } : {}),
        };
        const outcome = await createOrQueue<Exercise>(
          (tempId) => ({
            id: tempId,
            title,
            description: description || null,
            date: form.date,
            dueDate: form.dueDate || null,
            completionCount: 0,
            totalStudents: 0,
          }),
          (_tempId, row) => createExercise(body, row),
          listKey,
        );
        toast.success(outcome.queued ? 'Exercice créé (en attente de synchronisation)' : 'Exercice créé');
      }
      onOpenChange(false);
      onSaved();
    } catch (error) {
      toast.error(errorText(error, 'Erreur lors de la sauvegarde'));
    } finally {
      setBusy(false);
    }
  };

  return (
    <Dialog
      open={open}
      onOpenChange={onOpenChange}
      title={exercise ? "Modifier l'exercice" : 'Nouvel exercice'}
      busy={busy}
      footer={
        <DialogFooter>
          <Button type="submit" form="exercise-form" loading={busy} loadingText="Enregistrement...">
            {exercise ? 'Modifier' : 'Créer'}
          </Button>
        </DialogFooter>
      }
    >
      <form id="exercise-form" onSubmit={submit} className="flex flex-col gap-4 pb-2" noValidate>
        <FormField label="Titre *">
          <Input value={form.title} placeholder="Ex: Exercice page 42" onChange={(event) => set({ title: event.target.value })} />
        </FormField>
        <div className="grid gap-4 sm:grid-cols-2">
          <FormField label="Date">
            <Input type="date" value={form.date} onChange={(event) => set({ date: event.target.value })} />
          </FormField>
          <FormField label="Date limite">
            <Input type="date" value={form.dueDate} onChange={(event) => set({ dueDate: event.target.value })} />
          </FormField>
        </div>
        <FormField label="Description (optionnel)">
          <Textarea
            rows={3}
            value={form.description}
            placeholder="Description de l'exercice..."
            onChange={(event) => set({ description: event.target.value })}
          />
        </FormField>
      </form>
    </Dialog>
  );
}
