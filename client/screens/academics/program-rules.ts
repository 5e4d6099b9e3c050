// Rules of the programme editor: how a typed duration, a rename and a description become a
// change for the service, or none at all.
import type { BadgeTone } from '@/components/Badge';

/** A typed duration as whole hours: "2.5" is 2; empty, 0 or less is no duration (null). */
export function parseDuration(text: string): number | null {
  const trimmed = text.trim().replace(',', '.');
  const value = trimmed === '' ? 0 : Math.trunc(Number(trimmed));
  return Number.isFinite(value) && value > 0 ? value : null;
}

/** The duration to send, or undefined when it does not change the stored one. */
export function durationChange(text: string, stored: number | null | undefined): number | null | undefined {
  const value = parseDuration(text);
  return value === (stored ?? null) ? undefined : value;
}

/** The new title to send, or null when it is blank or the same as the current one. */
export function renameChange(text: string, current: string): string | null {
  const title = text.trim();
  return title === '' || title === current ? null : title;
}

/** The description to send (null when emptied), or undefined when it is unchanged. */
export function descriptionChange(text: string, stored: string | null | undefined): string | null | undefined {
  const value = text.trim();
  const before = (stored ?? '').trim();
  if (value === before) return undefined;
  return value === '' ? null : value;
}

const PACING: Record<string, { label: string; tone: BadgeTone }> = {
  behind: { label: 'En retard', tone: 'danger' },
  ahead: { label: 'En avance', tone: 'success' },
  on_track: { label: 'À jour', tone: 'info' },
};

/** The pacing badge; none for a status the screen does not know. */
export function pacingBadge(status: string | null | undefined): { label: string; tone: BadgeTone } | null {
  return (status && PACING[status]) || null;
}

const LEAF_TONES: Record<string, BadgeTone> = { done: 'success', in_progress: 'warning', pending: 'neutral' };

export function leafStatusTone(status: string | null | undefined): BadgeTone {
  return (status && LEAF_TONES[status]) || 'neutral';
}
