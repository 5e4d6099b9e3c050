// School fees: a registration's ledger (summary, payments, the per-pupil schedule), the
// payment methods of a school, the school's and the cashier desk's payment lists, and the
// receipts.
import { api, type QueuedOfflineResult } from '@/core/api';
import { openFileInNewWindow, PDF_TYPE, type FileRequest } from '@/core/api/files';

export type PaymentStatus = 'pending' | 'completed' | 'failed' | 'refunded';
export type PaymentMethodCode = 'cash' | 'momo' | 'bank_transfer' | 'check';

export interface Payment {
  id: string;
  reference: string;
  amount: number;
  method?: string;
  methodLabel: string;
  status: PaymentStatus | string;
  statusLabel: string;
  paidAt: string | null;
  createdAt: string;
  payer: string | null;
  externalReference?: string | null;
  registrationId?: string;
  /** School-wide lists only. */
  student?: { fullname: string; idNumber?: string | null } | null;
  classroom?: { fullName: string } | null;
}

export interface RegistrationStudent {
  id: string;
  fullname: string;
  lastname: string;
  firstname: string;
  idNumber: string | null;
  educmasterNumber: string | null;
}

/** A registration as the ledger and the picker show it. */
export interface LedgerRegistration {
  id: string;
  student: RegistrationStudent;
  classroom: { id?: string; fullName: string; level?: string };
  fees?: number;
  totalPaid?: number;
  remaining: number;
  progress?: number | null;
  status?: string;
  hasCustomSchedule?: boolean;
}

export interface PaymentSummary {
  totalFee: number | null;
  totalPaid: number | null;
  remaining: number | null;
  progress: number | null;
  isFullyPaid: boolean;
  payments: Payment[];
}

export interface PaymentSummaryResponse {
  registration: LedgerRegistration | null;
  summary: PaymentSummary | null;
}

export interface NewPayment {
  amount: number;
  method: string;
  payer?: string;
  reference?: string;
}

export interface RecordedPayment {
  payment: Payment;
  summary: PaymentSummary;
}

export interface Installment {
  amount: number;
  label: string;
  dueDate: string | null;
}

export interface RegistrationSchedule {
  totalFee: number;
  totalPaid: number;
  classInstallments: Installment[];
  customInstallments: Installment[];
  hasCustomSchedule: boolean;
  reason: string | null;
  setBy: string | null;
  setAt: string | null;
}

export interface ScheduleInput {
  installments: Installment[] | null;
  reason?: string | null;
}

export interface PaymentMethod {
  method: string;
  label: string;
}

export interface ListView {
  totalItems: number;
  totalPages: number;
  currentPage?: number;
}

export interface PaymentPage {
  items: Payment[];
  view?: ListView;
}

export interface Tally {
  amount: number;
  count: number;
}

export interface CashierDesk extends Partial<PaymentPage> {
  hasAccess: boolean;
  message?: string | null;
  school?: { id: string; name: string } | null;
  availableSchools?: { id: string; name: string }[];
  stats?: { today?: Tally; month?: Tally; year?: Tally } | null;
  pendingCount?: number;
}

export interface RegistrationSearchPage {
  items: LedgerRegistration[];
  view?: ListView;
}

/** The filters of a payment list; empty values are not sent. */
export interface PaymentFilters {
  yearId: string | null;
  status: string;
  method: string;
  search: string;
  page: number;
}

export interface RegistrationSearch {
  yearId: string | null;
  level: string;
  classroomId: string;
  search: string;
  page: number;
}

export const PAYMENTS_PAGE_SIZE = 20;
export const PICKER_PAGE_SIZE = 10;

const id = encodeURIComponent;
const school = (schoolId: string) => `/api/schools/${id(schoolId)}`;

/** The query string of the set values; the page and its size always. */
function queryOf(values: Record<string, string | number | null | undefined>): string {
  const query = new URLSearchParams();
  for (const [name, value] of Object.entries(values)) {
    if (value === null || value === undefined || value === '') continue;
    query.set(name, String(value));
  }
  return query.toString();
}

// ---- query keys ------------------------------------------------------------

export const paymentSummaryKey = (registrationId: string) => ['payment-summary', registrationId] as const;
export const registrationScheduleKey = (registrationId: string) => ['registration-schedule', registrationId] as const;
export const paymentMethodsKey = (schoolId: string) => ['payment-methods', schoolId] as const;
export const schoolPaymentsKey = (schoolId: string, f: PaymentFilters) =>
  ['school-payments', schoolId, f.yearId, f.status, f.method, f.search, f.page] as const;
export const cashierPaymentsKey = (schoolId: string | null, f: PaymentFilters) =>
  ['cashier-payments', schoolId, f.yearId, f.status, f.method, f.search, f.page] as const;
export const registrationSearchKey = (schoolId: string, s: RegistrationSearch) =>
  ['payment-registration-search', schoolId, s.yearId, s.level, s.classroomId, s.search, s.page] as const;

/** Keys made stale by a recorded payment. */
export const paymentChangeKeys = (registrationId: string) => [
  paymentSummaryKey(registrationId),
  ['school-payments'],
  ['payments'],
  ['cashier-payments'],
];

/** Keys made stale by a saved or removed moratorium. */
export const scheduleChangeKeys = (registrationId: string) => [
  registrationScheduleKey(registrationId),
  paymentSummaryKey(registrationId),
  ['registrations'],
];

// ---- calls -----------------------------------------------------------------

export function getPaymentSummary(registrationId: string): Promise<PaymentSummaryResponse> {
  return api.get<PaymentSummaryResponse>(`/api/registrations/${id(registrationId)}/payment-summary`);
}

/** Records a payment; offline, the queue answers in the service's place. */
export function recordPayment(
  registrationId: string,
  body: NewPayment,
): Promise<RecordedPayment | QueuedOfflineResult<Partial<RecordedPayment>>> {
  return api.post(`/api/registrations/${id(registrationId)}/payments`, body, {
    offlineDescription: `Paiement de scolarité (${body.amount} FCFA)`,
  });
}

export function getRegistrationSchedule(registrationId: string): Promise<RegistrationSchedule> {
  return api.get<RegistrationSchedule>(`/api/registrations/${id(registrationId)}/schedule`);
}

/** Saves the pupil's own schedule, or removes it with `installments: null`. */
export function saveRegistrationSchedule(registrationId: string, body: ScheduleInput): Promise<{ message?: string }> {
  return api.put<{ message?: string }>(`/api/registrations/${id(registrationId)}/schedule`, body);
}

export function updateEducmasterNumber(studentId: string, educmasterNumber: string): Promise<unknown> {
  return api.put(`/api/students/${id(studentId)}/update-number`, { educmasterNumber });
}

export function listPaymentMethods(schoolId: string): Promise<{ methods: PaymentMethod[] }> {
  return api.get<{ methods: PaymentMethod[] }>(`${school(schoolId)}/payment-methods`);
}

export function listSchoolPayments(schoolId: string, f: PaymentFilters): Promise<PaymentPage> {
  const query = queryOf({
    yearId: f.yearId,
    status: f.status,
    method: f.method,
    search: f.search.trim(),
    page: f.page,
    limit: PAYMENTS_PAGE_SIZE,
  });
  return api.get<PaymentPage>(`${school(schoolId)}/payments?${query}`);
}

/** The cashier desk; without a school the service picks the cashier's first one. */
export function getCashierDesk(schoolId: string | null, f: PaymentFilters): Promise<CashierDesk> {
  const query = queryOf({
    schoolId,
    yearId: f.yearId,
    status: f.status,
    method: f.method,
    search: f.search.trim(),
    page: f.page,
    limit: PAYMENTS_PAGE_SIZE,
  });
  return api.get<CashierDesk>(`/api/cashier/payments?${query}`);
}

/** Active registrations for the payment picker, 10 a page. */
export function searchRegistrations(schoolId: string, s: RegistrationSearch): Promise<RegistrationSearchPage> {
  const query = queryOf({
    yearId: s.yearId,
    level: s.level,
    classroomId: s.classroomId,
    status: 'active',
    search: s.search.trim(),
    page: s.page,
    limit: PICKER_PAGE_SIZE,
  });
  return api.get<RegistrationSearchPage>(`${school(schoolId)}/registrations?${query}`);
}

/** The receipt of a completed payment, a PDF made by the service. */
export const receiptFile = (paymentId: string): FileRequest => ({
  path: `/api/payments/${id(paymentId)}/receipt`,
  accept: PDF_TYPE,
});

/**
 * Shows a payment's receipt in a new window (saved as a file where no window may open).
 * Call it straight from the click, before any await, so that the window may open.
 */
export function openReceipt(paymentId: string, reference: string): Promise<void> {
  return openFileInNewWindow(receiptFile(paymentId), `recu-${reference || paymentId}.pdf`);
}
