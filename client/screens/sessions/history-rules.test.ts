import { describe, expect, it } from 'vitest';
import type { CompletedSession } from '@/services/session-monitoring.service';
import { attendanceLines, groupByDate } from './history-rules';

const s = (id: string, sessionDate: string) => ({ id, sessionDate }) as CompletedSession;

describe('history rules', () => {
  it('groups by date, newest first, keeping the order within a date', () => {
    const groups = groupByDate([s('a', '2026-12-14'), s('b', '2026-12-16'), s('c', '2026-12-14'), s('d', '2026-12-15')]);
    expect(groups.map((g) => [g.date, g.sessions.map((x) => x.id)])).toEqual([
      ['2026-12-16', ['b']],
      ['2026-12-15', ['d']],
      ['2026-12-14', ['a', 'c']],
    ]);
  });

  it.each([
    [{ present: 0, late: 0, absent: 0, total: 0 }, ['0 présent']],
    [{ present: 1, late: 1, absent: 1, total: 3 }, ['1 présent', '1 retard', '1 absent']],
    [{ present: 25, late: 2, absent: 0, total: 27 }, ['25 présents', '2 retards']],
    [{ present: 2, late: 0, absent: 3, total: 5 }, ['2 présents', '3 absents']],
  ])('attendance %o reads %o', (attendance, lines) => {
    expect(attendanceLines(attendance)).toEqual(lines);
  });
});
