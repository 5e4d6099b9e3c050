// Rules of the teacher's session history: the sessions grouped by date, newest first, and the
// attendance lines of an unfolded session.
import type { CompletedSession } from '@/services/session-monitoring.service';

export interface DateGroup {
  date: string;
  sessions: CompletedSession[];
}

/** Groups by date, newest date first; within a date the service's order is kept. */
export function groupByDate(sessions: readonly CompletedSession[]): DateGroup[] {
  const groups = new Map<string, CompletedSession[]>();
  for (const session of sessions) {
    const list = groups.get(session.sessionDate);
    if (list) list.push(session);
    else groups.set(session.sessionDate, [session]);
  }
  return [...groups.entries()]
    .sort(([a], [b]) => b.localeCompare(a))
    .map(([date, list]) => ({ date, sessions: list }));
}

const count = (n: number, noun: string) => `${n} ${noun}${n > 1 ? 's' : ''}`;

/** "3 présents", then "1 retard" and "2 absents" only when above 0. */
export function attendanceLines({ present, late, absent }: CompletedSession['attendance']): string[] {
  const lines = [count(present, 'présent')];
  if (late > 0) lines.push(count(late, 'retard'));
  if (absent > 0) lines.push(count(absent, 'absent'));
  return lines;
}
