// The page's store of images that belong to documents without a folder:
// IndexedDB "markdown-editor-images", object store "images", one record per
// image. One connection is opened on first use and closed when the page goes.

export interface ImageRecord {
  id: string;
  blob: Blob;
  name: string;
  type: string;
  size: number;
  createdAt: number;
}

export const DB_NAME = "markdown-editor-images";
const DB_VERSION = 1;
const STORE = "images";

export interface ImageDb {
  put(record: ImageRecord): Promise<void>;
  get(id: string): Promise<ImageRecord | null>;
  delete(id: string): Promise<void>;
  keys(): Promise<string[]>;
  close(): void;
}

function request<T>(req: IDBRequest<T>): Promise<T> {
  return new Promise((resolve, reject) => {
    req.onsuccess = () => resolve(req.result);
    req.onerror = () => reject(req.error);
  });
}

function done(tx: IDBTransaction): Promise<void> {
  return new Promise((resolve, reject) => {
    tx.oncomplete = () => resolve();
    tx.onerror = () => reject(tx.error);
    tx.onabort = () => reject(tx.error ?? new Error("IndexedDB 事务被中止"));
  });
}

export function createImageDb(factory: () => IDBFactory | undefined = () => globalThis.indexedDB): ImageDb {
  let opening: Promise<IDBDatabase> | null = null;

  function open(): Promise<IDBDatabase> {
    if (opening) return opening;
    const idb = factory();
    if (!idb) return Promise.reject(new Error("IndexedDB 不可用"));
    const req = idb.open(DB_NAME, DB_VERSION);
    req.onupgradeneeded = () => {
      if (!req.result.objectStoreNames.contains(STORE)) req.result.createObjectStore(STORE, { keyPath: "id" });
    };
    opening = request(req).then(
      (db) => {
        // Another page upgrading the database asks us to let go.
        db.onversionchange = () => {
          db.close();
          opening = null;
        };
        return db;
      },
      (error) => {
        opening = null;
        throw error;
      },
    );
    return opening;
  }

  async function run<T>(mode: IDBTransactionMode, body: (store: IDBObjectStore) => IDBRequest<T>): Promise<T> {
    const db = await open();
    const tx = db.transaction(STORE, mode);
    const result = request(body(tx.objectStore(STORE)));
    await done(tx);
    return result;
  }

  return {
    put: async (record) => {
      await run("readwrite", (s) => s.put(record));
    },
    get: async (id) => ((await run("readonly", (s) => s.get(id))) as ImageRecord | undefined) ?? null,
    delete: async (id) => {
      await run("readwrite", (s) => s.delete(id));
    },
    keys: async () => (await run("readonly", (s) => s.getAllKeys())).map(String),
    close() {
      const pending = opening;
      opening = null;
      void pending?.then(
        (db) => db.close(),
        () => undefined,
      );
    },
  };
}

/** A record id: the current time in ms, "-" and 9 random base-36 characters. */
export function newRecordId(now = Date.now(), random: () => number = Math.random): string {
  let tail = "";
  while (tail.length < 9) tail += Math.floor(random() * 36).toString(36);
  return `${now}-${tail}`;
}
