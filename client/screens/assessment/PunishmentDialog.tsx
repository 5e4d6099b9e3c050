import { useState, type FormEvent } from 'react';
import { useMutation, useQuery } from '@tanstack/react-query';
import { toast } from 'sonner';
import { Button } from '@/components/Button';
import { Dialog, DialogFooter } from '@/components/Dialog';
import { FormField } from '@/components/FormField';
import { Input, Textarea } from '@/components/Input';
import { Select } from '@/components/Select';
import { localDateISO } from '@/core/dates';
import type { TeacherTimetableSlot } from '@/core/navigation/teacher-context';
import { createOrQueue, updateOrQueue } from '@/core/query-cache';
import {
  createPunishment,
  punishmentsKey,
  updatePunishment,
  type Punishment,
  type PunishmentType,
} from '@/services/punishments.service';
import { listClassroomStudents } from '@/services/teacher-area.service';
import { teacherAreaKeys } from '@/services/teacher-area-keys';
import { errorText } from './errors';
import {
  PUNISHMENT_TYPES,
  changeBody,
  coursesInClass,
  creationBody,
  emptyForm,
  formOf,
  formProblem,
  initialCourseId,
  pendingPunishment,
  studentName,
  typeLabel,
  type PunishmentForm,
} from './punishment-rules';

export interface PunishmentDialogProps {
  classroomId: string;
  membershipId: string;
  timetable: readonly TeacherTimetableSlot[] | undefined;
  /** The punishment being changed; null for a new one. */
  punishment: Punishment | null;
  onClose: () => void;
}

/** "Nouvelle punition" or "Modifier la punition": mounted afresh on each opening. */
export function PunishmentDialog({ classroomId, membershipId, timetable, punishment, onClose }: PunishmentDialogProps) {
  const editing = punishment !== null;
  const courses = coursesInClass(timetable, classroomId);
  const students = useQuery({
    queryKey: teacherAreaKeys.classroomStudents(classroomId),
    queryFn: () => listClassroomStudents(classroomId),
    enabled: !editing,
  });
  const [form, setForm] = useState<PunishmentForm>(() =>
    punishment ? formOf(punishment) : emptyForm(initialCourseId(courses), localDateISO()),
  );
  const set = <K extends keyof PunishmentForm>(field: K, value: PunishmentForm[K]) =>
    setForm((current) => ({ ...current, [field]: value }));
  const key = punishmentsKey(classroomId, membershipId);

  const save = useMutation({
    mutationFn: async (): Promise<{ queued: boolean }> => {
      if (punishment) {
        const body = changeBody(form);
        return updateOrQueue<Punishment>(punishment.id, { ...body }, { ...body, typeLabel: typeLabel(body.type) }, key, () =>
          updatePunishment(punishment.id, body),
        );
      }
      const body = creationBody(form, classroomId, membershipId);
      const student = students.data?.items.find((s) => s.id === body.studentId);
      const course = courses.find((c) => c.id === body.courseId) ?? null;
      return createOrQueue<Punishment>(
        (tempId) =>
          pendingPunishment(tempId, body, student ?? { id: body.studentId, firstname: '', lastname: '' }, course),
        (_tempId, row) => createPunishment(body, row),
        key,
      );
    },
    onSuccess: ({ queued }) => {
      const done = editing ? 'Punition modifiée' : 'Punition enregistrée';
      toast.success(queued ? `${done} (en attente de synchronisation)` : done);
      onClose();
    },
    onError: (error) => toast.error(errorText(error, 'Erreur lors de la sauvegarde')),
  });

  const submit = (event: FormEvent) => {
    event.preventDefault();
    const problem = formProblem(form, editing);
    if (problem) {
      toast.error(problem);
      return;
    }
    save.mutate();
  };

  const studentOptions = (students.data?.items ?? []).map((s) => ({ value: s.id, label: studentName(s) }));

  return (
    <Dialog
      open
      onOpenChange={(open) => !open && onClose()}
      busy={save.isPending}
      title={editing ? 'Modifier la punition' : 'Nouvelle punition'}
      footer={
        <DialogFooter>
          <Button type="submit" form="punishment-form" loading={save.isPending} loadingText="Enregistrement...">
            {editing ? 'Modifier' : 'Enregistrer'}
          </Button>
        </DialogFooter>
      }
    >
      <form id="punishment-form" onSubmit={submit} noValidate className="flex flex-col gap-4 pb-2">
        {punishment ? (
          <FormField label="Élève">
            <Input value={studentName(punishment.student)} readOnly disabled />
          </FormField>
        ) : (
          <FormField
            label="Élève"
            required
            hint={students.isError ? 'Liste des élèves indisponible.' : students.isPending ? 'Chargement...' : undefined}
          >
            <Select
              value={form.studentId}
              onValueChange={(value) => set('studentId', value)}
              placeholder="Sélectionner un élève"
              options={studentOptions}
            />
          </FormField>
        )}
        {punishment ? (
          punishment.course ? (
            <FormField label="Matière">
              <Input value={punishment.course.name} readOnly disabled />
            </FormField>
          ) : null
        ) : (
          <FormField label="Matière" required>
            <Select
              value={form.courseId}
              onValueChange={(value) => set('courseId', value)}
              placeholder="Sélectionner la matière"
              options={courses.map((c) => ({ value: c.id, label: c.name }))}
            />
          </FormField>
        )}
        <FormField label="Type" required>
          <Select
            value={form.type}
            onValueChange={(value) => set('type', value as PunishmentType)}
            options={PUNISHMENT_TYPES}
          />
        </FormField>
        {form.type === 'detention' ? (
          <FormField label="Points à retenir (optionnel)">
            <Input
              type="number"
              min={0}
              step={1}
              inputMode="numeric"
              placeholder="Ex: 5"
              value={form.points}
              onChange={(event) => set('points', event.target.value)}
            />
          </FormField>
        ) : null}
        <FormField label="Motif" required>
          <Input
            value={form.reason}
            onChange={(event) => set('reason', event.target.value)}
            placeholder="Ex: Bavardage en classe"
            maxLength={255}
          />
        </FormField>
        <div className="grid gap-4 sm:grid-cols-2">
          <FormField label="Date">
            <Input type="date" value={form.date} onChange={(event) => set('date', event.target.value)} />
          </FormField>
          <FormField label="Date limite">
            <Input type="date" value={form.dueDate} onChange={(event) => set('dueDate', event.target.value)} />
          </FormField>
        </div>
        <FormField label="Description (optionnel)">
          <Textarea
            value={form.description}
            onChange={(event) => set('description', event.target.value)}
            placeholder="Détails supplémentaires..."
          />
        </FormField>
      </form>
    </Dialog>
  );
}
