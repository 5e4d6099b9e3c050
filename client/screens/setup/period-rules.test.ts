import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import {
  dayAfter,
  newPeriodRow,
  periodBlockingSchedule,
  periodsBody,
  proposeLabel,
  removeLabel,
  removeRefusal,
  rowsFromPeriods,
  yearRuleNotice,
} from './period-rules';

describe('dayAfter', () => {
  it.each([
    ['2024-12-20', '2024-12-21'],
    ['2025-01-31', '2025-02-01'],
    ['2025-04-30', '2025-05-01'],
    ['2025-02-28', '2025-03-01'],
    ['2024-02-28', '2024-02-29'],
    ['2024-02-29', '2024-03-01'],
    ['2000-02-28', '2000-02-29'],
    ['2100-02-28', '2100-03-01'],
    ['2024-12-31', '2025-01-01'],
    ['2024-02-30', null],
    ['2024-13-01', null],
    ['20/12/2024', null],
    ['', null],
  ])('%s → %s', (date, next) => {
    expect(dayAfter(date)).toBe(next);
  });
});

describe.each(['America/Los_Angeles', 'Pacific/Kiritimati', 'UTC'])('in the time zone %s', (zone) => {
  // Node reads TZ again when it changes: Date then works in that zone.
  const env = (globalThis as unknown as { process: { env: Record<string, string | undefined> } }).process.env;
  let saved: string | undefined;
  beforeEach(() => {
    saved = env.TZ;
    env.TZ = zone;
  });
  afterEach(() => {
    if (saved === undefined) delete env.TZ;
    else env.TZ = saved;
  });

  it('keeps the calendar dates', () => {
    expect(dayAfter('2024-12-20')).toBe('2024-12-21');
    expect(yearRuleNotice({ startDate: '2024-09-01', endDate: '2025-06-30' })).toContain('(01/09/2024 → 30/06/2025)');
  });
});

describe('new period', () => {
  const saved = rowsFromPeriods([
    { id: 'p1', name: 'Semestre 1', type: 'semester', startDate: '2024-09-16', endDate: '2024-12-20', canDelete: true },
  ]);

  it.each([
    ['after a row: its type, the day after its end', saved, { type: 'semester', startDate: '2024-12-21' }],
    ['without a row: a trimester from the year start', [], { type: 'trimester', startDate: '2024-09-16' }],
    ['after a row without an end: the year start', [{ ...saved[0], endDate: '' }], { type: 'semester', startDate: '2024-09-16' }],
  ])('%s', (_, rows, expected) => {
    const row = newPeriodRow(rows, '2024-09-16');
    expect(row).toMatchObject({ ...expected, name: '', endDate: '', canDelete: true });
    expect(row.id).toBeUndefined();
    expect(rows.map((r) => r.key)).not.toContain(row.key);
  });
});

describe('period texts', () => {
  const [graded, free] = rowsFromPeriods([
    {
      id: 'p1',
      name: 'Trimestre 1',
      type: 'trimester',
      startDate: '2024-09-16',
      endDate: '2024-12-20',
      canDelete: false,
      assessmentsCount: 4,
      exercisesCount: 1,
    },
    { name: '  ', type: 'trimester', startDate: '2024-12-21', endDate: '2025-03-28' },
  ]);

  it('names the remove button after the period, or its row number', () => {
    expect(removeLabel(graded, 0)).toBe('Retirer la période Trimestre 1');
    expect(removeLabel(free, 1)).toBe('Retirer la période 2');
  });

  it('refuses removing a graded period with its counts', () => {
    expect(removeRefusal(graded)).toBe('Cette période porte 4 évaluation(s) et 1 exercice(s) : la retirer effacerait des notes.');
    expect(removeRefusal(free)).toBeUndefined();
  });

  it('names the schedule buttons after the type in lower case', () => {
    expect(proposeLabel('Trimestre')).toBe('Proposer des trimestres');
    expect(proposeLabel('Semestre')).toBe('Proposer des semestres');
  });

  it('gives the year bounds as dd/mm/yyyy', () => {
    expect(yearRuleNotice({ startDate: '2024-09-02', endDate: '2025-07-31' })).toBe(
      "Les dates doivent rester dans l'année académique (02/09/2024 → 31/07/2025) et ne pas se chevaucher : une date ne peut relever que d'une seule période.",
    );
  });

  it('finds the first saved period holding grades', () => {
    expect(
      periodBlockingSchedule([
        { id: 'a', name: 'A', type: 't', startDate: '', endDate: '', canDelete: true },
        { id: 'b', name: 'B', type: 't', startDate: '', endDate: '', canDelete: false },
        { id: 'c', name: 'C', type: 't', startDate: '', endDate: '', canDelete: false },
      ])?.name,
    ).toBe('B');
    expect(periodBlockingSchedule([{ name: 'A', type: 't', startDate: '', endDate: '' }])).toBeUndefined();
  });

  it('sends every row, the saved ones with their id, names trimmed', () => {
    expect(periodsBody('y1', [graded, { ...free, name: ' Trimestre 2 ' }])).toEqual({
      yearId: 'y1',
      periods: [
        { id: 'p1', name: 'Trimestre 1', type: 'trimester', startDate: '2024-09-16', endDate: '2024-12-20' },
        { name: 'Trimestre 2', type: 'trimester', startDate: '2024-12-21', endDate: '2025-03-28' },
      ],
    });
  });
});
