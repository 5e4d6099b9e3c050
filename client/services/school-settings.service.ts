// A school's settings for enrolment and money: registration settings and required documents
// of a year, the fees of every class for a year, the online payment providers and the bank
// accounts of the school.
import { api } from '@/core/api';

export type { AcademicYear } from '@/core/navigation/academic-years';

// ---- types -----------------------------------------------------------------

export type RegistrationSettingsFields = {
  onlineRegistrationEnabled: boolean;
  preRegistrationRequired: boolean;
  accountingEnabled: boolean;
  /** Opening and closing of the online registration, ISO date-time to the minute, or null. */
  registrationStartAt: string | null;
  registrationEndAt: string | null;
};

export type RegistrationSettings = RegistrationSettingsFields & {
  id: string;
};

export interface RegistrationSettingsAnswer {
  exists: boolean;
  settings: RegistrationSettings | null;
}

export type RequiredDocument = {
  id: string;
  name: string;
  description: string | null;
  isRequired: boolean;
};

export interface RequiredDocumentInput {
  name: string;
  description: string | null;
  isRequired: boolean;
}

export interface FeeInstallment {
  number: number;
  /** Whole FCFA. */
  amount: number;
  label: string;
  dueDate: string | null;
}

export type FirstInstallmentScope = 'all' | 'new_only';

export interface ClassroomFee {
  classroomId: string;
  classroomFullName: string;
  level: string;
  registrationFee: number;
  tuitionFee: number;
  installments: FeeInstallment[] | null;
  firstInstallmentMandatory: boolean;
  firstInstallmentFor: FirstInstallmentScope;
}

/** One class of the save: every class of the school is sent together. */
export interface ClassroomFeeInput {
  classroomId: string;
  tuitionFee: number;
  registrationFee: number;
  installments: FeeInstallment[] | null;
  firstInstallmentMandatory: boolean;
  firstInstallmentFor: FirstInstallmentScope;
}

export interface ProviderConfigField {
  label: string;
  required: boolean;
  /** `password` for masked fields. */
  type?: string;
  placeholder?: string;
}

export interface PaymentProvider {
  provider: string;
  label: string;
  description: string;
  enabled: boolean;
  sandbox: boolean;
  config: Record<string, string>;
  configFields: Record<string, ProviderConfigField>;
  /** The service holds the provider's required configuration. */
  hasRequiredConfig: boolean;
  /** Switched off by the service: not shown. */
  disabledGlobally: boolean;
}

export interface PaymentProviderInput {
  provider: string;
  enabled: boolean;
  config: Record<string, string>;
  sandbox: boolean;
}

export type BankAccount = {
  id: string;
  bankName: string;
  accountName: string;
  accountNumber: string;
  iban?: string | null;
  bic?: string | null;
};

export interface BankAccountInput {
  bankName: string;
  accountName: string;
  accountNumber: string;
  iban?: string;
  bic?: string;
}

// ---- query keys ------------------------------------------------------------

export const registrationSettingsKey = (schoolId: string, yearId: string) => ['registration-settings', schoolId, yearId] as const;
export const requiredDocumentsKey = (schoolId: string, yearId: string) => ['required-documents', schoolId, yearId] as const;
export const classroomFeesKey = (schoolId: string, yearId: string) => ['classroom-fees', schoolId, yearId] as const;
export const paymentProvidersKey = (schoolId: string) => ['school-payment-providers', schoolId] as const;
export const bankAccountsKey = (schoolId: string) => ['bank-accounts', schoolId] as const;

// ---- calls -----------------------------------------------------------------

const school = (schoolId: string) => `/api/schools/${encodeURIComponent(schoolId)}`;
const yearQuery = (yearId: string) => `yearId=${encodeURIComponent(yearId)}`;

export function getRegistrationSettings(schoolId: string, yearId: string): Promise<RegistrationSettingsAnswer> {
  return api.get<RegistrationSettingsAnswer>(`${school(schoolId)}/registration-settings?${yearQuery(yearId)}`);
}

/** Creates the year's settings; offline, `pending` (its temporary id) stands for them until replayed. */
export function createRegistrationSettings(
  schoolId: string,
  yearId: string,
  fields: RegistrationSettingsFields,
  pending?: RegistrationSettings,
): Promise<unknown> {
  return api.post(
    `${school(schoolId)}/registration-settings`,
    { yearId, ...fields },
    pending ? { clientEntityId: pending.id, offlineResult: pending } : undefined,
  );
}

export function updateRegistrationSettings(id: string, fields: RegistrationSettingsFields): Promise<unknown> {
  return api.patch(`/api/registration-settings/${encodeURIComponent(id)}`, fields);
}

export function listRequiredDocuments(schoolId: string, yearId: string): Promise<{ items: RequiredDocument[] }> {
  return api.get<{ items: RequiredDocument[] }>(`${school(schoolId)}/required-documents?${yearQuery(yearId)}`);
}

/** Adds a document; offline, `pending` (its temporary id and row) stands for it until replayed. */
export function createRequiredDocument(
  schoolId: string,
  yearId: string,
  body: RequiredDocumentInput,
  pending?: RequiredDocument,
): Promise<unknown> {
  return api.post(
    `${school(schoolId)}/required-documents`,
    { yearId, ...body },
    pending ? { clientEntityId: pending.id, offlineResult: pending } : undefined,
  );
}

export function updateRequiredDocument(id: string, body: RequiredDocumentInput): Promise<unknown> {
  return api.patch(`/api/required-documents/${encodeURIComponent(id)}`, body);
}

export function deleteRequiredDocument(id: string): Promise<unknown> {
  return api.delete(`/api/required-documents/${encodeURIComponent(id)}`);
}

export function listClassroomFees(schoolId: string, yearId: string): Promise<{ items: ClassroomFee[] }> {
  return api.get<{ items: ClassroomFee[] }>(`${school(schoolId)}/classroom-fees?${yearQuery(yearId)}`);
}

/** Saves the fees of every class of the school for the year, in one request. */
export function saveClassroomFees(schoolId: string, yearId: string, fees: ClassroomFeeInput[]): Promise<unknown> {
  return api.post(`${school(schoolId)}/classroom-fees`, { yearId, fees });
}

/** Sends the due-date reminders of the school's year now; the service answers `message`. */
export function sendPaymentReminders(schoolId: string, yearId: string): Promise<{ message?: string }> {
  return api.post<{ message?: string }>(`${school(schoolId)}/payment-reminders/send`, { yearId });
}

export function listPaymentProviders(schoolId: string): Promise<{ providers: PaymentProvider[] }> {
  return api.get<{ providers: PaymentProvider[] }>(`${school(schoolId)}/payment-providers`);
}

export function savePaymentProvider(schoolId: string, body: PaymentProviderInput): Promise<unknown> {
  return api.post(`${school(schoolId)}/payment-providers`, body);
}

export function listBankAccounts(schoolId: string): Promise<{ items: BankAccount[] }> {
  return api.get<{ items: BankAccount[] }>(`${school(schoolId)}/bank-accounts`);
}

/** Adds an account (IBAN and BIC omitted when empty); offline, `pending` stands for it until replayed. */
export function createBankAccount(schoolId: string, body: BankAccountInput, pending?: BankAccount): Promise<unknown> {
  return api.post(
    `${school(schoolId)}/bank-accounts`,
    body,
    pending ? { clientEntityId: pending.id, offlineResult: pending } : undefined,
  );
}

export function deleteBankAccount(id: string): Promise<unknown> {
  return api.delete(`/api/bank-accounts/${encodeURIComponent(id)}`);
}
