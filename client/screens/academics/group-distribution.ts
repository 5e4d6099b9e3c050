// The pupils' distribution among the groups of a class, as the group manager edits it:
// the service's rows plus the choices made in the dialog and not saved yet.
import type { GroupAssignment, GroupStudentRow } from '@/services/classrooms.service';

/** Unsaved choices, by registration id: the chosen group id, or null for "no group". */
export type GroupChoices = ReadonlyMap<string, string | null>;

/**
 * A choice counts only while its group is still one of the class's groups: a choice
 * pointing to a group deleted meanwhile is ignored.
 */
function validChoice(choices: GroupChoices, registrationId: string, groupIds: ReadonlySet<string>): string | null | undefined {
  if (!choices.has(registrationId)) return undefined;
  const choice = choices.get(registrationId) ?? null;
  return choice === null || groupIds.has(choice) ? choice : undefined;
}

/**
 * The pupil's group once the choices are applied. A group the class no longer has
 * (deleted, perhaps while offline) means no group.
 */
export function effectiveGroupId(row: GroupStudentRow, choices: GroupChoices, groupIds: ReadonlySet<string>): string | null {
  const choice = validChoice(choices, row.registrationId, groupIds);
  const groupId = choice === undefined ? row.groupId : choice;
  return groupId !== null && groupIds.has(groupId) ? groupId : null;
}

export interface GroupCounts {
  /** Pupils of each group, every group of the class present (0 for an empty one). */
  byGroup: Map<string, number>;
  withoutGroup: number;
}

/** How many pupils each group has, and how many have none, once the choices are applied. */
export function countByGroup(rows: readonly GroupStudentRow[], choices: GroupChoices, groupIds: ReadonlySet<string>): GroupCounts {
  const byGroup = new Map<string, number>();
  for (const id of groupIds) byGroup.set(id, 0);
  let withoutGroup = 0;
  for (const row of rows) {
    const groupId = effectiveGroupId(row, choices, groupIds);
    if (groupId === null) withoutGroup += 1;
    else byGroup.set(groupId, (byGroup.get(groupId) ?? 0) + 1);
  }
  return { byGroup, withoutGroup };
}

/**
 * The pupils to send, in the rows' order: every pupil whose group was chosen in the dialog,
 * even when the choice brings it back to the group it had (the user moved it, the save says so).
 * Choices for pupils no longer in the class, or for groups no longer there, are left out.
 */
export function changedAssignments(
  rows: readonly GroupStudentRow[],
  choices: GroupChoices,
  groupIds: ReadonlySet<string>,
): GroupAssignment[] {
  const out: GroupAssignment[] = [];
  for (const row of rows) {
    const choice = validChoice(choices, row.registrationId, groupIds);
    if (choice !== undefined) out.push({ registrationId: row.registrationId, groupId: choice });
  }
  return out;
}

/** The rows as they stand once the assignments are applied (a queued save shows at once). */
export function applyAssignments<R extends GroupStudentRow>(
  rows: readonly R[],
  assignments: readonly GroupAssignment[],
  mark: Partial<R> = {},
): R[] {
  const next = new Map(assignments.map((a) => [a.registrationId, a.groupId]));
  return rows.map((row) => (next.has(row.registrationId) ? { ...row, ...mark, groupId: next.get(row.registrationId) ?? null } : row));
}
