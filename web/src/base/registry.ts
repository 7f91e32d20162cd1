// A keyed registry on an observable map: the first registration of a key
// wins, and the map object is replaced on every change.
import { createObservable } from "./observable";

export interface Registry<R extends { key: string }> {
  register(record: R): () => void;
  get(): ReadonlyMap<string, R>;
  list(): R[];
  subscribe(listener: () => void): () => void;
  reset(): void;
}

export function createRegistry<R extends { key: string }>(): Registry<R> {
  const store = createObservable<ReadonlyMap<string, R>>(new Map());
  return {
    register(record) {
      if (store.get().has(record.key)) return () => undefined;
      const next = new Map(store.get());
      next.set(record.key, record);
      store.set(next);
      return () => {
        const map = store.get();
        if (map.get(record.key) !== record) return;
        const without = new Map(map);
        without.delete(record.key);
        store.set(without);
      };
    },
    get: store.get,
    list: () => [...store.get().values()],
    subscribe: store.subscribe,
    reset: () => store.set(new Map()),
  };
}
