// Rules of the teachers screen: the identity and tax form, the courses, the two ways of
// adding a teacher and the optional contract. No React here.
import type { ManagementContext } from '@/core/navigation/management-context';
import { isQueuedOffline } from '@/core/query-cache';
import type {
  ContractFields,
  ContractType,
  FoundUser,
  RegisterTeacherBody,
  Teacher,
  TeacherList,
  TeacherUpdate,
} from '@/services/teachers.service';

export const PHONE_PREFIX = '229';
/** A local number: "01" then 8 digits. */
export const LOCAL_PHONE = /^01\d{8}$/;
export const NPI_PATTERN = /^\d{10}$/;
/** Something, an at sign, something, a dot, something; no blanks and no other at sign. */
export const EMAIL_PATTERN = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;

export const CONTRACT_TYPES: readonly { value: ContractType; label: string; rule?: string }[] = [
  { value: 'permanent', label: 'Permanent' },
  {
    value: 'vacataire',
    label: 'Vacataire',
    rule: 'Le tarif horaire des vacataires se définit au niveau des affectations de classes.',
  },
  { value: 'ape', label: 'APE', rule: "Les APE (Agents Permanents de l'État) ne sont pas payés par l'établissement." },
];

export const EDUCATION_LEVELS = [
  { value: 'bac', label: 'BAC' },
  { value: 'bac+2', label: 'BAC+2' },
  { value: 'licence', label: 'Licence (BAC+3)' },
  { value: 'master', label: 'Master (BAC+5)' },
  { value: 'doctorat', label: 'Doctorat' },
];

export const GENDERS = [
  { value: 'male', label: 'Masculin' },
  { value: 'female', label: 'Féminin' },
];

// ---- the teacher list ------------------------------------------------------

/** "Année 2025-2026 - 12 enseignant(s)"; without a year, the count alone. */
export function teacherListLine(list: TeacherList | undefined): string {
  const label = list?.year?.label;
  const count = `${list?.total ?? 0} enseignant(s)`;
  return label ? `Année ${label} - ${count}` : count;
}

// ---- tax identifier --------------------------------------------------------

export type IfuChoice = 'none' | 'commercial' | 'non-commercial';

export const IFU_CHOICES: readonly { value: IfuChoice; label: string }[] = [
  { value: 'none', label: 'Non renseigné' },
  { value: 'commercial', label: 'IFU commercial (professionnel)' },
  { value: 'non-commercial', label: 'IFU non commercial (particulier)' },
];

export function ifuChoice(value: boolean | null | undefined): IfuChoice {
  return value === true ? 'commercial' : value === false ? 'non-commercial' : 'none';
}

export function ifuIsCommercial(choice: IfuChoice): boolean | null {
  return choice === 'commercial' ? true : choice === 'non-commercial' ? false : null;
}

/** The user's role codes in the school, from the context's school list. */
export function rolesInSchool(context: ManagementContext | undefined, schoolId: string | null): string[] {
  if (!context || !schoolId) return [];
  const listed = context.availableSchools?.find((school) => school.id === schoolId)?.roles;
  if (listed) return listed;
  // The context's own roles are those of the school it is about.
  const own = context.roles;
  return context.school?.id === schoolId && Array.isArray(own) ? own.filter((role) => typeof role === 'string') : [];
}

/** Only a founder or a director of the school (or an administrator) may change the IFU. */
export function canManageIfu(roles: readonly string[]): boolean {
  return roles.some((role) => role === 'ROLE_FOUNDER' || role === 'ROLE_DIRECTOR' || role === 'ROLE_ADMIN');
}

// ---- editing a teacher -----------------------------------------------------

export interface EditForm {
  firstname: string;
  lastname: string;
  email: string;
  /** The 10 local digits, without the country prefix. */
  phone: string;
  ifu: string;
  ifuType: IfuChoice;
}

/** The stored phone without its leading "229". */
export function localPhone(stored: string | null | undefined): string {
  const phone = stored ?? '';
  return phone.startsWith(PHONE_PREFIX) ? phone.slice(PHONE_PREFIX.length) : phone;
}

export function editFormOf(teacher: Teacher): EditForm {
  return {
    firstname: teacher.firstname ?? '',
    lastname: teacher.lastname ?? '',
    email: teacher.email ?? '',
    phone: localPhone(teacher.phone),
    ifu: teacher.ifu ?? '',
    ifuType: ifuChoice(teacher.ifuIsCommercial),
  };
}

/** A trimmed IFU; empty means none. */
function ifuValue(text: string | null | undefined): string | null {
  const trimmed = (text ?? '').trim();
  return trimmed === '' ? null : trimmed;
}

/** True when one value sent would differ from the record; the tax fields count only when editable. */
export function editChanged(form: EditForm, teacher: Teacher, taxEditable: boolean): boolean {
  if (form.firstname !== teacher.firstname) return true;
  if (form.lastname !== teacher.lastname) return true;
  if (form.email !== teacher.email) return true;
  if (PHONE_PREFIX + form.phone !== teacher.phone) return true;
  if (!taxEditable) return false;
  if (ifuValue(form.ifu) !== ifuValue(teacher.ifu)) return true;
  return ifuIsCommercial(form.ifuType) !== (teacher.ifuIsCommercial ?? null);
}

export function canSaveEdit(form: EditForm, teacher: Teacher, taxEditable: boolean): boolean {
  const filled = [form.firstname, form.lastname, form.email].every((text) => text.trim() !== '');
  return filled && LOCAL_PHONE.test(form.phone) && editChanged(form, teacher, taxEditable);
}

export function editBody(form: EditForm, taxEditable: boolean): TeacherUpdate {
  const body: TeacherUpdate = {
    firstname: form.firstname,
    lastname: form.lastname,
    email: form.email,
    phone: PHONE_PREFIX + form.phone,
  };
  if (taxEditable) {
    body.ifu = ifuValue(form.ifu);
    body.ifuIsCommercial = ifuIsCommercial(form.ifuType);
  }
  return body;
}

/** The row as it will read once the change is made (offline, shown as pending). */
export function editedRow(body: TeacherUpdate): Partial<Teacher> {
  return { ...body, fullname: `${body.firstname} ${body.lastname}`.trim() };
}

// ---- courses ---------------------------------------------------------------

export function coursesChanged(ticked: readonly string[], teacher: Teacher): boolean {
  const own = new Set(teacher.courses.map((course) => course.id));
  return ticked.length !== own.size || ticked.some((id) => !own.has(id));
}

// ---- adding a teacher ------------------------------------------------------

/** The search accepts a 10-digit NPI or an e-mail address. */
export function isSearchIdentifier(text: string): boolean {
  const trimmed = text.trim();
  return NPI_PATTERN.test(trimmed) || EMAIL_PATTERN.test(trimmed);
}

export const PHONE_HINT = 'Format : 01 suivi de 8 chiffres';
export const PHONE_ERROR_HINT = 'Le numéro doit commencer par 01 suivi de 8 chiffres';

/** A typed phone that is not yet a local number is marked, with the hint that says why. */
export function phoneHint(phone: string): { invalid: boolean; hint: string } {
  const invalid = phone !== '' && !LOCAL_PHONE.test(phone);
  return { invalid, hint: invalid ? PHONE_ERROR_HINT : PHONE_HINT };
}

export interface NewTeacherForm {
  firstname: string;
  lastname: string;
  email: string;
  phone: string;
  npi: string;
  birthDate: string;
  gender: '' | 'male' | 'female';
  address: string;
  educationLevel: string;
  diploma: string;
  subjects: string;
  yearsOfExperience: string;
}

export const EMPTY_NEW_TEACHER: NewTeacherForm = {
  firstname: '',
  lastname: '',
  email: '',
  phone: '',
  npi: '',
  birthDate: '',
  gender: '',
  address: '',
  educationLevel: '',
  diploma: '',
  subjects: '',
  yearsOfExperience: '',
};

export function canLeaveStep1(form: NewTeacherForm): boolean {
  return (
    form.firstname.trim().length >= 2 &&
    form.lastname.trim().length >= 2 &&
    EMAIL_PATTERN.test(form.email) &&
    LOCAL_PHONE.test(form.phone) &&
    NPI_PATTERN.test(form.npi)
  );
}

function yearsValue(text: string): number {
  return Number.parseInt(text, 10);
}

export function canSaveStep2(form: NewTeacherForm): boolean {
  const years = yearsValue(form.yearsOfExperience);
  return (
    form.educationLevel !== '' &&
    form.diploma.trim() !== '' &&
    form.subjects.trim() !== '' &&
    form.yearsOfExperience !== '' &&
    Number.isInteger(years) &&
    years >= 0
  );
}

export interface ContractForm {
  type: ContractType | '';
  /** Digits only. */
  salary: string;
  months: number[];
  startDate: string;
}

export function emptyContract(today: string): ContractForm {
  return { type: '', salary: '', months: [], startDate: today };
}

/** Nothing without a type; else the type and start date, with a permanent's salary and months when given. */
export function contractFields(contract: ContractForm): ContractFields {
  if (contract.type === '') return {};
  const fields: ContractFields = { contractType: contract.type, startDate: contract.startDate };
  if (contract.type === 'permanent') {
    const salary = contract.salary.trim();
    if (salary !== '' && Number.isFinite(Number(salary))) fields.salary = Number(salary);
    if (contract.months.length > 0) fields.paidMonths = [...contract.months];
  }
  return fields;
}

/** An existing user added as found, with the defaults for a missing teacher profile. */
export function existingTeacherBody(user: FoundUser, contract: ContractForm): RegisterTeacherBody {
  const profile = user.teacherProfile ?? {};
  return {
    firstname: user.firstname,
    lastname: user.lastname,
    email: user.email,
    phone: user.phone ? localPhone(user.phone) : '',
    npi: user.npi ?? '',
    educationLevel: profile.educationLevel || 'bac',
    diploma: profile.diploma || '-',
    subjects: profile.subjects || '-',
    yearsOfExperience: profile.yearsOfExperience ?? 0,
    ...contractFields(contract),
  };
}

/** A new teacher as typed; the optional fields only when filled. */
export function newTeacherBody(form: NewTeacherForm, contract: ContractForm): RegisterTeacherBody {
  const body: RegisterTeacherBody = {
    firstname: form.firstname,
    lastname: form.lastname,
    email: form.email,
    phone: form.phone,
    npi: form.npi,
    educationLevel: form.educationLevel,
    diploma: form.diploma,
    subjects: form.subjects,
    yearsOfExperience: yearsValue(form.yearsOfExperience),
  };
  if (form.birthDate !== '') body.birthDate = form.birthDate;
  if (form.gender !== '') body.gender = form.gender;
  if (form.address.trim() !== '') body.address = form.address;
  return { ...body, ...contractFields(contract) };
}

/** A new account is told a link was sent; a queued answer has no flag and reads as an existing user. */
export function addedTeacherText(answer: unknown): string {
  const isNewUser = !isQueuedOffline(answer) && !!answer && (answer as { isNewUser?: unknown }).isNewUser === true;
  return isNewUser
    ? 'Enseignant enregistré. Un lien pour définir son mot de passe lui a été envoyé par email.'
    : "Enseignant ajouté à l'établissement.";
}
