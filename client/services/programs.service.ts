// Programmes of the subjects of a class: chapters and sub-items with their expected durations,
// and the progress and pacing the service derives from the class sessions.
// Management edits are never queued offline: each answer replaces the programme on screen,
// so offline they fail with the connection error instead.
import { api, type RequestOptions } from '@/core/api';

export type PacingStatus = 'behind' | 'ahead' | 'on_track' | string;

export interface SubjectProgramSummary {
  course: { id: string; name: string; code?: string | null };
  program: {
    id: string;
    itemCount: number;
    progressPercent: number;
    doneLeafCount: number;
    leafCount: number;
    totalExpectedDuration: number | null;
    totalRealHours: number;
    sessionCount: number;
    pacingStatus: PacingStatus | null;
  } | null;
}

export interface ClassroomSubjectPrograms {
  classroom: { id: string; fullName: string };
  subjects: SubjectProgramSummary[];
}

export interface ProgramPacing {
  realHours: number;
  plannedHours: number;
  sessionCount: number;
  contentDonePercent: number;
  budgetConsumedPercent: number;
  status: PacingStatus | null;
}

export interface ProgramItem {
  id: string;
  title: string;
  isLeaf: boolean;
  status?: 'done' | 'in_progress' | 'pending' | string | null;
  statusLabel?: string | null;
  doneLeafCount?: number;
  leafCount?: number;
  expectedDuration?: number | null;
  realHours?: number;
  sessionCount?: number;
  pacing?: { status: PacingStatus | null } | null;
  children: ProgramItem[];
}

export interface SubjectProgram {
  id: string;
  description: string | null;
  progressPercent: number;
  doneLeafCount: number;
  leafCount: number;
  pacing: ProgramPacing | null;
  items: ProgramItem[];
}

export const programKeys = {
  subjectPrograms: (schoolId: string, classroomId: string) => ['classroom-subject-programs', schoolId, classroomId] as const,
  allSubjectPrograms: () => ['classroom-subject-programs'] as const,
};

const NOT_QUEUED: RequestOptions = { skipOfflineQueue: true };
const school = (schoolId: string) => `/api/schools/${encodeURIComponent(schoolId)}`;
const program = (programId: string) => `/api/subject-programs/${encodeURIComponent(programId)}`;
const item = (itemId: string) => `/api/program-items/${encodeURIComponent(itemId)}`;

export function listSubjectPrograms(schoolId: string, classroomId: string): Promise<ClassroomSubjectPrograms> {
  return api.get(`${school(schoolId)}/classrooms/${encodeURIComponent(classroomId)}/subject-programs`);
}

/** Opens the subject's programme, creating it when the subject has none yet. */
export function openSubjectProgram(schoolId: string, classroomId: string, courseId: string): Promise<SubjectProgram> {
  const path = `${school(schoolId)}/classrooms/${encodeURIComponent(classroomId)}/courses/${encodeURIComponent(courseId)}/program`;
  return api.post(path, { description: null }, NOT_QUEUED);
}

export function getSubjectProgram(programId: string): Promise<SubjectProgram> {
  return api.get(program(programId));
}

export function updateProgramDescription(programId: string, description: string | null): Promise<SubjectProgram> {
  return api.patch(program(programId), { description }, NOT_QUEUED);
}

export function deleteSubjectProgram(programId: string): Promise<unknown> {
  return api.delete(program(programId), NOT_QUEUED);
}

export function addProgramItem(programId: string, title: string, parentId: string | null): Promise<SubjectProgram> {
  return api.post(`${program(programId)}/items`, { title, parentId }, NOT_QUEUED);
}

export type ProgramItemChange = { title: string } | { expectedDuration: number | null };

export function updateProgramItem(itemId: string, change: ProgramItemChange): Promise<SubjectProgram> {
  return api.patch(item(itemId), change, NOT_QUEUED);
}

export function deleteProgramItem(itemId: string): Promise<SubjectProgram> {
  return api.delete(item(itemId), NOT_QUEUED);
}
