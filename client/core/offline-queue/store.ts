// The offline queue in the key-value store. Entries live under
// "norvane-mutation-{id}". An in-memory index (id -> timestamp) spares reading
// the whole key list on every operation; it is rebuilt when another window
// announces a change.
import { del, delMany, entries, get, getMany, promisifyRequest, set } from 'idb-keyval';
import { kvStore } from '@/core/kv-store';
import type { NewQueueEntry, QueueEntry } from './types';

export const ENTRY_PREFIX = 'norvane-mutation-';
export const OWNER_KEY = 'norvane-queue-owner';
export const LEGACY_OWNER_KEY = 'norvane-mutation-queue-owner';
export const QUEUE_CHANGE_EVENT = 'offline-queue-change';
export const QUEUE_CHANNEL = 'norvane-offline-queue';
const CHANGE_MESSAGE = 'change';

const entryKey = (id: string) => ENTRY_PREFIX + id;
const isEntryKey = (key: IDBValidKey): key is string =>
  typeof key === 'string' && key.startsWith(ENTRY_PREFIX) && key !== LEGACY_OWNER_KEY;

// ---- index ---------------------------------------------------------------

let index: Map<string, number> | null = null;
let building: Promise<Map<string, number>> | null = null;
let generation = 0;

function invalidateIndex(): void {
  index = null;
  building = null;
  generation += 1;
}

function loadIndex(): Promise<Map<string, number>> {
  if (index) return Promise.resolve(index);
  // A window that keeps an index must hear when other windows change the store.
  getChannel();
  if (!building) {
    const startedAt = generation;
    building = entries<IDBValidKey, QueueEntry>(kvStore()).then((all) => {
      const map = new Map<string, number>();
      for (const [key, value] of all) {
        if (isEntryKey(key) && value) map.set(key.slice(ENTRY_PREFIX.length), value.timestamp ?? 0);
      }
      noteTimestamps(map);
      if (startedAt === generation) {
        index = map;
        building = null;
      }
      return map;
    });
    building.catch(() => {
      if (startedAt === generation) building = null;
    });
  }
  return building;
}

function indexSet(id: string, timestamp: number): void {
  if (index) index.set(id, timestamp);
  else invalidateIndex();
}

function indexDelete(id: string): void {
  if (index) index.delete(id);
  else invalidateIndex();
}

// Replay order is by timestamp: two changes queued within the same
// millisecond must still keep their order, so times given out here only grow.
let lastTimestamp = 0;

function nextTimestamp(): number {
  const now = Date.now();
  lastTimestamp = now > lastTimestamp ? now : lastTimestamp + 1;
  return lastTimestamp;
}

function noteTimestamps(map: Map<string, number>): void {
  for (const ts of map.values()) if (ts > lastTimestamp) lastTimestamp = ts;
}

function orderedIds(map: Map<string, number>): string[] {
  return [...map.entries()].sort((a, b) => a[1] - b[1]).map(([id]) => id);
}

// ---- change announcements ------------------------------------------------

let channel: BroadcastChannel | null | undefined;

function getChannel(): BroadcastChannel | null {
  if (channel !== undefined) return channel;
  channel = null;
  if (typeof BroadcastChannel !== 'undefined') {
    try {
      channel = new BroadcastChannel(QUEUE_CHANNEL);
      channel.onmessage = (event: MessageEvent) => {
        if (event.data !== CHANGE_MESSAGE) return;
        // Another window changed the store: our index may be stale.
        invalidateIndex();
        dispatchLocalChange();
      };
    } catch {
      channel = null;
    }
  }
  return channel;
}

function dispatchLocalChange(): void {
  if (typeof window !== 'undefined') window.dispatchEvent(new Event(QUEUE_CHANGE_EVENT));
}

function announceChange(): void {
  dispatchLocalChange();
  try {
    getChannel()?.postMessage(CHANGE_MESSAGE);
  } catch (error) {
    // The other windows miss one refresh; the change itself is stored.
    console.error("Erreur de diffusion de la file d'attente :", error);
  }
}

/** Starts listening to the other windows' announcements. */
export function listenToOtherWindows(): void {
  getChannel();
}

// ---- operations ----------------------------------------------------------

async function readEntry(id: string): Promise<QueueEntry | undefined> {
  return get<QueueEntry>(entryKey(id), kvStore());
}

async function writeEntry(entry: QueueEntry): Promise<void> {
  await loadIndex();
  await set(entryKey(entry.id), entry, kvStore());
  indexSet(entry.id, entry.timestamp);
}

/**
 * Reads and rewrites one entry in a single transaction, so that no other
 * write can slip in between. `change` returns the new entry, null to delete
 * it, or undefined to leave it as it is. Resolves with what was stored after.
 */
async function mutateEntry(
  id: string,
  change: (current: QueueEntry | undefined) => QueueEntry | null | undefined,
): Promise<{ changed: boolean; entry: QueueEntry | undefined }> {
  await loadIndex();
  const key = entryKey(id);
  let outcome: { changed: boolean; entry: QueueEntry | undefined } = { changed: false, entry: undefined };
  await kvStore()('readwrite', (store) =>
    new Promise<void>((resolve, reject) => {
      const read = store.get(key);
      read.onerror = () => reject(read.error);
      read.onsuccess = () => {
        try {
          const current = read.result as QueueEntry | undefined;
          const next = change(current);
          if (next === undefined) {
            outcome = { changed: false, entry: current };
          } else if (next === null) {
            if (current) store.delete(key);
            outcome = { changed: !!current, entry: undefined };
          } else {
            store.put(next, key);
            outcome = { changed: true, entry: next };
          }
          resolve(promisifyRequest(store.transaction));
        } catch (error) {
          reject(error);
        }
      };
    }),
  );
  if (outcome.changed) {
    if (outcome.entry) indexSet(id, outcome.entry.timestamp);
    else indexDelete(id);
    announceChange();
  }
  return outcome;
}

export const queueStore = {
  async enqueue(input: NewQueueEntry): Promise<QueueEntry> {
    listenToOtherWindows();
    await loadIndex();
    const id = crypto.randomUUID();
    const entry: QueueEntry = {
      id,
      endpoint: input.endpoint,
      method: input.method,
      ...(input.body !== undefined ? { body: input.body } : {}),
      idempotencyKey: input.idempotencyKey || id,
      ...(input.clientEntityId ? { clientEntityId: input.clientEntityId } : {}),
      meta: { description: input.meta.description },
      timestamp: nextTimestamp(),
      status: 'pending',
      retryCount: 0,
    };
    await writeEntry(entry);
    announceChange();
    return entry;
  },

  /** Stores under a fixed id, keeping the first timestamp; always a fresh key. */
  async upsert(id: string, input: NewQueueEntry): Promise<QueueEntry> {
    listenToOtherWindows();
    await loadIndex();
    const existing = await readEntry(id);
    const entry: QueueEntry = {
      id,
      endpoint: input.endpoint,
      method: input.method,
      ...(input.body !== undefined ? { body: input.body } : {}),
      idempotencyKey: crypto.randomUUID(),
      ...(input.clientEntityId ? { clientEntityId: input.clientEntityId } : {}),
      meta: { description: input.meta.description },
      timestamp: existing?.timestamp ?? nextTimestamp(),
      status: 'pending',
      retryCount: 0,
    };
    await writeEntry(entry);
    announceChange();
    return entry;
  },

  /** Every entry, oldest first. */
  async getAll(): Promise<QueueEntry[]> {
    const ids = orderedIds(await loadIndex());
    if (ids.length === 0) return [];
    const values = await getMany<QueueEntry>(ids.map(entryKey), kvStore());
    const result: QueueEntry[] = [];
    values.forEach((value, i) => {
      if (value) result.push(value);
      else indexDelete(ids[i]); // removed by another window
    });
    return result.sort((a, b) => a.timestamp - b.timestamp);
  },

  async getPending(includeFailed = false): Promise<QueueEntry[]> {
    const all = await queueStore.getAll();
    return all.filter((e) => e.status === 'pending' || e.status === 'syncing' || (includeFailed && e.status === 'failed'));
  },

  async getCount(): Promise<number> {
    return (await loadIndex()).size;
  },

  async get(id: string): Promise<QueueEntry | undefined> {
    return readEntry(id);
  },

  async update(id: string, fields: Partial<QueueEntry>): Promise<QueueEntry | undefined> {
    const { changed, entry } = await mutateEntry(id, (current) => (current ? { ...current, ...fields, id } : undefined));
    return changed ? entry : undefined;
  },

  /** Merges fields only while the entry still carries `idempotencyKey`; answers whether it did. */
  async updateIfKey(id: string, idempotencyKey: string, fields: Partial<QueueEntry>): Promise<boolean> {
    const { changed } = await mutateEntry(id, (current) =>
      current && current.idempotencyKey === idempotencyKey ? { ...current, ...fields, id } : undefined,
    );
    return changed;
  },

  /** Deletes the entry only while it still carries `idempotencyKey`; answers whether it did. */
  async removeIfKey(id: string, idempotencyKey: string): Promise<boolean> {
    const { changed } = await mutateEntry(id, (current) =>
      current && current.idempotencyKey === idempotencyKey ? null : undefined,
    );
    return changed;
  },

  async remove(id: string): Promise<void> {
    await loadIndex();
    await del(entryKey(id), kvStore());
    indexDelete(id);
    announceChange();
  },

  async clear(): Promise<void> {
    // Read the real key list: another window may have added entries.
    invalidateIndex();
    const ids = [...(await loadIndex()).keys()];
    if (ids.length > 0) await delMany(ids.map(entryKey), kvStore());
    for (const id of ids) indexDelete(id);
    announceChange();
  },

  async findByClientEntityId(tempId: string): Promise<QueueEntry | undefined> {
    const all = await queueStore.getAll();
    return all.find((e) => e.clientEntityId === tempId);
  },

  async getOwner(): Promise<string | null> {
    const store = kvStore();
    const owner = await get<string>(OWNER_KEY, store);
    if (typeof owner === 'string') return owner;
    const legacy = await get<string>(LEGACY_OWNER_KEY, store);
    if (typeof legacy === 'string') {
      await set(OWNER_KEY, legacy, store);
      await del(LEGACY_OWNER_KEY, store);
      return legacy;
    }
    return null;
  },

  async setOwner(owner: string): Promise<void> {
    await set(OWNER_KEY, owner, kvStore());
  },
};
