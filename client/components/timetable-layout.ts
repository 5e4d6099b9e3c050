// The layout of the week grid, as pure functions: the hours the grid spans, the days it
// shows, the place of each slot's box (overlapping slots of a day side by side) and the
// colour of a course.

/** What the grid needs of a slot. */
export interface GridSlot {
  id: string;
  /** 1 Monday … 7 Sunday. */
  dayOfWeek: number;
  /** "HH:MM" or "HH:MM:SS". */
  startTime: string;
  endTime: string;
}

export interface DayLabel {
  day: number;
  label: string;
  short: string;
}

export const WEEK_DAYS: readonly DayLabel[] = [
  { day: 1, label: 'Lundi', short: 'Lun' },
  { day: 2, label: 'Mardi', short: 'Mar' },
  { day: 3, label: 'Mercredi', short: 'Mer' },
  { day: 4, label: 'Jeudi', short: 'Jeu' },
  { day: 5, label: 'Vendredi', short: 'Ven' },
  { day: 6, label: 'Samedi', short: 'Sam' },
  { day: 7, label: 'Dimanche', short: 'Dim' },
];

/** The usual span of a school day: 07:00 to 19:00. */
export const DAY_START_MIN = 7 * 60;
export const DAY_END_MIN = 19 * 60;
/** Height of one hour of the grid's body, in pixels (600 pixels for 07:00-19:00). */
export const PIXELS_PER_HOUR = 50;

/** Minutes since midnight of "HH:MM" (seconds ignored); NaN when unreadable. */
export function toMinutes(time: string): number {
  const match = /^(\d{1,2}):(\d{2})/.exec(time ?? '');
  if (!match) return Number.NaN;
  return Number(match[1]) * 60 + Number(match[2]);
}

/** "HH:MM" of a time that may carry seconds. */
export function shortTime(time: string | null | undefined): string {
  return (time ?? '').slice(0, 5);
}

export interface GridRange {
  startMin: number;
  endMin: number;
  /** The whole hours marked in the first column, from the first to the one before the end. */
  hours: number[];
}

const isReadable = (slot: GridSlot) => {
  const start = toMinutes(slot.startTime);
  const end = toMinutes(slot.endTime);
  return Number.isFinite(start) && Number.isFinite(end) && end > start;
};

/**
 * 07:00-19:00, widened to whole hours so that a slot starting earlier or ending later is drawn
 * inside the body rather than cut off.
 */
export function gridRange(slots: readonly GridSlot[]): GridRange {
  let startMin = DAY_START_MIN;
  let endMin = DAY_END_MIN;
  for (const slot of slots) {
    if (!isReadable(slot)) continue;
    startMin = Math.min(startMin, Math.floor(toMinutes(slot.startTime) / 60) * 60);
    endMin = Math.max(endMin, Math.ceil(toMinutes(slot.endTime) / 60) * 60);
  }
  const hours: number[] = [];
  for (let h = startMin / 60; h < endMin / 60; h++) hours.push(h);
  return { startMin, endMin, hours };
}

/** Monday to Saturday, and Sunday only when a slot falls on it. */
export function gridDays(slots: readonly GridSlot[]): DayLabel[] {
  const sunday = slots.some((slot) => slot.dayOfWeek === 7);
  return WEEK_DAYS.filter((day) => day.day <= 6 || sunday);
}

export interface DayPlacement {
  /** The slot's column within its cluster of overlapping slots, from 0. */
  column: number;
  /** The number of columns of that cluster. */
  columns: number;
}

/**
 * Columns for the slots of one day. Sorted by start then end, the slots form clusters: a slot
 * joins the current cluster when it starts before the latest end seen in it. Within a cluster
 * each slot takes the lowest column whose last slot has ended by its start, else a new column.
 */
export function layoutDay<T extends GridSlot>(slots: readonly T[]): Map<T, DayPlacement> {
  const sorted = slots
    .filter(isReadable)
    .map((slot) => ({ slot, start: toMinutes(slot.startTime), end: toMinutes(slot.endTime) }))
    .sort((a, b) => a.start - b.start || a.end - b.end);
  const placements = new Map<T, DayPlacement>();

  const close = (cluster: typeof sorted) => {
    const columnEnds: number[] = [];
    const columnOf: number[] = [];
    for (const item of cluster) {
      let column = columnEnds.findIndex((end) => end <= item.start);
      if (column === -1) {
        column = columnEnds.length;
        columnEnds.push(item.end);
      } else {
        columnEnds[column] = item.end;
      }
      columnOf.push(column);
    }
    cluster.forEach((item, i) => placements.set(item.slot, { column: columnOf[i], columns: columnEnds.length }));
  };

  let cluster: typeof sorted = [];
  let clusterEnd = -Infinity;
  for (const item of sorted) {
    if (cluster.length > 0 && item.start >= clusterEnd) {
      close(cluster);
      cluster = [];
      clusterEnd = -Infinity;
    }
    cluster.push(item);
    clusterEnd = Math.max(clusterEnd, item.end);
  }
  if (cluster.length > 0) close(cluster);
  return placements;
}

export interface GridBox<T extends GridSlot> {
  slot: T;
  day: number;
  /** Percentages of the body's height. */
  top: number;
  height: number;
  /** Percentages of the day column's width (2 pixels of margin are taken off on each side when drawn). */
  left: number;
  width: number;
}

export interface GridLayout<T extends GridSlot> {
  range: GridRange;
  days: DayLabel[];
  boxes: GridBox<T>[];
}

/** Every box of the week, placed in its day column. Unreadable times and unknown days are left out. */
export function layoutWeek<T extends GridSlot>(slots: readonly T[]): GridLayout<T> {
  const range = gridRange(slots);
  const days = gridDays(slots);
  const span = range.endMin - range.startMin;
  const boxes: GridBox<T>[] = [];
  for (const { day } of days) {
    const placements = layoutDay(slots.filter((slot) => slot.dayOfWeek === day));
    for (const [slot, place] of placements) {
      const start = toMinutes(slot.startTime);
      const end = toMinutes(slot.endTime);
      const width = 100 / place.columns;
      boxes.push({
        slot,
        day,
        top: ((start - range.startMin) / span) * 100,
        height: ((end - start) / span) * 100,
        left: place.column * width,
        width,
      });
    }
  }
  return { range, days, boxes };
}

/** The eight pale colours of the courses, in their hash order; grey for a slot without course. */
export const COURSE_COLOURS = ['blue', 'green', 'yellow', 'purple', 'pink', 'indigo', 'orange', 'teal'] as const;
export type CourseColour = (typeof COURSE_COLOURS)[number] | 'grey';

/** Stable hash of a name: for each character, code + (h × 32 on 32 bits) − h. */
export function nameHash(name: string): number {
  let h = 0;
  for (let i = 0; i < name.length; i++) h = name.charCodeAt(i) + ((h << 5) - h);
  return h;
}

/** The same course gets the same colour in every class. */
export function courseColour(courseName: string | null | undefined): CourseColour {
  if (!courseName) return 'grey';
  return COURSE_COLOURS[Math.abs(nameHash(courseName)) % COURSE_COLOURS.length];
}
