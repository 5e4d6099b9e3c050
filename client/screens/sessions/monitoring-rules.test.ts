import { describe, expect, it } from 'vitest';
import { isArrivalTime, sessionStatusLabel, slotsOfDay, startCheckBadge } from './monitoring-rules';

describe('monitoring rules', () => {
  it.each([
    ['08:15', true],
    ['00:00', true],
    ['23:59', true],
    ['8:15', false],
    ['08h15', false],
    ['24:00', false],
    ['12:60', false],
    ['', false],
    ['08:15:00', false],
  ])('arrival "%s" accepted: %s', (text, ok) => {
    expect(isArrivalTime(text)).toBe(ok);
  });

  it.each([
    ['completed', 'Terminé'],
    ['cancelled', 'Annulé'],
    ['in_progress', 'En cours'],
    ['started', 'En cours'],
  ])('status %s reads "%s"', (status, label) => {
    expect(sessionStatusLabel(status)).toBe(label);
  });

  it.each([
    ['not_checked', 'Non vérifié', null],
    ['qr_verified', 'QR vérifié', { label: 'QR vérifié', tone: 'neutral' }],
    ['started_by_staff', 'Démarré par le personnel', { label: 'Démarré par le personnel', tone: 'danger' }],
    ['qr_missing', 'Sans scan', { label: 'Sans scan', tone: 'danger' }],
  ])('start check %s', (status, label, badge) => {
    expect(startCheckBadge(status, label)).toEqual(badge);
  });

  it("keeps the slots of the day's weekday, by start time; a Sunday is day 7", () => {
    const slots = [
      { id: 'b', dayOfWeek: 3, startTime: '10:00:00' },
      { id: 'a', dayOfWeek: 3, startTime: '08:00:00' },
      { id: 'c', dayOfWeek: 4, startTime: '07:00:00' },
      { id: 's', dayOfWeek: 7, startTime: '09:00:00' },
    ];
    expect(slotsOfDay(slots, '2026-12-16').map((s) => s.id)).toEqual(['a', 'b']);
    expect(slotsOfDay(slots, '2026-12-20').map((s) => s.id)).toEqual(['s']);
    expect(slotsOfDay(slots, '2026-12-19')).toEqual([]);
  });
});
