// What the shell uses of documents and drafts. The document library installs
// the real operations; the window slot is complete here because the boot
// needs it before anything else has loaded.
import type { ComponentType } from "react";
import { createObservable, type Observable } from "../base/observable";
import { currentWindowLabel, isNativeShell } from "../bridge/host";
import { createPort, notInstalled } from "./port";

export type OpenOutcome = "opened" | "stale" | "missing-location" | "held-elsewhere";

export interface DocumentSessionState {
  activeDocId: string | null;
}

export interface DocumentsPort {
  /** The window's document state; the shell reads `activeDocId` from it. */
  sessionStore: Observable<DocumentSessionState>;
  openFileByPath(path: string, options?: { preview?: boolean; revealSourceLine?: number; announceSuccess?: boolean }): Promise<OpenOutcome>;
  displayNameOf(document: { filePath?: string | null; tentativeName?: string | null }): string;
  flushDraftMirror(): Promise<boolean>;
  grantFileScope(path: string): Promise<void>;
  grantDirScope(path: string, recursive: boolean): Promise<boolean>;
  EditorTabBar: ComponentType<Record<string, unknown>> | null;
  DocumentEmptyState: ComponentType<{ onCreate(): void; onImport(): void; onLoadSample(): void; hasDocuments: boolean }> | null;
  DocumentList: ComponentType<Record<string, unknown>> | null;
}

export const documentsPort = createPort<DocumentsPort>("documents", {
  sessionStore: createObservable<DocumentSessionState>({ activeDocId: null }),
  openFileByPath: () => Promise.reject(notInstalled("documents", "openFileByPath")),
  displayNameOf: (doc) => doc.tentativeName?.trim() || "",
  flushDraftMirror: async () => false,
  grantFileScope: async () => undefined,
  grantDirScope: async () => false,
  EditorTabBar: null,
  DocumentEmptyState: null,
  DocumentList: null,
});

const SLOT_KEY = "rvmd-window-slot";
let windowSlot: string | null = null;

function randomBase36(length: number): string {
  let out = "";
  while (out.length < length) out += Math.floor(Math.random() * 36).toString(36);
  return out;
}

/** Fixes the window's slot id once: the window label in the program, a per-tab id in a browser. */
export async function initWindowSlot(): Promise<void> {
  if (windowSlot !== null) return;
  if (isNativeShell()) {
    const label = currentWindowLabel();
    if (label === null) throw new Error("[windowSlot] 取不到窗口标签");
    windowSlot = label;
    return;
  }
  let slot: string | null = null;
  try {
    slot = sessionStorage.getItem(SLOT_KEY);
  } catch {
    slot = null;
  }
  if (!slot) {
    slot = `tab-${Date.now().toString(36)}-${randomBase36(8)}`;
    try {
      sessionStorage.setItem(SLOT_KEY, slot);
    } catch {
      /* the id still holds for this page */
    }
  }
  windowSlot = slot;
}

export function getWindowSlot(): string {
  if (windowSlot === null) throw new Error("[windowSlot] 尚未初始化：initWindowSlot 必须在任何读取之前完成");
  return windowSlot;
}
