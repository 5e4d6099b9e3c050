// Rules of the management's timetable page.

/** The slots shown for a group filter: that group's and the whole class's; every slot when no group is chosen. */
export function slotsForGroup<T extends { group?: { id: string } | null }>(slots: readonly T[], groupId: string | null): T[] {
  if (!groupId) return [...slots];
  return slots.filter((slot) => !slot.group || slot.group.id === groupId);
}

/** The name over the grid: the class, and the group when one is filtered. */
export function gridTitle(classFullName: string, groupName: string | null | undefined): string {
  return groupName ? `${classFullName} — ${groupName}` : classFullName;
}
