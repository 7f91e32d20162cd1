// The window's update store: what is known about a newer version, the
// download's progress and the last failure, with the last found update kept
// in page storage so that every window and the next start know it too.
import { useSyncExternalStore } from "react";
import { createObservable } from "../base/observable";
import type { PageStorage } from "../preferences/pageStorage";

export type UpdatePhase = "idle" | "available" | "downloading" | "ready" | "error";
export type UpdateErrorStage = "check" | "download" | "install";

export interface AvailableUpdate {
  version: string;
  notes: string | null;
  pubDate: string | null;
}

export interface UpdateStatus {
  phase: UpdatePhase;
  available: AvailableUpdate | null;
  receivedBytes: number;
  totalBytes: number | null;
  errorStage: UpdateErrorStage | null;
  errorMessage: string | null;
}

export const UPDATE_KEYS = {
  available: "update-available",
  lastCheckAt: "update-last-check-at",
  dismissedVersion: "update-dismissed-version",
  installId: "update-install-id",
  pendingInstall: "update-pending-install",
  lastHeartbeatAt: "update-last-heartbeat-at",
} as const;

export const INITIAL_STATUS: UpdateStatus = Object.freeze({
  phase: "idle",
  available: null,
  receivedBytes: 0,
  totalBytes: null,
  errorStage: null,
  errorMessage: null,
});

function readRecord(text: string | null): AvailableUpdate | null {
  if (!text) return null;
  try {
    const v = JSON.parse(text) as Record<string, unknown>;
    if (!v || typeof v !== "object" || typeof v.version !== "string") return null;
    return {
      version: v.version,
      notes: typeof v.notes === "string" ? v.notes : null,
      pubDate: typeof v.pubDate === "string" ? v.pubDate : null,
    };
  } catch {
    return null;
  }
}

const sameRecord = (a: AvailableUpdate | null, b: AvailableUpdate | null) =>
  a === b || (a !== null && b !== null && a.version === b.version && a.notes === b.notes && a.pubDate === b.pubDate);

export function createUpdateStore(storage: PageStorage, announce: () => void) {
  const status = createObservable<UpdateStatus>(INITIAL_STATUS);
  const dialogOpen = createObservable(false);
  const patch = (change: Partial<UpdateStatus>) => status.set((s) => ({ ...s, ...change }));

  function reload(): void {
    const record = readRecord(storage.getItemSync(UPDATE_KEYS.available));
    const current = status.get();
    if (current.phase === "downloading" || current.phase === "ready") {
      patch({ available: record });
      return;
    }
    if (!record) {
      status.set(INITIAL_STATUS);
      return;
    }
    patch({ phase: current.phase === "error" ? "error" : "available", available: record });
  }

  /** Stores a found update (or none); true when the stored record changed. */
  async function storeFound(record: AvailableUpdate | null): Promise<boolean> {
    const stored = readRecord(storage.getItemSync(UPDATE_KEYS.available));
    const differs = !sameRecord(stored, record);
    try {
      if (record) storage.setItemSync(UPDATE_KEYS.available, JSON.stringify(record));
      else await storage.removeItem(UPDATE_KEYS.available);
    } catch {
      return false;
    }
    reload();
    if (differs) announce();
    return differs;
  }

  return {
    status,
    dialogOpen,
    reload,
    storeFound,
    rememberCheck(now: number): void {
      try {
        storage.setItemSync(UPDATE_KEYS.lastCheckAt, String(now));
      } catch {
        /* the next tick checks again */
      }
    },
    dismiss(): void {
      const version = status.get().available?.version;
      if (!version) return;
      try {
        storage.setItemSync(UPDATE_KEYS.dismissedVersion, version);
      } catch {
        return;
      }
      announce();
    },
    startDownloading: () =>
      patch({ phase: "downloading", receivedBytes: 0, totalBytes: null, errorStage: null, errorMessage: null }),
    progress: (receivedBytes: number, totalBytes: number | null) => patch({ receivedBytes, totalBytes }),
    ready: () => patch({ phase: "ready", errorStage: null, errorMessage: null }),
    error: (stage: UpdateErrorStage, message: string) =>
      patch({ phase: "error", errorStage: stage, errorMessage: message }),
  };
}

export type UpdateStore = ReturnType<typeof createUpdateStore>;

export function useObservable<T>(o: { get(): T; subscribe(l: () => void): () => void }): T {
  return useSyncExternalStore(o.subscribe, o.get, o.get);
}
