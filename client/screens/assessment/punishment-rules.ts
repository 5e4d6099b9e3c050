// Rules of the teacher's punishments: the classes and courses a teacher may pick, the
// dialog's checks, what is sent for a new or changed punishment, and how a card reads.
import { format } from 'date-fns';
import { fr } from 'date-fns/locale';
import type { BadgeTone } from '@/components/Badge';
import { parseDate } from '@/core/dates';
import type { TeacherTimetableSlot } from '@/core/navigation/teacher-context';
import type {
  NewPunishment,
  Punishment,
  PunishmentChange,
  PunishmentStatus,
  PunishmentType,
} from '@/services/punishments.service';
import type { ClassroomStudent } from '@/services/teacher-area.service';
import { classCards } from '../sessions/teacher-lists';

export const PUNISHMENT_TYPES: { value: PunishmentType; label: string }[] = [
  { value: 'warning', label: 'Avertissement' },
  { value: 'detention', label: 'Retenue' },
  { value: 'temporary_exclusion', label: 'Exclusion temporaire' },
  { value: 'extra_work', label: 'Travail supplémentaire' },
  { value: 'other', label: 'Autre' },
];

export function typeLabel(type: PunishmentType): string {
  return PUNISHMENT_TYPES.find((option) => option.value === type)?.label ?? type;
}

export const STATUS_LABELS: Record<'pending' | 'completed', string> = { pending: 'En attente', completed: 'Effectuée' };

export function statusTone(status: PunishmentStatus): BadgeTone {
  if (status === 'pending') return 'warning';
  if (status === 'completed') return 'success';
  return 'neutral';
}

/** The status button: a pending punishment is marked done, any other goes back to pending. */
export function statusToggle(status: PunishmentStatus) {
  return status === 'pending'
    ? { button: 'Effectuée', next: 'completed' as const, label: STATUS_LABELS.completed, done: 'Marquée comme effectuée' }
    : { button: 'En cours', next: 'pending' as const, label: STATUS_LABELS.pending, done: 'Remise en attente' };
}

const collator = new Intl.Collator('fr', { sensitivity: 'base', numeric: true });

export interface ClassOption {
  id: string;
  label: string;
}

/** The teacher's distinct classes from the week, sorted by full name. */
export function teacherClasses(timetable: readonly TeacherTimetableSlot[] | undefined): ClassOption[] {
  return classCards(timetable).map(({ classroom }) => ({ id: classroom.id, label: classroom.fullName || classroom.name || '' }));
}

/** The distinct courses the teacher gives in a class, sorted by name. */
export function coursesInClass(
  timetable: readonly TeacherTimetableSlot[] | undefined,
  classroomId: string,
): { id: string; name: string }[] {
  const card = classCards(timetable).find((c) => c.classroom.id === classroomId);
  return (card?.courses ?? []).map(({ id, name }) => ({ id, name })).sort((a, b) => collator.compare(a.name, b.name));
}

/** A new punishment starts on the only course of the class; with several, the teacher chooses. */
export function initialCourseId(courses: readonly { id: string }[]): string {
  return courses.length === 1 ? courses[0].id : '';
}

export const studentName = (student: { lastname: string; firstname: string }) => `${student.lastname} ${student.firstname}`;

/** The points field read as a whole number of points, only for a detention; null when not sent. */
export function pointsToSend(type: PunishmentType, text: string): number | null {
  if (type !== 'detention') return null;
  const trimmed = text.trim();
  if (trimmed === '') return null;
  const value = Number(trimmed);
  if (!Number.isFinite(value)) return null;
  return Math.trunc(value) || 0;
}

export interface PunishmentForm {
  studentId: string;
  courseId: string;
  type: PunishmentType;
  points: string;
  reason: string;
  date: string;
  dueDate: string;
  description: string;
}

export function emptyForm(courseId: string, today: string): PunishmentForm {
  return { studentId: '', courseId, type: 'warning', points: '', reason: '', date: today, dueDate: '', description: '' };
}

export function formOf(punishment: Punishment): PunishmentForm {
  return {
    studentId: punishment.student.id,
    courseId: punishment.course?.id ?? '',
    type: punishment.type,
    points: punishment.pointsToDeduct === null || punishment.pointsToDeduct === undefined ? '' : String(punishment.pointsToDeduct),
    reason: punishment.reason,
    date: punishment.date,
    dueDate: punishment.dueDate ?? '',
    description: punishment.description ?? '',
  };
}

export const NEGATIVE_POINTS = 'Les points à retenir doivent être positifs ou nuls.';

/** The first problem of the dialog, in the order the teacher is told about them; null when it can be saved. */
export function formProblem(form: PunishmentForm, editing: boolean): string | null {
  if (!editing && form.studentId === '') return 'Veuillez sélectionner un élève';
  if (!editing && form.courseId === '') return 'Veuillez sélectionner la matière';
  if (form.reason.trim() === '') return 'Le motif est requis';
  const points = pointsToSend(form.type, form.points);
  if (points !== null && points < 0) return NEGATIVE_POINTS;
  return null;
}

const blankToNull = (text: string) => (text.trim() === '' ? null : text.trim());

/** The creation body: the optional fields only when set. */
export function creationBody(form: PunishmentForm, classroomId: string, membershipId: string): NewPunishment {
  const body: NewPunishment = {
    classroomId,
    courseId: form.courseId,
    studentId: form.studentId,
    membershipId,
    type: form.type,
    reason: form.reason.trim(),
    date: form.date,
  };
  const description = blankToNull(form.description);
  if (description !== null) body.description = description;
  if (form.dueDate !== '') body.dueDate = form.dueDate;
  const points = pointsToSend(form.type, form.points);
  if (points !== null) body.pointsToDeduct = points;
  return body;
}

/** The change body: every field, blanks as null. */
export function changeBody(form: PunishmentForm): PunishmentChange {
  return {
    type: form.type,
    reason: form.reason.trim(),
    description: blankToNull(form.description),
    date: form.date,
    dueDate: form.dueDate === '' ? null : form.dueDate,
    pointsToDeduct: pointsToSend(form.type, form.points),
  };
}

/** The row shown at once while a new punishment waits in the offline queue. */
export function pendingPunishment(
  tempId: string,
  body: NewPunishment,
  student: Pick<ClassroomStudent, 'id' | 'firstname' | 'lastname'>,
  course: { id: string; name: string } | null,
): Punishment {
  return {
    id: tempId,
    type: body.type,
    typeLabel: typeLabel(body.type),
    status: 'pending',
    statusLabel: STATUS_LABELS.pending,
    reason: body.reason,
    description: body.description ?? null,
    date: body.date,
    dueDate: body.dueDate ?? null,
    pointsToDeduct: body.pointsToDeduct ?? null,
    student: { id: student.id, firstname: student.firstname, lastname: student.lastname },
    course,
  };
}

/** "16 déc. 2026"; empty for a missing date. */
export function punishmentDate(value: string | null | undefined): string {
  const date = parseDate(value);
  return date ? format(date, 'd MMM yyyy', { locale: fr }) : '';
}
