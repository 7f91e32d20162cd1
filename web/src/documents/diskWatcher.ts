// Watches the active document's file for outside changes. While the file's
// metadata stays the same only the metadata is read, ever less often (2 s up
// to 6 s); the text is hashed when the metadata changes, and at least every
// 30 s in case a change kept size and time.
import type { DiskBaselines } from "./diskState";
import type { FileMeta } from "./files";

export const WATCH_START_INTERVAL_MS = 2_000;
export const WATCH_LONGEST_INTERVAL_MS = 6_000;
export const WATCH_MAX_SKIPS = 15;
export const WATCH_FULL_CHECK_MS = 30_000;

export type DiskAlertReason = "diverged" | "unreachable";

export interface DiskWatcherDeps {
  baselines: DiskBaselines;
  readDiskMeta(path: string): Promise<FileMeta>;
  /** `meta`, the file's metadata just read, lets a file this page wrote go unread. */
  readDiskSnapshot(path: string, meta?: FileMeta | null): Promise<{ hash: string }>;
  probeExists(path: string): Promise<boolean>;
  onDiskAlert(id: string, reason: DiskAlertReason): void;
  now?(): number;
}

export class DiskWatcher {
  private readonly now: () => number;
  private id: string | null = null;
  private path: string | null = null;
  private baseline: string | null = null;
  private lastMeta: FileMeta | null = null;
  private skips = 0;
  private interval = WATCH_START_INTERVAL_MS;
  private lastFull = 0;
  private unreachableReported = false;
  private timer: ReturnType<typeof setTimeout> | null = null;
  private paused = false;
  private checking = false;
  // Bumped by watch and stop, so a check still on its way for an earlier
  // file drops its result.
  private generation = 0;

  constructor(private readonly deps: DiskWatcherDeps) {
    this.now = deps.now ?? Date.now;
  }

  watch(id: string, path: string): void {
    this.cancelTimer();
    this.generation++;
    this.id = id;
    this.path = path;
    this.baseline = null;
    this.lastMeta = null;
    this.skips = 0;
    this.interval = WATCH_START_INTERVAL_MS;
    this.lastFull = this.now();
    this.unreachableReported = false;
    if (!this.paused) void this.check();
  }

  stop(): void {
    this.cancelTimer();
    this.generation++;
    this.id = null;
    this.path = null;
  }

  pause(): void {
    this.paused = true;
    this.cancelTimer();
  }

  resume(): void {
    if (!this.paused) return;
    this.paused = false;
    if (this.id !== null) void this.check();
  }

  /** The delay before the next check (for the editor area's diagnostics). */
  currentInterval(): number {
    return this.interval;
  }

  private cancelTimer(): void {
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = null;
  }

  private schedule(): void {
    this.cancelTimer();
    if (this.paused || this.id === null) return;
    this.timer = setTimeout(() => {
      this.timer = null;
      void this.check();
    }, this.interval);
  }

  private async check(): Promise<void> {
    if (this.checking || this.id === null || this.path === null) return;
    this.checking = true;
    const gen = this.generation;
    const id = this.id;
    const path = this.path;
    try {
      await this.checkOnce(gen, id, path);
    } finally {
      this.checking = false;
      if (gen === this.generation) this.schedule();
    }
  }

  private async checkOnce(gen: number, id: string, path: string): Promise<void> {
    const { baselines } = this.deps;
    let meta: FileMeta | null = null;
    try {
      meta = await this.deps.readDiskMeta(path);
    } catch {
      meta = null;
    }
    if (gen !== this.generation) return;

    if (meta === null) {
      this.lastMeta = null;
      this.skips = 0;
    } else {
      const same = this.lastMeta !== null && this.lastMeta.mtimeMs === meta.mtimeMs && this.lastMeta.size === meta.size;
      if (same && this.now() - this.lastFull < WATCH_FULL_CHECK_MS && this.skips < WATCH_MAX_SKIPS) {
        this.skips++;
        if (this.skips % 4 === 0) this.interval = Math.min(this.interval * 2, WATCH_LONGEST_INTERVAL_MS);
        return;
      }
      this.skips = 0;
      this.lastMeta = meta;
    }

    this.interval = WATCH_START_INTERVAL_MS;
    let hash: string | null = null;
    try {
      hash = (await this.deps.readDiskSnapshot(path, meta)).hash;
    } catch {
      hash = null;
    }
    if (gen !== this.generation) return;
    this.lastFull = this.now();

    if (hash !== null) {
      // Only a successful read re-arms the unreachable report, so a vanished
      // file is reported once, not at every check.
      this.unreachableReported = false;
      if (this.baseline === null || baselines.isKnownDiskHash(id, hash)) {
        this.baseline = hash;
        return;
      }
      if (hash !== this.baseline) {
        this.baseline = hash;
        this.deps.onDiskAlert(id, "diverged");
      }
      return;
    }

    if (baselines.takeMovingMark(id)) return;
    if (this.baseline === null || this.unreachableReported) return;
    let exists = true;
    try {
      exists = await this.deps.probeExists(path);
    } catch {
      exists = true;
    }
    if (gen !== this.generation || exists) return;
    this.unreachableReported = true;
    this.deps.onDiskAlert(id, "unreachable");
  }
}
