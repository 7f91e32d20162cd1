// The viewer's loaded images: least recently used, at most 12, keyed by the
// workspace lease, the attempt and the path. A failed load leaves no entry.

export interface LoadedImage {
  src: string;
  width: number;
  height: number;
}

export const VIEWER_CACHE_SIZE = 12;

export function viewerCacheKey(lease: { configId: string; generation: number }, attempt: number, path: string): string {
  return `${lease.configId}:${lease.generation}:${attempt}:${path}`;
}

export function createViewerCache(limit = VIEWER_CACHE_SIZE) {
  const entries = new Map<string, Promise<LoadedImage>>();
  return {
    /** The entry of the key, loaded once; a hit becomes the newest. */
    get(key: string, load: () => Promise<LoadedImage>): Promise<LoadedImage> {
      const known = entries.get(key);
      if (known) {
        entries.delete(key);
        entries.set(key, known);
        return known;
      }
      const pending = load();
      entries.set(key, pending);
      pending.catch(() => {
        if (entries.get(key) === pending) entries.delete(key);
      });
      while (entries.size > limit) entries.delete(entries.keys().next().value!);
      return pending;
    },
    has: (key: string) => entries.has(key),
    size: () => entries.size,
  };
}
