// Ids of records created offline, until the replay swaps in the service's ids.
export const TEMP_ID_PREFIX = 'offline-';

export function newTempId(): string {
  return TEMP_ID_PREFIX + crypto.randomUUID();
}

export function isTempId(value: unknown): value is string {
  return typeof value === 'string' && value.startsWith(TEMP_ID_PREFIX);
}
