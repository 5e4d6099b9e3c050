import { afterEach, describe, expect, it, vi } from 'vitest';
import { formatDate, formatDateLong, formatDateTime, isoWeekday, localDateISO, localTimeHM, parseDate, timeAgo, utcDateISO } from './dates';

afterEach(() => {
  vi.useRealTimers();
});

describe('today: local date versus UTC date', () => {
  // Built from local fields, so the case holds in any time zone of the test machine.
  it.each([
    { name: 'late evening', at: new Date(2025, 0, 31, 23, 30) },
    { name: 'just after midnight', at: new Date(2025, 2, 1, 0, 15) },
    { name: 'midday', at: new Date(2024, 1, 29, 12, 0) },
  ])('$name: the local date reads the local calendar', ({ at }) => {
    const expected = `${at.getFullYear()}-${String(at.getMonth() + 1).padStart(2, '0')}-${String(at.getDate()).padStart(2, '0')}`;
    expect(localDateISO(at)).toBe(expected);
  });

  it.each([
    { at: '2025-01-31T23:30:00Z', utc: '2025-01-31' },
    { at: '2025-03-01T00:15:00Z', utc: '2025-03-01' },
    { at: '2024-02-29T12:00:00+05:00', utc: '2024-02-29' },
    { at: '2024-03-01T02:00:00+05:00', utc: '2024-02-29' },
  ])('$at is $utc in UTC', ({ at, utc }) => {
    expect(utcDateISO(new Date(at))).toBe(utc);
  });

  it('defaults to now', () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(new Date('2025-06-15T10:00:00Z'));
    expect(utcDateISO()).toBe('2025-06-15');
    expect(localDateISO()).toBe(localDateISO(new Date()));
  });

  it('local time is two-digit hours and minutes', () => {
    expect(localTimeHM(new Date(2025, 0, 1, 7, 5))).toBe('07:05');
  });
});

describe('parsing and display', () => {
  it.each([
    { value: '2024-03-05', shown: '05/03/2024', long: '5 mars 2024' },
    { value: '2025-12-31', shown: '31/12/2025', long: '31 décembre 2025' },
    { value: new Date(2025, 7, 1), shown: '01/08/2025', long: '1 août 2025' },
    { value: '2025-02-30', shown: '', long: '' },
    { value: 'n/a', shown: '', long: '' },
    { value: '', shown: '', long: '' },
    { value: null, shown: '', long: '' },
  ])('$value is shown "$shown" and "$long"', ({ value, shown, long }) => {
    expect(formatDate(value)).toBe(shown);
    expect(formatDateLong(value)).toBe(long);
  });

  it('a date-only value is read as local midnight, not shifted by the zone', () => {
    const d = parseDate('2024-03-05')!;
    expect([d.getFullYear(), d.getMonth(), d.getDate(), d.getHours()]).toEqual([2024, 2, 5, 0]);
  });

  it('a local date-time without zone keeps its clock time', () => {
    expect(formatDateTime('2025-03-05T14:30:00')).toBe('05/03/2025 14:30');
  });

  it.each([
    { date: new Date(2025, 2, 3), weekday: 1 },
    { date: new Date(2025, 2, 8), weekday: 6 },
    { date: new Date(2025, 2, 9), weekday: 7 },
  ])('$date is weekday $weekday', ({ date, weekday }) => {
    expect(isoWeekday(date)).toBe(weekday);
  });
});

describe('relative time in French', () => {
  it.each([
    { ago: 10 * 1000, text: "il y a moins d’une minute" },
    { ago: 5 * 60 * 1000, text: 'il y a 5 minutes' },
    { ago: 3 * 60 * 60 * 1000, text: 'il y a environ 3 heures' },
    { ago: 2 * 24 * 60 * 60 * 1000, text: 'il y a 2 jours' },
  ])('$ago ms ago reads "$text"', ({ ago, text }) => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(new Date('2025-06-15T10:00:00Z'));
    expect(timeAgo(Date.now() - ago)).toBe(text);
  });
});
