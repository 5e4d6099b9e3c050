// The teacher's week as the teacher screens show it, in pure functions of the device's clock:
// the state of a slot (past, ongoing, upcoming), the days with their slots and approved extra
// sessions, the day that opens first, and the address that starts a class session.
import { WEEK_DAYS } from '@/components/timetable-layout';
import { isoWeekday, localDateISO, parseDate } from '@/core/dates';
import type { TeacherExtraSession, TeacherTimetableSlot } from '@/core/navigation/teacher-context';

/** Extra sessions are orange on the teacher's screens; catch-up sessions carry an orange badge. */
export const ORANGE_BADGE = 'bg-orange-100 text-orange-800 ring-orange-200';

export type SlotState = 'past' | 'ongoing' | 'upcoming';

export const DAY_LABELS: Record<number, string> = Object.fromEntries(WEEK_DAYS.map((d) => [d.day, d.label]));

const minutesOf = (time: string | null | undefined) => {
  const match = /^(\d{1,2}):(\d{2})/.exec(time ?? '');
  return match ? Number(match[1]) * 60 + Number(match[2]) : Number.NaN;
};

/**
 * A slot of another day is upcoming when its day comes later in the week (Sunday being 7),
 * past otherwise. Today, it is ongoing from its start to its end minute inclusive, upcoming
 * before, past after.
 */
export function slotState(slot: Pick<TeacherTimetableSlot, 'dayOfWeek' | 'startTime' | 'endTime'>, now: Date): SlotState {
  const today = isoWeekday(now);
  if (slot.dayOfWeek !== today) return slot.dayOfWeek > today ? 'upcoming' : 'past';
  const minute = now.getHours() * 60 + now.getMinutes();
  if (minute < minutesOf(slot.startTime)) return 'upcoming';
  if (minute > minutesOf(slot.endTime)) return 'past';
  return 'ongoing';
}

/** "HH:MM" of a time that may carry seconds. */
export const hm = (time: string | null | undefined) => (time ?? '').slice(0, 5);

/** The class as a card names it: its full name, else its short name, else "—". */
export function classLabel(classroom: { name?: string | null; fullName?: string | null } | null | undefined): string {
  return classroom?.fullName || classroom?.name || '—';
}

/** Monday and Sunday of the device's current week, as "YYYY-MM-DD". */
export function currentWeek(now: Date): { monday: string; sunday: string } {
  const start = new Date(now.getFullYear(), now.getMonth(), now.getDate() - (isoWeekday(now) - 1));
  const end = new Date(start.getFullYear(), start.getMonth(), start.getDate() + 6);
  return { monday: localDateISO(start), sunday: localDateISO(end) };
}

/** The approved extra sessions of the current Monday-Sunday week, each with its weekday. */
export function extraSessionsThisWeek(sessions: readonly TeacherExtraSession[] | undefined, now: Date) {
  const { monday, sunday } = currentWeek(now);
  const placed: { session: TeacherExtraSession; day: number }[] = [];
  for (const session of sessions ?? []) {
    if (session.status !== 'approved' || !session.proposedDate) continue;
    const date = parseDate(session.proposedDate);
    if (!date || session.proposedDate < monday || session.proposedDate > sunday) continue;
    placed.push({ session, day: isoWeekday(date) });
  }
  return placed.sort((a, b) => (a.session.startTime ?? '').localeCompare(b.session.startTime ?? ''));
}

export interface WeekDay {
  day: number;
  label: string;
  slots: TeacherTimetableSlot[];
  extras: TeacherExtraSession[];
  /** Slots plus extra sessions of the day. */
  count: number;
}

/**
 * Monday to Saturday, and Sunday when something falls on it; each day's slots sorted by start
 * (text order), then its approved extra sessions of this week.
 */
export function weekDays(
  timetable: readonly TeacherTimetableSlot[] | undefined,
  extraSessions: readonly TeacherExtraSession[] | undefined,
  now: Date,
): WeekDay[] {
  const extras = extraSessionsThisWeek(extraSessions, now);
  const days: WeekDay[] = [];
  for (let day = 1; day <= 7; day++) {
    const slots = (timetable ?? [])
      .filter((slot) => slot.dayOfWeek === day)
      .sort((a, b) => (a.startTime ?? '').localeCompare(b.startTime ?? ''));
    const dayExtras = extras.filter((extra) => extra.day === day).map((extra) => extra.session);
    const count = slots.length + dayExtras.length;
    if (day === 7 && count === 0) continue;
    days.push({ day, label: DAY_LABELS[day], slots, extras: dayExtras, count });
  }
  return days;
}

/** Today's tab; on a Sunday without a Sunday tab, Monday's. */
export function openingDay(days: readonly WeekDay[], now: Date): number {
  const today = isoWeekday(now);
  return days.some((d) => d.day === today) ? today : 1;
}

/** The session page of a slot for today, with what it needs to open even offline. */
export function sessionLink(slot: TeacherTimetableSlot, now: Date): string {
  const query = new URLSearchParams({
    timetableId: slot.id ?? '',
    classroomId: slot.classroom?.id ?? '',
    courseId: slot.course?.id ?? '',
    date: localDateISO(now),
    courseName: slot.course?.name ?? '',
    classroomName: slot.classroom?.fullName || slot.classroom?.name || '',
    startTime: slot.startTime ?? '',
    endTime: slot.endTime ?? '',
  });
  return `/enseignant/seance?${query}`;
}

/** "Bonjour" before noon, "Bon après-midi" before 18:00, "Bonsoir" after. */
export function greeting(now: Date): string {
  const hour = now.getHours();
  if (hour < 12) return 'Bonjour';
  if (hour < 18) return 'Bon après-midi';
  return 'Bonsoir';
}
