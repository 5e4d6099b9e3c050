// The page's one connection to the IndexedDB key-value store "keyval-store" /
// "keyval", shared by the offline queue and the persisted query cache.
import { createStore, type UseStore } from 'idb-keyval';

let store: UseStore | null = null;

export function kvStore(): UseStore {
  if (!store) store = createStore('keyval-store', 'keyval');
  return store;
}
