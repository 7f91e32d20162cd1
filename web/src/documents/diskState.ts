// What this page knows about each document's file: the hash of the text it
// last read from or wrote to disk (the baseline), which documents are being
// moved or written (their failed reads are not alarms), which files were
// found missing, and which texts this page is writing right now (so its own
// save is never mistaken for an outside change).
import { createObservable } from "../base/observable";
import { fnv1aHex } from "./hash";

export class DiskBaselines {
  private readonly baselines = new Map<string, string>();
  private readonly moving = new Set<string>();
  private readonly writing = new Map<string, Map<string, number>>();
  private readonly unreachable = createObservable<ReadonlySet<string>>(new Set());

  recordBaselineFromText(id: string, text: string): void {
    this.recordBaselineHash(id, fnv1aHex(text));
  }

  recordBaselineHash(id: string, hash: string): void {
    this.baselines.set(id, hash);
    this.moving.delete(id);
  }

  getBaselineHash(id: string): string | null {
    return this.baselines.get(id) ?? null;
  }

  forget(id: string): void {
    this.baselines.delete(id);
    this.moving.delete(id);
    this.writing.delete(id);
    this.clearUnreachable(id);
  }

  markMoving(id: string): void {
    this.moving.add(id);
  }

  unmarkMoving(id: string): void {
    this.moving.delete(id);
  }

  isMoving(id: string): boolean {
    return this.moving.has(id);
  }

  /** Whether the mark was set; clears it. */
  takeMovingMark(id: string): boolean {
    return this.moving.delete(id);
  }

  /** Notes that this page is writing the text with this hash; the answer ends the note. */
  beginWrite(id: string, hash: string): () => void {
    let hashes = this.writing.get(id);
    if (!hashes) {
      hashes = new Map();
      this.writing.set(id, hashes);
    }
    hashes.set(hash, (hashes.get(hash) ?? 0) + 1);
    let ended = false;
    return () => {
      if (ended) return;
      ended = true;
      const current = this.writing.get(id);
      const n = (current?.get(hash) ?? 0) - 1;
      if (!current) return;
      if (n > 0) current.set(hash, n);
      else current.delete(hash);
      if (current.size === 0) this.writing.delete(id);
    };
  }

  isBeingWritten(id: string, hash: string): boolean {
    return this.writing.get(id)?.has(hash) ?? false;
  }

  /** Whether a hash read from disk is what this page knows or is putting there. */
  isKnownDiskHash(id: string, hash: string): boolean {
    return this.getBaselineHash(id) === hash || this.isBeingWritten(id, hash);
  }

  markUnreachable(id: string): void {
    if (this.unreachable.get().has(id)) return;
    this.unreachable.set((s) => new Set([...s, id]));
  }

  clearUnreachable(id: string): void {
    if (!this.unreachable.get().has(id)) return;
    this.unreachable.set((s) => {
      const next = new Set(s);
      next.delete(id);
      return next;
    });
  }

  isUnreachable(id: string): boolean {
    return this.unreachable.get().has(id);
  }

  /** The unreachable set; a new set after every change. */
  unreachableSnapshot(): ReadonlySet<string> {
    return this.unreachable.get();
  }

  subscribeUnreachable(listener: () => void): () => void {
    return this.unreachable.subscribe(listener);
  }
}
