// The teacher's classes and courses, derived from the weekly slots of the teacher dashboard.

/** The part of a weekly slot the derivation reads. */
export interface SlotClassCourse {
  classroom?: { id: string; name?: string | null; fullName?: string | null } | null;
  course?: { id: string; name: string } | null;
}

export interface TeacherCourseOption {
  id: string;
  name: string;
}

export interface TeacherClassOption {
  id: string;
  name: string;
  fullName: string;
  /** Distinct courses of the class's slots, in order of first appearance. */
  courses: TeacherCourseOption[];
}

const collator = new Intl.Collator('fr', { sensitivity: 'base', numeric: true });

/** One entry per class of the slots (slots without a class are skipped), sorted by full name. */
export function teacherClassOptions(slots: readonly SlotClassCourse[] | null | undefined): TeacherClassOption[] {
  const classes = new Map<string, TeacherClassOption>();
  for (const slot of slots ?? []) {
    const classroom = slot.classroom;
    if (!classroom?.id) continue;
    let entry = classes.get(classroom.id);
    if (!entry) {
      const name = classroom.name ?? '';
      entry = { id: classroom.id, name, fullName: classroom.fullName || name, courses: [] };
      classes.set(classroom.id, entry);
    }
    const course = slot.course;
    if (course?.id && !entry.courses.some((known) => known.id === course.id)) {
      entry.courses.push({ id: course.id, name: course.name });
    }
  }
  return [...classes.values()].sort((a, b) => collator.compare(a.fullName, b.fullName));
}
