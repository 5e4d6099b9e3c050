import { describe, expect, it, vi } from 'vitest';
import { downloadTimetablePdf, fitOnPage, timetableFileName } from './timetable-pdf';

const fakes = vi.hoisted(() => {
  const pdf = { addImage: vi.fn(), save: vi.fn() };
  return {
    pdf,
    jsPDF: vi.fn(function jsPDF() {
      return pdf;
    }),
    html2canvas: vi.fn(async () => ({ width: 1600, height: 1000, toDataURL: () => 'data:image/png;base64,AAA' })),
  };
});
vi.mock('jspdf', () => ({ jsPDF: fakes.jsPDF }));
vi.mock('html2canvas', () => ({ default: fakes.html2canvas }));
import { gridTitle, slotsForGroup } from './timetable-rules';

describe('timetableFileName', () => {
  it.each([
    ['6e A', 'emploi-du-temps-6e-A.pdf'],
    ['Terminale   D  2', 'emploi-du-temps-Terminale-D-2.pdf'],
    ['Tle\tC\n1', 'emploi-du-temps-Tle-C-1.pdf'],
    ['1ère A/B', 'emploi-du-temps-1ère-A-B.pdf'],
    ['CM2 : "bis" <x>|y*?\\z', 'emploi-du-temps-CM2-bis-x-y-z.pdf'],
    ['  6e A  ', 'emploi-du-temps-6e-A.pdf'],
  ])('%j', (name, file) => {
    expect(timetableFileName(name)).toBe(file);
  });
});

describe('fitOnPage', () => {
  const inside = (p: ReturnType<typeof fitOnPage>) =>
    p.x >= 10 - 1e-9 && p.y >= 10 - 1e-9 && p.x + p.width <= 287 + 1e-9 && p.y + p.height <= 200 + 1e-9;

  it.each([
    ['a wide image fills the width', 2000, 1000, { x: 10, y: 10, width: 277, height: 138.5 }],
    ['a tall image fills the height, centred', 1000, 1900, { x: 148.5 - 50, y: 10, width: 100, height: 190 }],
    ['the page proportions fill both', 277, 190, { x: 10, y: 10, width: 277, height: 190 }],
  ])('%s', (_case, w, h, expected) => {
    const place = fitOnPage(w, h);
    for (const [key, value] of Object.entries(expected)) expect(place[key as keyof typeof place]).toBeCloseTo(value, 6);
    expect(inside(place)).toBe(true);
    expect(place.width / place.height).toBeCloseTo(w / h, 6);
  });
});

describe('group filter', () => {
  const slots = [
    { id: 'all', group: null },
    { id: 'a', group: { id: 'gA' } },
    { id: 'b', group: { id: 'gB' } },
    { id: 'none' },
  ];
  it.each([
    [null, ['all', 'a', 'b', 'none']],
    ['gA', ['all', 'a', 'none']],
    ['gB', ['all', 'b', 'none']],
  ])('group %s', (groupId, ids) => {
    expect(slotsForGroup(slots, groupId).map((s) => s.id)).toEqual(ids);
  });

  it('names the group in the title', () => {
    expect([gridTitle('6e A', null), gridTitle('6e A', 'Groupe 1')]).toEqual(['6e A', '6e A — Groupe 1']);
  });
});

describe('downloadTimetablePdf', () => {
  it('draws the element at twice its resolution on white and saves an A4 landscape page within the margins', async () => {
    const element = document.createElement('div');
    await downloadTimetablePdf(element, 'Terminale  D');
    expect(fakes.html2canvas).toHaveBeenCalledWith(
      element,
      expect.objectContaining({ scale: 2, backgroundColor: '#ffffff', useCORS: true }),
    );
    expect(fakes.jsPDF).toHaveBeenCalledWith({ orientation: 'landscape', unit: 'mm', format: 'a4' });
    const [image, format, x, y, width, height] = fakes.pdf.addImage.mock.calls[0];
    expect([image, format]).toEqual(['data:image/png;base64,AAA', 'PNG']);
    // 1600 × 1000 is limited by the width: 277 mm wide, hence 173.13 mm high.
    expect([x, y, width, height].map((v: number) => Math.round(v * 100) / 100)).toEqual([10, 10, 277, 173.13]);
    expect(fakes.pdf.save).toHaveBeenCalledWith('emploi-du-temps-Terminale-D.pdf');
  });
});
