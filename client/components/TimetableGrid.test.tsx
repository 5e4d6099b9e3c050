import { describe, expect, it } from 'vitest';
import { render, screen } from '@testing-library/react';
import { slotLines, TimetableGrid, type TimetableGridSlot } from './TimetableGrid';

const base: TimetableGridSlot = { id: 's', dayOfWeek: 1, startTime: '08:00:00', endTime: '09:30:00' };

describe('slotLines', () => {
  it.each<[string, TimetableGridSlot, string[], string[]]>([
    ['no course nor teacher', base, ['N/A', 'N/A', '08:00 - 09:30'], ['N/A', 'N/A', '08:00 - 09:30']],
    [
      'a group',
      { ...base, course: { name: 'SVT' }, group: { name: 'G1' }, teacher: { fullname: 'ADJO Ama' } },
      ['SVT', '👥 G1', 'ADJO Ama', '08:00 - 09:30'],
      ['SVT', 'G1', 'ADJO Ama', '08:00 - 09:30'],
    ],
    [
      'a joint course',
      { ...base, course: { name: 'EPS' }, jointWith: [{ fullName: '6e B' }, { fullName: '6e C' }], teacher: { fullname: 'X' } },
      ['EPS', '🤝 Avec 6e B, 6e C', 'X', '08:00 - 09:30'],
      ['EPS', 'Commun avec 6e B, 6e C', 'X', '08:00 - 09:30'],
    ],
  ])('%s', (_case, slot, box, tooltip) => {
    expect(slotLines(slot)).toEqual({ box, tooltip });
  });
});

describe('TimetableGrid', () => {
  const headers = () => screen.getAllByRole('columnheader').map((h) => h.textContent);
  const marks = () => screen.getByRole('rowheader').textContent?.match(/\d\d:00/g);

  it('spans 07:00-19:00 over six days, with a grey box for a slot without course', () => {
    render(<TimetableGrid slots={[base]} title="6e A" />);
    expect(screen.getByText('Emploi du temps - 6e A')).toBeInTheDocument();
    expect(headers()).toEqual(['Heure', 'LundiLun', 'MardiMar', 'MercrediMer', 'JeudiJeu', 'VendrediVen', 'SamediSam']);
    expect(marks()).toEqual(['07:00', '08:00', '09:00', '10:00', '11:00', '12:00', '13:00', '14:00', '15:00', '16:00', '17:00', '18:00']);
    const box = document.querySelector<HTMLElement>('[data-slot="s"]')!;
    expect(box.className).toContain('bg-slate-100');
    expect(box.style.top).toBe(`${(60 / 720) * 100}%`);
  });

  it('widens for an evening slot and adds Sunday for a Sunday slot', () => {
    render(<TimetableGrid slots={[{ ...base, dayOfWeek: 7, startTime: '18:30', endTime: '20:00', course: { name: 'Maths' } }]} />);
    expect(headers().at(-1)).toBe('DimancheDim');
    expect(marks()?.at(-1)).toBe('19:00');
    expect(document.querySelector('[data-slot="s"]')!.className).toContain('bg-purple-100');
  });
});
