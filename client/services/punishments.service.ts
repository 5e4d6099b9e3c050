// Punishments a teacher gives to the pupils of a class: the record as the service answers
// it, its query key (shared with the teacher area's offline preparation) and the changes,
// each of which the offline queue takes while the service cannot be reached.
import { api } from '@/core/api';
import { listTeacherPunishments, type ListOf } from './teacher-area.service';
import { teacherAreaKeys } from './teacher-area-keys';

const id = encodeURIComponent;

export type PunishmentType = 'warning' | 'detention' | 'temporary_exclusion' | 'extra_work' | 'other';
export type PunishmentStatus = 'pending' | 'completed' | 'cancelled';

export interface Punishment {
  id: string;
  type: PunishmentType;
  typeLabel: string;
  status: PunishmentStatus;
  statusLabel: string;
  reason: string;
  description: string | null;
  /** "YYYY-MM-DD". */
  date: string;
  dueDate: string | null;
  pointsToDeduct: number | null;
  student: { id: string; firstname: string; lastname: string };
  course: { id: string; name: string } | null;
  [field: string]: unknown;
}

export interface NewPunishment {
  classroomId: string;
  courseId: string;
  studentId: string;
  membershipId: string;
  type: PunishmentType;
  reason: string;
  date: string;
  description?: string;
  dueDate?: string;
  pointsToDeduct?: number;
}

export interface PunishmentChange {
  type: PunishmentType;
  reason: string;
  description: string | null;
  date: string;
  dueDate: string | null;
  pointsToDeduct: number | null;
}

/** The cached list of a class's punishments given by one teacher. */
export const punishmentsKey = teacherAreaKeys.punishments;

/** Plain JSON both ways. */
const plainJson = { contentType: 'application/json', accept: '' } as const;

export function listPunishments(classroomId: string, membershipId: string): Promise<ListOf<Punishment>> {
  return listTeacherPunishments(classroomId, membershipId) as Promise<ListOf<Punishment>>;
}

/** Records a punishment; offline, `pending` (its temporary id and row) stands for it until replayed. */
export function createPunishment(body: NewPunishment, pending: Punishment): Promise<Punishment> {
  return api.post<Punishment>('/api/punishments', body, {
    ...plainJson,
    clientEntityId: pending.id,
    offlineResult: pending,
    offlineDescription: `Creation punition - ${body.reason}`,
  });
}

/** Changes a punishment's fields, or only its status. */
export function updatePunishment(
  punishmentId: string,
  body: PunishmentChange | { status: PunishmentStatus },
): Promise<Punishment> {
  return api.patch<Punishment>(`/api/punishments/${id(punishmentId)}`, body, {
    ...plainJson,
    offlineDescription: 'Modification punition',
  });
}

export function deletePunishment(punishmentId: string): Promise<unknown> {
  return api.delete(`/api/punishments/${id(punishmentId)}`, { ...plainJson, offlineDescription: 'Suppression punition' });
}
