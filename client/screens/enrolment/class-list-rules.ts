// The rules of the class list screen: the classes grouped by level and series, the
// group picker, the running numbers and the file names of the exports.
import { fileSlug } from '@/core/api/files';
import type { Classroom } from '@/services/classrooms.service';

export interface ClassGroup {
  /** "{level}__{series}", the series empty when there is none. */
  key: string;
  /** "{levelLabel}" followed by " {series}" when the classes have one. */
  label: string;
  /** The group's classes, by section in locale order. */
  classes: Classroom[];
}

const collator = new Intl.Collator('fr', { numeric: true, sensitivity: 'base' });

/** The classes of the school grouped by level and series, groups in the order first met. */
export function groupClasses(classes: readonly Classroom[]): ClassGroup[] {
  const groups = new Map<string, ClassGroup>();
  for (const c of classes) {
    const series = c.series ?? '';
    const key = `${c.level}__${series}`;
    let group = groups.get(key);
    if (!group) {
      const level = c.levelLabel || c.level;
      group = { key, label: series ? `${level} ${series}` : level, classes: [] };
      groups.set(key, group);
    }
    group.classes.push(c);
  }
  for (const group of groups.values()) group.classes.sort((a, b) => collator.compare(a.section ?? '', b.section ?? ''));
  return [...groups.values()];
}

/** The "Classe" select's text of a group: " ({n} groupes)" added when it holds several classes. */
export function groupOptionLabel(group: ClassGroup): string {
  return group.classes.length > 1 ? `${group.label} (${group.classes.length} groupes)` : group.label;
}

/** The "Groupe" select's text of a class: "Groupe {section}", or its full name without a section. */
export function sectionOptionLabel(classroom: Classroom): string {
  return classroom.section ? `Groupe ${classroom.section}` : classroom.fullName;
}

/** The class chosen with a group: its only class at once, or none until a group is picked. */
export function classOfGroup(group: ClassGroup | undefined): string | null {
  return group && group.classes.length === 1 ? group.classes[0].id : null;
}

/** The "#" column: (page − 1) × page size + row index + 1. */
export function runningNumber(page: number, pageSize: number, index: number): number {
  return (page - 1) * pageSize + index + 1;
}

/** "1 élève", "12 élèves". */
export function pupilCount(n: number): string {
  return `${n} ${n > 1 ? 'élèves' : 'élève'}`;
}

export const PAGE_SIZES = [10, 20, 30, 50, 100] as const;
export const DEFAULT_PAGE_SIZE = 20;

/** "liste-eleves-6e-a-bilingue.pdf". */
export function classListFileName(classFullName: string | null | undefined): string {
  return `liste-eleves-${fileSlug(classFullName, 'classe')}.pdf`;
}

/** "liste-eleves-college-les-palmiers.csv". */
export function schoolListFileName(schoolName: string | null | undefined): string {
  return `liste-eleves-${fileSlug(schoolName, 'ecole')}.csv`;
}

/** An empty cell shows a dash. */
export function orDash(value: string | null | undefined): string {
  return value === null || value === undefined || value.trim() === '' ? '—' : value;
}
