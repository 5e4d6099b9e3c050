// The parents of a school's pupils: the list, the smartphone flag, linking a child, the pupil
// search of the new-parent form and the creation of a parent for an existing pupil.
import { api } from '@/core/api';

/** A child as listed under its parent. */
export interface ParentChild {
  id: string;
  lastname: string;
  firstname: string;
}

/** A parent row of the list (a type, so that it fits the cached-row helpers). */
export type Parent = {
  id: string;
  lastname: string;
  firstname: string;
  email: string | null;
  phone: string | null;
  npi: string | null;
  /** null: not known. */
  hasSmartphone: boolean | null;
  /** The kind of parent, as the service names it. */
  type: string | null;
  students: ParentChild[];
  createdAt: string | null;
};

export interface ParentPage {
  items: Parent[];
  view?: { totalItems: number; totalPages: number; currentPage?: number };
}

/** A pupil found by its matricule or Educmaster number, with the parents already linked. */
export interface FoundStudent {
  lastname: string;
  firstname: string;
  idNumber?: string | null;
  educmasterNumber?: string | null;
  parents?: { lastname: string; firstname: string }[] | null;
}

export interface StudentSearchResult {
  found: boolean;
  student?: FoundStudent | null;
}

/** The parent block as sent: trimmed texts, the e-mail only when given. */
export interface ParentFieldsBody {
  npiNumber: string;
  parentFirstname: string;
  parentLastname: string;
  parentPhone: string;
  parentEmail?: string;
  parentHasSmartphone: boolean;
}

export interface NewParentBody extends ParentFieldsBody {
  /** The pupil's matricule or Educmaster number, as searched and found. */
  studentNumber: string;
}

/** The answer to a child linked: the parent's new list of children (absent when queued offline). */
export interface LinkChildAnswer {
  students?: ParentChild[];
  message?: string;
}

export const PARENTS_PAGE_SIZE = 20;

const school = (schoolId: string) => `/api/schools/${encodeURIComponent(schoolId)}`;

// ---- query keys ------------------------------------------------------------

/** Every list of a school's parents; without a school, every school's. */
export const parentsKey = (schoolId?: string) => (schoolId === undefined ? (['parents'] as const) : (['parents', schoolId] as const));
export const parentsPageKey = (schoolId: string, search: string, page: number) => ['parents', schoolId, search, page] as const;

// ---- calls -----------------------------------------------------------------

/** One page of the school's parents; `search` is sent only when not blank. */
export function listParents(schoolId: string, { search, page }: { search: string; page: number }): Promise<ParentPage> {
  const query = new URLSearchParams({ page: String(page), limit: String(PARENTS_PAGE_SIZE) });
  if (search.trim() !== '') query.set('search', search.trim());
  return api.get<ParentPage>(`${school(schoolId)}/parents?${query}`);
}

/** true, false, or null for "not known". */
export function setParentSmartphone(parentId: string, hasSmartphone: boolean | null): Promise<unknown> {
  return api.patch(`/api/parents/${encodeURIComponent(parentId)}`, { hasSmartphone });
}

export function linkChild(schoolId: string, parentId: string, studentNumber: string): Promise<LinkChildAnswer> {
  return api.post<LinkChildAnswer>(`${school(schoolId)}/parents/${encodeURIComponent(parentId)}/students`, {
    studentNumber: studentNumber.trim(),
  });
}

export function searchStudent(schoolId: string, number: string): Promise<StudentSearchResult> {
  return api.get<StudentSearchResult>(`${school(schoolId)}/students/search?q=${encodeURIComponent(number.trim())}`);
}

export function createParent(schoolId: string, body: NewParentBody): Promise<{ message?: string }> {
  return api.post<{ message?: string }>(`${school(schoolId)}/parents`, body);
}
