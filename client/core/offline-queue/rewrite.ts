// Pure helpers of the replay: temporary ids in endpoints and bodies.
import { TEMP_ID_PREFIX } from '@/core/temp-ids';

const TEMP_ID_PATTERN = new RegExp(`${TEMP_ID_PREFIX}[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}`, 'g');

/** Replaces every mapped temporary id inside strings, objects and lists. */
export function replaceTempIds<T>(value: T, map: ReadonlyMap<string, string>): T {
  if (map.size === 0) return value;
  if (typeof value === 'string') {
    let out: string = value;
    for (const [tempId, realId] of map) if (out.includes(tempId)) out = out.split(tempId).join(realId);
    return out as T;
  }
  if (Array.isArray(value)) return value.map((item) => replaceTempIds(item, map)) as T;
  if (value && typeof value === 'object') {
    const out: Record<string, unknown> = {};
    for (const [key, item] of Object.entries(value)) out[key] = replaceTempIds(item, map);
    return out as T;
  }
  return value;
}

/** Every temporary id found in strings anywhere inside the value. */
export function findTempIds(value: unknown, found: Set<string> = new Set()): Set<string> {
  if (typeof value === 'string') {
    for (const match of value.match(TEMP_ID_PATTERN) ?? []) found.add(match);
  } else if (Array.isArray(value)) {
    for (const item of value) findTempIds(item, found);
  } else if (value && typeof value === 'object') {
    for (const item of Object.values(value)) findTempIds(item, found);
  }
  return found;
}

/** Whether the temporary id occurs in the value (endpoint or body). */
export function containsTempId(value: unknown, tempId: string): boolean {
  if (typeof value === 'string') return value.includes(tempId);
  if (Array.isArray(value)) return value.some((item) => containsTempId(item, tempId));
  if (value && typeof value === 'object') return Object.values(value).some((item) => containsTempId(item, tempId));
  return false;
}

/** The service's id of a created record: `id`, `@id` or `uuid`, last path segment. */
export function serverIdOf(answer: unknown): string | null {
  if (!answer || typeof answer !== 'object') return null;
  for (const field of ['id', '@id', 'uuid']) {
    const value = (answer as Record<string, unknown>)[field];
    if (typeof value === 'string' && value !== '') {
      return value.includes('/') ? value.slice(value.lastIndexOf('/') + 1) : value;
    }
  }
  return null;
}
