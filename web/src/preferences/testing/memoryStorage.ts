// A Map-backed stand-in for local storage, for tests of modules that keep
// data in page storage.
import type { StorageLike } from "../pageStorage";

export class MemoryStorage implements StorageLike {
  private readonly map = new Map<string, string>();
  /** When set, every call throws it (a browser that refuses storage). */
  failWith: unknown = null;
  /** When set, setItem throws it (storage full). */
  failWritesWith: unknown = null;

  private check(): void {
    if (this.failWith !== null) throw this.failWith;
  }
  getItem(key: string): string | null {
    this.check();
    return this.map.has(key) ? (this.map.get(key) as string) : null;
  }
  setItem(key: string, value: string): void {
    this.check();
    if (this.failWritesWith !== null) throw this.failWritesWith;
    this.map.set(key, String(value));
  }
  removeItem(key: string): void {
    this.check();
    this.map.delete(key);
  }
  clear(): void {
    this.check();
    this.map.clear();
  }
  key(index: number): string | null {
    this.check();
    return [...this.map.keys()][index] ?? null;
  }
  get length(): number {
    this.check();
    return this.map.size;
  }
}
