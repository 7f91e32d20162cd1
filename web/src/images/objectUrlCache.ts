import { scopedLog } from "../base/logger";
const log = scopedLog("image-cache");
// Object URLs of image bytes shared by every node view that shows the same
// source: one URL per key while anyone holds it, at most four loads at a time.

export type BytesLoader = () => Promise<Blob | null>;

interface Entry {
  holders: number;
  url: string | null;
  pending: Promise<string | null> | null;
}

const MAX_LOADS = 4;

export interface ObjectUrlCache {
  /** The URL of the key's bytes (null when there are none); every call must be matched by `release`. */
  acquire(key: string, loader: BytesLoader): Promise<string | null>;
  release(key: string): void;
  /** Keys with an entry (for tests and diagnostics). */
  size(): number;
}

export function createObjectUrlCache(
  urls: { create(blob: Blob): string; revoke(url: string): void } = {
    create: (blob) => URL.createObjectURL(blob),
    revoke: (url) => URL.revokeObjectURL(url),
  },
): ObjectUrlCache {
  const entries = new Map<string, Entry>();
  const queue: Array<() => void> = [];
  let running = 0;

  function slot(): Promise<void> {
    if (running < MAX_LOADS) {
      running++;
      return Promise.resolve();
    }
    return new Promise((resolve) => queue.push(resolve));
  }

  function leave(): void {
    const next = queue.shift();
    if (next) next();
    else running--;
  }

  async function load(key: string, entry: Entry, loader: BytesLoader): Promise<string | null> {
    await slot();
    let blob: Blob | null = null;
    try {
      // Everyone left while this waited: nothing to load.
      if (entries.get(key) === entry && entry.holders > 0) blob = await loader();
    } catch (error) {
      log.warn("读取图片失败:", key, error);
    } finally {
      leave();
    }
    entry.pending = null;
    // A failed load leaves the entry to its holders; the next acquire tries again.
    if (entries.get(key) !== entry || entry.holders <= 0 || !blob) return null;
    entry.url = urls.create(blob);
    return entry.url;
  }

  return {
    acquire(key, loader) {
      let entry = entries.get(key);
      if (!entry) {
        entry = { holders: 0, url: null, pending: null };
        entries.set(key, entry);
      }
      entry.holders++;
      if (entry.url) return Promise.resolve(entry.url);
      if (!entry.pending) entry.pending = load(key, entry, loader);
      return entry.pending;
    },
    release(key) {
      const entry = entries.get(key);
      if (!entry) return;
      entry.holders--;
      if (entry.holders > 0) return;
      entries.delete(key);
      if (entry.url) urls.revoke(entry.url);
    },
    size: () => entries.size,
  };
}
