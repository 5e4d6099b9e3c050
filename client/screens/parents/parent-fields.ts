// The parent block of a form (NPI, names, phone, e-mail, smartphone), shared by the new-parent
// dialog and the new-registration dialog: its values as typed, its rules with their messages,
// and the body fields it sends.
import { z } from 'zod';
import type { ParentFieldsBody } from '@/services/parents.service';

export interface ParentFieldValues {
  npiNumber: string;
  parentLastname: string;
  parentFirstname: string;
  parentPhone: string;
  parentEmail: string;
  /** '' until answered. */
  parentHasSmartphone: '' | 'yes' | 'no';
}

export type ParentFieldName = keyof ParentFieldValues;
export type ParentFieldErrors = Partial<Record<ParentFieldName, string>>;

export const EMPTY_PARENT_FIELDS: ParentFieldValues = {
  npiNumber: '',
  parentLastname: '',
  parentFirstname: '',
  parentPhone: '',
  parentEmail: '',
  parentHasSmartphone: '',
};

export const PARENT_FIELD_MESSAGES = {
  npiNumber: 'Le NPI doit contenir exactement 10 chiffres',
  parentLastname: 'Le nom du parent est requis',
  parentFirstname: 'Le prénom du parent est requis',
  parentPhone: 'Le téléphone du parent est requis',
  parentEmail: 'Email invalide',
  parentHasSmartphone: 'Veuillez indiquer si le parent possède un smartphone',
} as const satisfies Record<ParentFieldName, string>;

/** Lengths and formats are checked on the trimmed text. */
const trimmed = () => z.string().trim();

const parentFieldsSchema = z.object({
  npiNumber: trimmed().regex(/^\d{10}$/, PARENT_FIELD_MESSAGES.npiNumber),
  parentLastname: trimmed().min(2, PARENT_FIELD_MESSAGES.parentLastname),
  parentFirstname: trimmed().min(2, PARENT_FIELD_MESSAGES.parentFirstname),
  parentPhone: trimmed().min(6, PARENT_FIELD_MESSAGES.parentPhone),
  parentEmail: trimmed().refine(
    (email) => email === '' || z.email().safeParse(email).success,
    PARENT_FIELD_MESSAGES.parentEmail,
  ),
  parentHasSmartphone: z.enum(['yes', 'no'], { message: PARENT_FIELD_MESSAGES.parentHasSmartphone }),
});

/** The message of each field that breaks its rule; empty when the block is valid. */
export function validateParentFields(values: ParentFieldValues): ParentFieldErrors {
  const result = parentFieldsSchema.safeParse(values);
  const errors: ParentFieldErrors = {};
  if (result.success) return errors;
  for (const issue of result.error.issues) {
    const field = issue.path[0] as ParentFieldName;
    errors[field] ??= issue.message;
  }
  return errors;
}

/** The block's fields as sent: trimmed, the e-mail omitted when empty, the smartphone as a boolean. */
export function parentFieldsBody(values: ParentFieldValues): ParentFieldsBody {
  const email = values.parentEmail.trim();
  return {
    npiNumber: values.npiNumber.trim(),
    parentFirstname: values.parentFirstname.trim(),
    parentLastname: values.parentLastname.trim(),
    parentPhone: values.parentPhone.trim(),
    ...(email === '' ? {} : { parentEmail: email }),
    parentHasSmartphone: values.parentHasSmartphone === 'yes',
  };
}
