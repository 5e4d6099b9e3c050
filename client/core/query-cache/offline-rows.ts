// Changes that work offline: the change goes through the API client and,
// when it was queued, the cached lists show it at once as pending.
import type { QueryKey } from '@tanstack/react-query';
import { apiError } from '@/core/transport/errors';
import { queueStore } from '@/core/offline-queue/store';
import { isTempId, newTempId } from '@/core/temp-ids';
import { queryClient } from './client';

export type Row = { id: string; [field: string]: unknown };
export type ListPage<R extends Row = Row> = { items: R[]; [field: string]: unknown };

export const NEVER_CREATED_MESSAGE = "Cet élément n'a jamais été créé : sa mise en file a été supprimée.";

export function isOfflinePending(row: unknown): boolean {
  return !!row && typeof row === 'object' && (row as { __offlinePending?: unknown }).__offlinePending === true;
}

export function isQueuedOffline(result: unknown): boolean {
  return !!result && typeof result === 'object' && (result as { __queuedOffline?: unknown }).__queuedOffline === true;
}

// ---- pure list changes ---------------------------------------------------

export function insertRow<R extends Row>(items: R[], row: R, position: 'start' | 'end'): R[] {
  const marked = { ...row, __offlinePending: true } as R;
  const rest = items.filter((item) => item.id !== row.id);
  return position === 'end' ? [...rest, marked] : [marked, ...rest];
}

/** The row `id` with `fields` merged in; the other rows as they are. */
export function mergeRow<R extends Row>(items: R[], id: string, fields: Partial<R>): R[] {
  return items.map((item) => (item.id === id ? ({ ...item, ...fields } as R) : item));
}

/** The row `id` with `fields` merged in, marked as waiting in the offline queue. */
export function patchRow<R extends Row>(items: R[], id: string, fields: Partial<R>): R[] {
  return mergeRow(items, id, { ...fields, __offlinePending: true } as Partial<R>);
}

export function dropRow<R extends Row>(items: R[], id: string): R[] {
  return items.filter((item) => item.id !== id);
}

function hasItems(data: unknown): data is ListPage {
  return !!data && typeof data === 'object' && Array.isArray((data as ListPage).items);
}

/** Applies a change to the `items` of every cached list under the key prefix. */
export function updateCachedLists(queryKey: QueryKey, change: (items: Row[]) => Row[]): void {
  for (const [key, data] of queryClient.getQueriesData({ queryKey })) {
    if (!hasItems(data)) continue;
    queryClient.setQueryData(key, { ...data, items: change(data.items) });
  }
}

// ---- operations ----------------------------------------------------------

export async function createOrQueue<R extends Row, Res = unknown>(
  build: (tempId: string) => R,
  send: (tempId: string, row: R) => Promise<Res>,
  queryKey: QueryKey,
  position: 'start' | 'end' = 'start',
): Promise<{ queued: boolean; item: R; result: Res }> {
  const tempId = newTempId();
  const item = build(tempId);
  const result = await send(tempId, item);
  if (isQueuedOffline(result)) {
    updateCachedLists(queryKey, (items) => insertRow(items, item, position));
    return { queued: true, item, result };
  }
  void queryClient.invalidateQueries({ queryKey });
  return { queued: false, item, result };
}

export async function updateOrQueue<R extends Row>(
  id: string,
  body: Record<string, unknown>,
  optimistic: Partial<R>,
  queryKey: QueryKey,
  send: () => Promise<unknown>,
): Promise<{ queued: boolean; mergedIntoCreate: boolean }> {
  if (isTempId(id)) {
    const creation = await queueStore.findByClientEntityId(id);
    if (!creation) {
      updateCachedLists(queryKey, (items) => dropRow(items, id));
      throw apiError(NEVER_CREATED_MESSAGE, 0, true);
    }
    const queuedBody = creation.body && typeof creation.body === 'object' ? (creation.body as Record<string, unknown>) : {};
    await queueStore.upsert(creation.id, {
      endpoint: creation.endpoint,
      method: creation.method,
      body: { ...queuedBody, ...body },
      clientEntityId: creation.clientEntityId,
      meta: { description: creation.meta.description },
    });
    updateCachedLists(queryKey, (items) => patchRow(items, id, optimistic as Partial<Row>));
    return { queued: true, mergedIntoCreate: true };
  }
  const result = await send();
  if (isQueuedOffline(result)) {
    updateCachedLists(queryKey, (items) => patchRow(items, id, optimistic as Partial<Row>));
    return { queued: true, mergedIntoCreate: false };
  }
  // Accepted: the cached lists show the change at once, then are read again. Until then, and
  // in the copy of the cache kept for the next start, the row never shows its older state.
  updateCachedLists(queryKey, (items) => mergeRow(items, id, optimistic as Partial<Row>));
  void queryClient.invalidateQueries({ queryKey });
  return { queued: false, mergedIntoCreate: false };
}

export async function removeOrQueue(
  id: string,
  queryKey: QueryKey,
  send: () => Promise<unknown>,
): Promise<{ queued: boolean; cancelledLocally: boolean }> {
  if (isTempId(id)) {
    const creation = await queueStore.findByClientEntityId(id);
    if (creation) await queueStore.remove(creation.id);
    updateCachedLists(queryKey, (items) => dropRow(items, id));
    return { queued: true, cancelledLocally: true };
  }
  const result = await send();
  if (isQueuedOffline(result)) {
    updateCachedLists(queryKey, (items) => dropRow(items, id));
    return { queued: true, cancelledLocally: false };
  }
  void queryClient.invalidateQueries({ queryKey });
  return { queued: false, cancelledLocally: false };
}
