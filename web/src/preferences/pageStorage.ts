// The page's key-value storage over local storage, shared by every window of
// the program (one persistent web context). Every page module that keeps
// data in local storage goes through this wrapper.

/** The slice of the Web Storage interface the wrapper needs. */
export interface StorageLike {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
  removeItem(key: string): void;
  clear(): void;
  key(index: number): string | null;
  readonly length: number;
}

export class StorageWriteError extends Error {
  readonly key: string;
  readonly cause: unknown;
  constructor(key: string, cause: unknown) {
    super(`写入失败: key="${key}"`);
    this.name = "StorageWriteError";
    this.key = key;
    this.cause = cause;
  }
}

export interface StorageRead {
  ok: boolean;
  value: string | null;
}

export interface PageStorage {
  getItem(key: string): Promise<string | null>;
  getItemResult(key: string): Promise<StorageRead>;
  /** A read that never answers from a cache; the document index relies on it. */
  getItemFresh(key: string): Promise<StorageRead>;
  setItem(key: string, text: string): Promise<void>;
  removeItem(key: string): Promise<void>;
  clear(): Promise<void>;
  keys(prefix?: string): Promise<string[]>;
  getItemSync(key: string): string | null;
  getItemSyncResult(key: string): StorageRead;
  setItemSync(key: string, text: string): void;
  /** Calls the listener with the new text when another page of this origin changes the key. */
  subscribe(key: string, listener: (text: string | null) => void): () => void;
  ready(): Promise<void>;
  isReady(): boolean;
  flush(): Promise<void>;
}

interface StorageEventSource {
  addEventListener(type: "storage", listener: (e: StorageEvent) => void): void;
  removeEventListener(type: "storage", listener: (e: StorageEvent) => void): void;
}

/**
 * `storage` answers the backing store or throws (a browser may refuse local
 * storage outright); `events` delivers other pages' storage events.
 */
export function createPageStorage(storage: () => StorageLike, events?: () => StorageEventSource | null): PageStorage {
  let readyFlag = false;

  const readSync = (key: string): StorageRead => {
    try {
      return { ok: true, value: storage().getItem(key) };
    } catch {
      return { ok: false, value: null };
    }
  };

  const allKeys = (prefix?: string): string[] => {
    try {
      const s = storage();
      const out: string[] = [];
      for (let i = 0; i < s.length; i++) {
        const k = s.key(i);
        if (k !== null && (prefix === undefined || k.startsWith(prefix))) out.push(k);
      }
      return out;
    } catch {
      return [];
    }
  };

  return {
    getItem: async (key) => readSync(key).value,
    getItemResult: async (key) => readSync(key),
    getItemFresh: async (key) => readSync(key),
    async setItem(key, text) {
      try {
        storage().setItem(key, text);
      } catch (e) {
        throw new StorageWriteError(key, e);
      }
    },
    async removeItem(key) {
      try {
        storage().removeItem(key);
      } catch {
        // A key that cannot be removed is simply left.
      }
    },
    async clear() {
      try {
        storage().clear();
      } catch {
        // Nothing to do when storage refuses.
      }
    },
    keys: async (prefix) => allKeys(prefix),
    getItemSync: (key) => readSync(key).value,
    getItemSyncResult: readSync,
    setItemSync(key, text) {
      storage().setItem(key, text);
    },
    subscribe(key, listener) {
      const source = events?.() ?? null;
      if (!source) return () => undefined;
      const onStorage = (e: StorageEvent) => {
        if (e.key === key) listener(e.newValue);
      };
      source.addEventListener("storage", onStorage);
      return () => source.removeEventListener("storage", onStorage);
    },
    async ready() {
      readyFlag = true;
    },
    isReady: () => readyFlag,
    async flush() {},
  };
}

function browserStorage(): StorageLike {
  if (typeof localStorage === "undefined") throw new Error("本地存储不可用");
  return localStorage;
}

function browserEvents(): StorageEventSource | null {
  return typeof window === "undefined" ? null : window;
}

export const pageStorage: PageStorage = createPageStorage(browserStorage, browserEvents);

/** The same wrapper under the name the shell uses for plain reads and writes. */
