// Rules of the assignments screen: the slot table's texts, the deletion warning, and the
// "Nouvelle affectation" form (group and shared-course fields, rate pre-fill, request body).
import { WEEK_DAYS as WEEK_DAY_LABELS } from '@/components/timetable-layout';
import { formatAmount } from '@/core/money';
import type { HourlyRate } from '@/services/staff-settings.service';
import type { AssignmentSlot, NewAssignment, Teacher } from '@/services/teachers.service';

// The day choices of the form, Monday (1) to Sunday (7).
export const WEEK_DAYS = WEEK_DAY_LABELS.map((d) => ({ value: String(d.day), label: d.label }));

// ---- the slot table --------------------------------------------------------

/** "Commun avec 6e B, 6e C" under a shared course's class; null otherwise. */
export function sharedWithLine(slot: AssignmentSlot): string | null {
  const names = slot.joint?.with.map((other) => other.fullName) ?? [];
  return names.length > 0 ? `Commun avec ${names.join(', ')}` : null;
}

export function timeRange(slot: AssignmentSlot): string {
  return slot.startTime && slot.endTime ? `${slot.startTime} - ${slot.endTime}` : '-';
}

/** "3 000 FCFA/h"; "-" when there is no rate or it is zero. */
export function hourlyRateText(rate: string | null | undefined): string {
  const value = rate === null || rate === undefined || rate.trim() === '' ? Number.NaN : Number(rate);
  return Number.isFinite(value) && value !== 0 ? `${formatAmount(value)} FCFA/h` : '-';
}

/** The warning of the deletion: a shared course's host takes its guests along, a guest leaves alone. */
export function deleteConfirmText(slot: AssignmentSlot): string {
  if (slot.joint && !slot.joint.isGuest) {
    const classes = slot.joint.with.map((other) => other.fullName).join(', ');
    return `Ce créneau est le créneau principal d'un cours commun avec ${classes}. Le supprimer retirera aussi le cours de l'emploi du temps de ces classes. Cette action est irreversible.`;
  }
  if (slot.joint?.isGuest) {
    return `Ce créneau fait partie d'un cours commun : seule la classe ${slot.classroom?.fullName ?? ''} sera retirée du cours. Cette action est irreversible.`;
  }
  return 'Etes-vous sur de vouloir supprimer cette affectation ? Cette action est irreversible.';
}

// ---- the new assignment form -----------------------------------------------

export interface AssignmentForm {
  classroomId: string;
  /** Empty: the whole class. */
  groupId: string;
  jointClassroomIds: string[];
  courseId: string;
  /** "1" (Monday) to "7". */
  day: string;
  startTime: string;
  endTime: string;
  /** Digits only. */
  hourlyRate: string;
  /** The user typed a rate since the last class choice: the pre-fill stops. */
  rateTyped: boolean;
}

export const EMPTY_ASSIGNMENT: AssignmentForm = {
  classroomId: '',
  groupId: '',
  jointClassroomIds: [],
  courseId: '',
  day: '',
  startTime: '',
  endTime: '',
  hourlyRate: '',
  rateTyped: false,
};

/** A class choice: the whole class, not shared with itself, and the pre-fill on again. */
export function chooseClass(form: AssignmentForm, classroomId: string): AssignmentForm {
  return {
    ...form,
    classroomId,
    groupId: '',
    jointClassroomIds: form.jointClassroomIds.filter((id) => id !== classroomId),
    rateTyped: false,
  };
}

export function typeRate(form: AssignmentForm, text: string): AssignmentForm {
  return { ...form, hourlyRate: text.replace(/\D/g, ''), rateTyped: true };
}

/** Ticks or unticks another class for a shared course, in the order ticked. */
export function toggleJointClass(form: AssignmentForm, classroomId: string): AssignmentForm {
  const ids = form.jointClassroomIds;
  return {
    ...form,
    jointClassroomIds: ids.includes(classroomId) ? ids.filter((id) => id !== classroomId) : [...ids, classroomId],
  };
}

/** The group field: only for a class with groups that shares the course with no other class. */
export function showsGroupField(form: AssignmentForm, groupCount: number): boolean {
  return form.classroomId !== '' && groupCount > 0 && form.jointClassroomIds.length === 0;
}

/** The shared-course list: only for a whole class, in a school with other classes. */
export function showsJointField(form: AssignmentForm, classroomCount: number): boolean {
  return form.classroomId !== '' && form.groupId === '' && classroomCount > 1;
}

/**
 * The pre-filled rate for a class level: the default rate of that level, or empty when none
 * matches; the current text stays when the class has no level or there are no default rates.
 * Only applies while the user has not typed a rate.
 */
export function prefilledRate(
  form: AssignmentForm,
  level: string | null | undefined,
  rates: readonly HourlyRate[] | null | undefined,
): string {
  if (form.rateTyped || !level || !rates || rates.length === 0) return form.hourlyRate;
  const match = rates.find((entry) => entry.level === level);
  return match ? String(match.rate) : '';
}

export function canCreateAssignment(form: AssignmentForm): boolean {
  return [form.classroomId, form.courseId, form.day, form.startTime, form.endTime].every((value) => value !== '');
}

export function isHourly(teacher: Pick<Teacher, 'contractType'>): boolean {
  return teacher.contractType === 'vacataire';
}

export function assignmentBody(teacher: Pick<Teacher, 'id' | 'contractType'>, form: AssignmentForm): NewAssignment {
  const body: NewAssignment = {
    membershipId: teacher.id,
    classroomId: form.classroomId,
    courseId: form.courseId,
    dayOfWeek: Number.parseInt(form.day, 10),
    startTime: form.startTime,
    endTime: form.endTime,
  };
  if (form.groupId !== '') body.groupId = form.groupId;
  if (form.groupId === '' && form.jointClassroomIds.length > 0) body.jointClassroomIds = [...form.jointClassroomIds];
  if (isHourly(teacher) && form.hourlyRate !== '') body.hourlyRate = Number(form.hourlyRate);
  return body;
}
