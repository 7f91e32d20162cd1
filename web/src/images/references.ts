import { scopedLog } from "../base/logger";
const log = scopedLog("image-refs");
// Which kept images ("idb://" records) may still be needed, and the one place
// that deletes the others. A record is never deleted because an edit removed
// its image: undo, cut and paste, copies between documents and windows still
// point at it, and for a document without a folder it is the only copy.
//
// Every page records the keys it has ever seen in a document of its own
// (loaded, pasted, undone: undo can only bring back what was there before) and
// publishes that set under its instance id while it lives, holding a Web Lock
// of the same name. The keys of the last copy or cut are kept as the
// clipboard's. Collection keeps every key that a live page has seen, that the
// clipboard holds, or that any stored document text or draft mentions; it
// runs under one lock for all windows, and any text it cannot read stops it.

export interface SyncStorage {
  getItemSync(key: string): string | null;
  setItemSync(key: string, text: string): void;
  removeItem(key: string): Promise<void> | void;
  keys(prefix?: string): Promise<string[]>;
}

export interface KeptImageStore {
  keys(): Promise<string[]>;
  delete(id: string): Promise<void>;
}

export const PAGE_KEYS_PREFIX = "ravlomd-image-refs:";
export const CLIPBOARD_KEYS = "ravlomd-image-clipboard";
const PAGE_LOCK_PREFIX = "ravlomd-image-page:";
const COLLECT_LOCK = "ravlomd-image-gc";
const KEY_PATTERN = /idb:\/\/([A-Za-z0-9_-]+)/g;

/** The kept-image keys an "idb://" text mentions. */
export function keysInText(text: string): string[] {
  return [...text.matchAll(KEY_PATTERN)].map((m) => m[1]!);
}

function parseKeys(text: string | null): string[] {
  if (!text) return [];
  try {
    const value = JSON.parse(text) as unknown;
    return Array.isArray(value) ? value.filter((k): k is string => typeof k === "string") : [];
  } catch {
    return [];
  }
}

export interface ReferenceDeps {
  storage: SyncStorage;
  /** Web Locks, when the page has them; without them every published set counts as live. */
  locks?: LockManager | null;
  instanceId: string;
}

/** Where collection reads the texts that may mention kept images; a throw stops the collection. */
export type TextSource = () => AsyncIterable<string>;

export type CollectOutcome =
  { kind: "busy" } | { kind: "stopped"; error: unknown } | { kind: "done"; deleted: string[] };

export function createImageReferences(deps: ReferenceDeps) {
  const seen = new Set<string>();
  const ownKey = PAGE_KEYS_PREFIX + deps.instanceId;
  let started = false;

  function publish(): void {
    try {
      deps.storage.setItemSync(ownKey, JSON.stringify([...seen]));
    } catch (error) {
      log.warn("记录在用图片失败:", error);
    }
  }

  /** Marks the page as live for as long as it runs. */
  function start(): void {
    if (started) return;
    started = true;
    publish();
    void deps.locks
      ?.request(PAGE_LOCK_PREFIX + deps.instanceId, () => new Promise<void>(() => undefined))
      .catch(() => undefined);
  }

  async function liveInstances(): Promise<Set<string> | null> {
    if (!deps.locks) return null;
    const state = await deps.locks.query();
    const names = [...(state.held ?? []), ...(state.pending ?? [])].map((l) => l.name ?? "");
    return new Set(names.filter((n) => n.startsWith(PAGE_LOCK_PREFIX)).map((n) => n.slice(PAGE_LOCK_PREFIX.length)));
  }

  async function liveKeys(): Promise<Set<string>> {
    const live = new Set(seen);
    for (const key of parseKeys(deps.storage.getItemSync(CLIPBOARD_KEYS))) live.add(key);
    const instances = await liveInstances();
    for (const entry of await deps.storage.keys(PAGE_KEYS_PREFIX)) {
      const instance = entry.slice(PAGE_KEYS_PREFIX.length);
      if (entry === ownKey) continue;
      if (instances && !instances.has(instance)) {
        await deps.storage.removeItem(entry);
        continue;
      }
      for (const key of parseKeys(deps.storage.getItemSync(entry))) live.add(key);
    }
    return live;
  }

  async function collectNow(store: KeptImageStore, texts: TextSource): Promise<CollectOutcome> {
    try {
      const live = await liveKeys();
      const candidates = new Set((await store.keys()).filter((k) => !live.has(k)));
      if (candidates.size === 0) return { kind: "done", deleted: [] };
      for await (const text of texts()) {
        for (const key of keysInText(text)) candidates.delete(key);
        if (candidates.size === 0) return { kind: "done", deleted: [] };
      }
      const deleted: string[] = [];
      for (const key of candidates) {
        await store.delete(key);
        deleted.push(key);
      }
      return { kind: "done", deleted };
    } catch (error) {
      return { kind: "stopped", error };
    }
  }

  return {
    start,
    /** Records keys seen in one of this page's documents (before their record is written, for new ones). */
    remember(keys: Iterable<string>): void {
      let added = false;
      for (const key of keys) {
        if (seen.has(key)) continue;
        seen.add(key);
        added = true;
      }
      if (added) publish();
    },
    /** The keys of what was just copied or cut: the clipboard now holds them. */
    holdClipboard(keys: readonly string[]): void {
      try {
        deps.storage.setItemSync(CLIPBOARD_KEYS, JSON.stringify([...new Set(keys)]));
      } catch (error) {
        log.warn("记录剪贴板中的图片失败:", error);
      }
    },
    /** The page goes: its documents and undo histories go with it. */
    end(): void {
      void deps.storage.removeItem(ownKey);
    },
    seenKeys: (): ReadonlySet<string> => seen,
    /** Deletes the records nothing can reach any more; one collection at a time across windows. */
    async collect(store: KeptImageStore, texts: TextSource): Promise<CollectOutcome> {
      if (!deps.locks) return collectNow(store, texts);
      let outcome: CollectOutcome = { kind: "busy" };
      await deps.locks.request(COLLECT_LOCK, { ifAvailable: true }, async (lock) => {
        if (lock) outcome = await collectNow(store, texts);
      });
      return outcome;
    },
  };
}

export type ImageReferences = ReturnType<typeof createImageReferences>;
