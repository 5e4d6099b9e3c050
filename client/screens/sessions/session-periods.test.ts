import { describe, expect, it } from 'vitest';
import { localDateISO } from '@/core/dates';
import {
  historyDateHeading,
  historyLabel,
  monitoringLabel,
  periodOf,
  shiftAnchor,
  type PeriodMode,
} from './session-periods';

const d = (y: number, m: number, day: number) => new Date(y, m - 1, day);

describe('periods', () => {
  it.each<[PeriodMode, Date, string, string]>([
    ['day', d(2026, 12, 16), '2026-12-16', '2026-12-16'],
    // Wednesday, Monday and Sunday of the same week.
    ['week', d(2026, 12, 16), '2026-12-14', '2026-12-20'],
    ['week', d(2026, 12, 14), '2026-12-14', '2026-12-20'],
    ['week', d(2026, 12, 20), '2026-12-14', '2026-12-20'],
    // A week across months and years.
    ['week', d(2027, 1, 1), '2026-12-28', '2027-01-03'],
    ['month', d(2026, 2, 14), '2026-02-01', '2026-02-28'],
    ['month', d(2028, 2, 29), '2028-02-01', '2028-02-29'],
    ['month', d(2026, 12, 31), '2026-12-01', '2026-12-31'],
  ])('%s around %s runs from %s to %s', (mode, anchor, from, to) => {
    expect(periodOf(mode, anchor)).toMatchObject({ from, to });
  });

  it.each<[PeriodMode, Date, 1 | -1, string]>([
    ['day', d(2026, 12, 31), 1, '2027-01-01'],
    ['day', d(2026, 3, 1), -1, '2026-02-28'],
    ['week', d(2026, 12, 30), 1, '2027-01-06'],
    ['week', d(2026, 1, 3), -1, '2025-12-27'],
    ['month', d(2026, 1, 31), 1, '2026-02-01'],
    ['month', d(2026, 3, 31), -1, '2026-02-01'],
    ['month', d(2026, 12, 15), 1, '2027-01-01'],
  ])('%s arrow from %s (%i) goes to %s', (mode, anchor, direction, expected) => {
    expect(localDateISO(shiftAnchor(mode, anchor, direction))).toBe(expected);
  });

  it('goes from 31 January to the whole of February, then March', () => {
    const february = shiftAnchor('month', d(2026, 1, 31), 1);
    expect(periodOf('month', february)).toMatchObject({ from: '2026-02-01', to: '2026-02-28' });
    expect(periodOf('month', shiftAnchor('month', february, 1))).toMatchObject({ from: '2026-03-01', to: '2026-03-31' });
  });
});

describe('labels', () => {
  it.each<[PeriodMode, Date, string]>([
    ['day', d(2026, 12, 6), '6 Décembre 2026'],
    ['week', d(2026, 12, 20), '14 Décembre – 20 Décembre'],
    ['week', d(2026, 4, 1), '30 Mars – 5 Avril'],
    ['month', d(2026, 8, 31), 'Août 2026'],
  ])('monitoring %s of %s is "%s"', (mode, anchor, label) => {
    expect(monitoringLabel(mode, anchor)).toBe(label);
  });

  it.each<['week' | 'month', Date, string]>([
    ['week', d(2026, 12, 16), '14 - 20 Décembre'],
    ['week', d(2026, 4, 2), '30 Mars - 5 Avril'],
    ['week', d(2027, 1, 1), '28 Décembre - 3 Janvier'],
    ['month', d(2026, 2, 10), 'Février 2026'],
  ])('history %s of %s is "%s"', (mode, anchor, label) => {
    expect(historyLabel(mode, anchor)).toBe(label);
  });

  it.each([
    ['2026-12-16', 'Mer 16 déc'],
    ['2026-12-20', 'Dim 20 déc'],
    ['2026-02-02', 'Lun 2 fév'],
    ['2026-08-15', 'Sam 15 aoû'],
  ])('history heading of %s is "%s"', (iso, heading) => {
    expect(historyDateHeading(iso)).toBe(heading);
  });
});
