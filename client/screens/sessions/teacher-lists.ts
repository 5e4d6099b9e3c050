// The teacher's classes and courses, derived from the week of the dashboard.
import type { TeacherTimetableSlot } from '@/core/navigation/teacher-context';

type Classroom = NonNullable<TeacherTimetableSlot['classroom']>;
type Course = NonNullable<TeacherTimetableSlot['course']>;

export interface ClassCard {
  classroom: Classroom;
  /** Distinct courses taught in the class, in the order met. */
  courses: Course[];
  weeklyHours: number;
  slotCount: number;
}

export interface CourseCard {
  course: Course;
  /** Distinct classes' short names, in the order met. */
  classNames: string[];
  weeklyHours: number;
  slotCount: number;
}

const collator = new Intl.Collator('fr', { sensitivity: 'base', numeric: true });
// Hours of a week are summed in hundredths so that 0.5 + 0.25 + … stays exact on display.
const addHours = (sum: number, slot: TeacherTimetableSlot) => Math.round((sum + (slot.hoursNumber ?? 0)) * 100) / 100;

/** One card per class (slots without class skipped), sorted by full name. */
export function classCards(timetable: readonly TeacherTimetableSlot[] | undefined): ClassCard[] {
  const cards = new Map<string, ClassCard>();
  for (const slot of timetable ?? []) {
    if (!slot.classroom?.id) continue;
    let card = cards.get(slot.classroom.id);
    if (!card) {
      card = { classroom: slot.classroom, courses: [], weeklyHours: 0, slotCount: 0 };
      cards.set(slot.classroom.id, card);
    }
    if (slot.course && !card.courses.some((c) => c.id === slot.course!.id)) card.courses.push(slot.course);
    card.weeklyHours = addHours(card.weeklyHours, slot);
    card.slotCount++;
  }
  return [...cards.values()].sort((a, b) => collator.compare(a.classroom.fullName ?? '', b.classroom.fullName ?? ''));
}

/** One card per course (slots without course skipped), sorted by name. */
export function courseCards(timetable: readonly TeacherTimetableSlot[] | undefined): CourseCard[] {
  const cards = new Map<string, CourseCard>();
  for (const slot of timetable ?? []) {
    if (!slot.course?.id) continue;
    let card = cards.get(slot.course.id);
    if (!card) {
      card = { course: slot.course, classNames: [], weeklyHours: 0, slotCount: 0 };
      cards.set(slot.course.id, card);
    }
    const name = slot.classroom?.name;
    if (name && !card.classNames.includes(name)) card.classNames.push(name);
    card.weeklyHours = addHours(card.weeklyHours, slot);
    card.slotCount++;
  }
  return [...cards.values()].sort((a, b) => collator.compare(a.course.name, b.course.name));
}

const plural = (n: number, word: string, ending: string) => `${n} ${word}${n > 1 ? ending : ''}`;

export const classCount = (n: number) => plural(n, 'classe', 's');
export const courseCount = (n: number) => plural(n, 'matière', 's');
/** "2 créneaux / semaine". */
export const slotsPerWeek = (n: number) => `${plural(n, 'créneau', 'x')} / semaine`;
/** Hours with a decimal comma: "1,5". */
export const hoursText = (hours: number) => hours.toLocaleString('fr-FR', { maximumFractionDigits: 2 });
