// The rules of the registrations screen: the new registration form (its checks and the
// body it sends), the status badges, the progress column and the payment-state export.
import { z } from 'zod';
import type { BadgeTone } from '@/components/Badge';
import { fileSlug } from '@/core/api/files';
import { DEFAULT_ERROR_MESSAGE, isApiError } from '@/core/api';
import type { Classroom } from '@/services/classrooms.service';
import type { NewRegistration, RegistrationStatus, StatusCounts } from '@/services/registrations.service';
import {
  EMPTY_PARENT_FIELDS,
  PARENT_FIELD_MESSAGES,
  parentFieldsBody,
  validateParentFields,
  type ParentFieldValues,
} from '../parents/parent-fields';

export const EXPORT_ERROR = "Impossible de générer l'export.";
export const CREATE_ERROR = "Erreur lors de la création de l'inscription";

/** The service's message of a failure, else the screen's fallback (also when the service gave no text). */
export function errorText(error: unknown, fallback: string): string {
  return isApiError(error) && error.message && error.message !== DEFAULT_ERROR_MESSAGE ? error.message : fallback;
}

// ---- the new registration form -----------------------------------------------

/** The pupil's fields, then the parent block shared with the parents' own form. */
export interface RegistrationForm extends ParentFieldValues {
  classroomId: string;
  lastname: string;
  firstname: string;
  birthAt: string;
  birthIn: string;
  phone: string;
  educmasterNumber: string;
  withParent: boolean;
}

export const EMPTY_REGISTRATION_FORM: RegistrationForm = {
  classroomId: '',
  lastname: '',
  firstname: '',
  birthAt: '',
  birthIn: '',
  phone: '',
  educmasterNumber: '',
  withParent: false,
  ...EMPTY_PARENT_FIELDS,
};

export const REGISTRATION_MESSAGES = {
  classroomId: 'Veuillez sélectionner une classe',
  lastname: 'Le nom doit contenir au moins 2 caractères',
  firstname: 'Le prénom doit contenir au moins 2 caractères',
  birthAt: 'La date de naissance est requise',
  birthIn: 'Le lieu de naissance est requis',
  ...PARENT_FIELD_MESSAGES,
} as const;

type FieldName = keyof RegistrationForm;
export type RegistrationErrors = Partial<Record<FieldName, string>>;

const M = REGISTRATION_MESSAGES;
/** At least `min` characters once the surrounding spaces are dropped. */
const atLeast = (min: number, message: string) => z.string().refine((value) => value.trim().length >= min, message);

const pupilSchema = z.object({
  classroomId: z.string().min(1, M.classroomId),
  lastname: atLeast(2, M.lastname),
  firstname: atLeast(2, M.firstname),
  birthAt: z.string().min(1, M.birthAt),
  birthIn: atLeast(2, M.birthIn),
});

function firstMessages(schema: z.ZodType, values: unknown, into: RegistrationErrors): void {
  const result = schema.safeParse(values);
  if (result.success) return;
  for (const issue of result.error.issues) {
    const field = String(issue.path[0]) as FieldName;
    if (!(field in into)) into[field] = issue.message;
  }
}

/** The message of each field in error; the parent rules apply only with the parent block ticked. */
export function registrationErrors(form: RegistrationForm): RegistrationErrors {
  const errors: RegistrationErrors = {};
  firstMessages(pupilSchema, form, errors);
  return form.withParent ? { ...errors, ...validateParentFields(form) } : errors;
}

/** What the form sends: trimmed texts, optional ones left out when empty, no parent field unless ticked. */
export function registrationBody(form: RegistrationForm, yearId: string | null): NewRegistration {
  const body: NewRegistration = {
    ...(yearId ? { yearId } : {}),
    classroomId: form.classroomId,
    firstname: form.firstname.trim(),
    lastname: form.lastname.trim(),
    birthAt: form.birthAt.trim(),
    birthIn: form.birthIn.trim(),
  };
  if (form.phone.trim() !== '') body.phone = form.phone.trim();
  if (form.educmasterNumber.trim() !== '') body.educmasterNumber = form.educmasterNumber.trim();
  return form.withParent ? { ...body, ...parentFieldsBody(form) } : body;
}

// ---- the list ------------------------------------------------------------------

export type StatusTab = 'all' | RegistrationStatus;

export const STATUS_TABS: { value: StatusTab; label: string }[] = [
  { value: 'all', label: 'Toutes' },
  { value: 'active', label: 'Actives' },
  { value: 'cancelled', label: 'Annulees' },
  { value: 'transferred', label: 'Transferees' },
];

/** The `status` sent for a tab: none for "Toutes". */
export function statusFilter(tab: StatusTab): RegistrationStatus | null {
  return tab === 'all' ? null : tab;
}

const STATUS_BADGES: Record<RegistrationStatus, { label: string; tone: BadgeTone }> = {
  active: { label: 'Active', tone: 'success' },
  cancelled: { label: 'Annulee', tone: 'danger' },
  transferred: { label: 'Transferee', tone: 'info' },
};

/** The badge of a status; an unknown value is shown as it comes in a plain badge. */
export function statusBadge(status: string): { label: string; tone: BadgeTone } {
  return STATUS_BADGES[status as RegistrationStatus] ?? { label: status, tone: 'neutral' };
}

/** The four counters, 0 when the service sent none. */
export function statusCounters(counts: Partial<StatusCounts> | undefined): StatusCounts {
  return {
    total: counts?.total ?? 0,
    active: counts?.active ?? 0,
    cancelled: counts?.cancelled ?? 0,
    transferred: counts?.transferred ?? 0,
  };
}

/** The "Progression" column: the bar's fill (0 when unknown) and its text ("-" when unknown). */
export function progressDisplay(progress: number | null | undefined): { fill: number; text: string } {
  if (typeof progress !== 'number' || !Number.isFinite(progress)) return { fill: 0, text: '-' };
  return { fill: progress, text: `${Math.round(progress)}%` };
}

// ---- the payment-state export ------------------------------------------------------

export interface LevelOption {
  value: string;
  label: string;
}

/** Each distinct level once, labelled by its level label (or its code), in the order first met. */
export function levelOptions(classes: readonly Classroom[]): LevelOption[] {
  const seen = new Map<string, LevelOption>();
  for (const c of classes) {
    if (!seen.has(c.level)) seen.set(c.level, { value: c.level, label: c.levelLabel || c.level });
  }
  return [...seen.values()];
}

export function classesOfLevel(classes: readonly Classroom[], level: string): Classroom[] {
  return level === '' ? [] : classes.filter((c) => c.level === level);
}

/** "etat-paiement-6e-a.pdf". */
export function paymentReportFileName(classFullName: string | null | undefined): string {
  return `etat-paiement-${fileSlug(classFullName, 'classe')}.pdf`;
}
