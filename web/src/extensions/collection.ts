// Small keyed stores shared by every window and kept natively, one JSON
// object (record id → record) per collection. A change re-reads the stored
// object, applies itself to it and writes it back under a lock named after
// the collection that every window of the program shares, so a change
// another window made since this page last read is kept, never written over.
import { invoke } from "../bridge/host";
import { scopedLog } from "../base/logger";
// Its lines carry their scope in their own texts.
const rawLog = scopedLog(null);

export interface CollectionOptions {
  name: string;
  format: "json";
}

export interface CollectionRecord {
  id: string;
}

export interface CollectionBackend {
  /** The stored text, or null when the collection was never written. */
  read(name: string): Promise<string | null>;
  write(name: string, content: string): Promise<void>;
}

export interface Collection<T extends CollectionRecord> {
  get(id: string): Promise<T | undefined>;
  list(): Promise<T[]>;
  put(record: T): Promise<void>;
  remove(id: string): Promise<void>;
}

/** The native extension-data store; the page's collections are global (no workspace scope). */
export const nativeFileBackend: CollectionBackend = {
  read: async (name) => {
    const text = await invoke<string | null>("ext_data_read", { name, scopeKey: null });
    return typeof text === "string" ? text : null;
  },
  write: async (name, content) => {
    await invoke("ext_data_write", { name, content, scopeKey: null });
  },
};

type Stored<T> = Record<string, T>;

/** Runs a task while holding the named lock. */
export type LockRunner = <R>(key: string, task: () => Promise<R>) => Promise<R>;

const pageQueues = new Map<string, Promise<unknown>>();

/** The browser's named locks, shared by every page of this origin; one queue per name in this page where they are missing. */
export const sharedLock: LockRunner = (key, task) => {
  const locks = typeof navigator === "undefined" ? undefined : navigator.locks;
  if (locks) {
    return new Promise((resolve, reject) => {
      locks.request(key, () => task().then(resolve, reject)).catch(reject);
    });
  }
  const run = (pageQueues.get(key) ?? Promise.resolve()).then(task, task);
  pageQueues.set(
    key,
    run.catch(() => undefined),
  );
  return run;
};

const LOCK_PREFIX = "ravlomd-collection:";

const isPlainObject = (v: unknown): v is Record<string, unknown> =>
  typeof v === "object" && v !== null && !Array.isArray(v);

export function createCollection<T extends CollectionRecord>(
  options: CollectionOptions,
  backend: CollectionBackend = nativeFileBackend,
  lock: LockRunner = sharedLock,
): Collection<T> {
  const { name } = options;
  let cache: Stored<T> | null = null;

  /** Anything that is not a plain object reads as empty; text that is not JSON also warns. */
  const read = async (): Promise<Stored<T>> => {
    const text = await backend.read(name);
    if (text === null) return {};
    try {
      const value: unknown = JSON.parse(text);
      return isPlainObject(value) ? (value as Stored<T>) : {};
    } catch (e) {
      rawLog.warn("集合 " + name + " 的 JSON 损坏，按空集合处理：", e);
      return {};
    }
  };

  /** Runs after every earlier operation on this collection, in any window, whatever their outcome. */
  const serial = <R>(task: () => Promise<R>): Promise<R> => lock(LOCK_PREFIX + name, task);

  const loaded = () =>
    serial(async () => {
      cache ??= await read();
      return cache;
    });

  /** The change applied to the stored object as it is now; the cache follows only a successful write. */
  const change = (apply: (current: Stored<T>) => Stored<T> | null) =>
    serial(async () => {
      const current = await read();
      const next = apply(current);
      if (next === null) {
        cache = current;
        return;
      }
      await backend.write(name, JSON.stringify(next));
      cache = next;
    });

  return {
    get: async (id) => (await loaded())[id],
    list: async () => Object.values(await loaded()),
    put: (record) => change((current) => ({ ...current, [record.id]: record })),
    remove: (id) =>
      change((current) => {
        if (!Object.hasOwn(current, id)) return null;
        const next = { ...current };
        delete next[id];
        return next;
      }),
  };
}
