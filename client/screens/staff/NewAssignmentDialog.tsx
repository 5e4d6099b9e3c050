import { useState, type FormEvent } from 'react';
import { useMutation, useQuery, useQueryClient } from '@tanstack/react-query';
import { toast } from 'sonner';
import { Button } from '@/components/Button';
import { Checkbox } from '@/components/Checkbox';
import { Dialog, DialogFooter } from '@/components/Dialog';
import { FormField } from '@/components/FormField';
import { Input } from '@/components/Input';
import { Select } from '@/components/Select';
import {
  classroomGroupsKey,
  COURSES_KEY,
  listAllClassrooms,
  listClassroomGroups,
  listCourses,
  schoolClassroomsKey,
} from '@/services/classrooms.service';
import { getPayrollSettings, payrollSettingsKey } from '@/services/staff-settings.service';
import { createTeacherAssignment, teacherTimetablesKey, type Teacher } from '@/services/teachers.service';
import {
  assignmentBody,
  canCreateAssignment,
  chooseClass,
  EMPTY_ASSIGNMENT,
  isHourly,
  prefilledRate,
  showsGroupField,
  showsJointField,
  toggleJointClass,
  typeRate,
  WEEK_DAYS,
  type AssignmentForm,
} from './assignment-rules';
import { errorText } from './errors';

export interface NewAssignmentDialogProps {
  schoolId: string;
  teacher: Teacher;
  onClose: () => void;
}

// Radix selects take no empty value: the whole class has its own.
const WHOLE_CLASS = '__whole__';

/** "Nouvelle affectation": one weekly slot of the teacher, for a class, one of its groups, or several classes together. */
export function NewAssignmentDialog({ schoolId, teacher, onClose }: NewAssignmentDialogProps) {
  const queryClient = useQueryClient();
  const hourly = isHourly(teacher);
  const [form, setForm] = useState<AssignmentForm>(EMPTY_ASSIGNMENT);

  const classrooms = useQuery({ queryKey: schoolClassroomsKey(schoolId), queryFn: () => listAllClassrooms(schoolId) });
  const courses = useQuery({ queryKey: COURSES_KEY, queryFn: () => listCourses() });
  const groups = useQuery({
    queryKey: classroomGroupsKey(form.classroomId),
    queryFn: () => listClassroomGroups(form.classroomId),
    enabled: form.classroomId !== '',
  });
  // Only an hourly-paid teacher's slot carries a rate: nobody else needs the settings.
  const payroll = useQuery({
    queryKey: payrollSettingsKey(schoolId),
    queryFn: () => getPayrollSettings(schoolId),
    enabled: hourly,
  });

  const classList = classrooms.data?.items ?? [];
  const chosenClass = classList.find((classroom) => classroom.id === form.classroomId);
  const defaultRates = payroll.data?.settings?.defaultHourlyRates;
  const groupList = form.classroomId !== '' ? (groups.data?.items ?? []) : [];

  // Until the user types a rate, it follows the class's level and the school's default rates:
  // adjusted while rendering, whenever the class or the settings read change.
  const level = chosenClass?.level;
  const [prefillSeen, setPrefillSeen] = useState<{ classroomId?: string; level?: string; rates?: unknown }>({});
  const prefillChanged =
    prefillSeen.classroomId !== form.classroomId || prefillSeen.level !== level || prefillSeen.rates !== defaultRates;
  if (hourly && prefillChanged) {
    setPrefillSeen({ classroomId: form.classroomId, level, rates: defaultRates });
    const rate = prefilledRate(form, level, defaultRates);
    if (rate !== form.hourlyRate) setForm({ ...form, hourlyRate: rate });
  }

  const create = useMutation({
    mutationFn: () => createTeacherAssignment(schoolId, assignmentBody(teacher, form)),
    onSuccess: () => {
      toast.success('Affectation creee avec succes');
      void queryClient.invalidateQueries({ queryKey: teacherTimetablesKey(teacher.id) });
      onClose();
    },
    onError: (error) => toast.error(errorText(error)),
  });
  const busy = create.isPending;

  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (canCreateAssignment(form) && !busy) create.mutate();
  };

  return (
    <Dialog
      open
      onOpenChange={(open) => !open && onClose()}
      busy={busy}
      size="lg"
      title="Nouvelle affectation"
      description={`Affecter ${teacher.fullname} a une classe`}
      footer={
        <DialogFooter>
          <Button type="submit" form="assignment-form" disabled={!canCreateAssignment(form)} loading={busy}>
            Creer l&apos;affectation
          </Button>
        </DialogFooter>
      }
    >
      <form id="assignment-form" onSubmit={submit} className="flex flex-col gap-4 pb-2">
        <FormField label="Classe" required>
          <Select
            value={form.classroomId}
            onValueChange={(id) => setForm((current) => chooseClass(current, id))}
            placeholder="Selectionner une classe"
            options={classList.map((classroom) => ({ value: classroom.id, label: classroom.fullName }))}
            disabled={busy}
          />
        </FormField>

        {showsGroupField(form, groupList.length) ? (
          <FormField label="Groupe" hint="Les créneaux de deux groupes différents peuvent se chevaucher.">
            <Select
              value={form.groupId === '' ? WHOLE_CLASS : form.groupId}
              onValueChange={(id) => setForm((current) => ({ ...current, groupId: id === WHOLE_CLASS ? '' : id }))}
              options={[
                { value: WHOLE_CLASS, label: 'Classe entière' },
                ...groupList.map((group) => ({ value: group.id, label: group.name })),
              ]}
              disabled={busy}
            />
          </FormField>
        ) : null}

        {showsJointField(form, classList.length) ? (
          <fieldset className="space-y-2">
            <legend className="text-sm font-medium text-slate-700">Cours commun avec d&apos;autres classes</legend>
            <div className="grid max-h-40 gap-2 overflow-y-auto sm:grid-cols-3">
              {classList
                .filter((classroom) => classroom.id !== form.classroomId)
                .map((classroom) => (
                  <Checkbox
                    key={classroom.id}
                    label={classroom.fullName}
                    checked={form.jointClassroomIds.includes(classroom.id)}
                    onChange={() => setForm((current) => toggleJointClass(current, classroom.id))}
                    disabled={busy}
                  />
                ))}
            </div>
            <p className="text-xs text-slate-500">
              Ces classes suivront le même cours, aux mêmes heures, avec le même enseignant. Une seule séance et un seul appel ;
              les heures ne comptent qu&apos;une fois pour l&apos;enseignant.
            </p>
          </fieldset>
        ) : null}

        <FormField label="Matiere" required>
          <Select
            value={form.courseId}
            onValueChange={(id) => setForm((current) => ({ ...current, courseId: id }))}
            placeholder="Selectionner une matiere"
            options={(courses.data?.items ?? []).map((course) => ({ value: course.id, label: course.name }))}
            disabled={busy}
          />
        </FormField>
        <FormField label="Jour de la semaine" required>
          <Select
            value={form.day}
            onValueChange={(day) => setForm((current) => ({ ...current, day }))}
            placeholder="Selectionner un jour"
            options={WEEK_DAYS}
            disabled={busy}
          />
        </FormField>
        <div className="grid gap-4 sm:grid-cols-2">
          <FormField label="Heure de debut" required>
            <Input
              type="time"
              value={form.startTime}
              onChange={(event) => setForm((current) => ({ ...current, startTime: event.target.value }))}
              disabled={busy}
            />
          </FormField>
          <FormField label="Heure de fin" required>
            <Input
              type="time"
              value={form.endTime}
              onChange={(event) => setForm((current) => ({ ...current, endTime: event.target.value }))}
              disabled={busy}
            />
          </FormField>
        </div>
        {hourly ? (
          <FormField
            label="Tarif horaire (FCFA)"
            hint="Pre-rempli depuis les parametres de remuneration. Modifiable si necessaire."
          >
            <Input
              inputMode="numeric"
              value={form.hourlyRate}
              onChange={(event) => setForm((current) => typeRate(current, event.target.value))}
              placeholder="Ex: 3000"
              disabled={busy}
            />
          </FormField>
        ) : null}
      </form>
    </Dialog>
  );
}
