import { scopedLog } from "../base/logger";
const log = scopedLog("sessionRuntime");
// The start-up guard of a window: the document a start opens on its own is
// noted in the window's storage before the open begins, and the note is
// cleared once the editor has shown it. A note that is still there at the
// next start means that start never finished opening the document (the
// page hung on it or died), so the document is not opened on its own again:
// the user opens it when they choose to.

export const OPEN_GUARD_KEY_PREFIX = "rvmd-opening:";

/** What was being opened: a document of the library, or a file by its path. */
export interface OpenNote {
  id?: string;
  path?: string;
}

export interface OpenGuard {
  /** The note an earlier start left behind, or null when its open finished. */
  unfinished(): OpenNote | null;
  begin(note: OpenNote): void;
  finish(): void;
}

type KeyValue = Pick<Storage, "getItem" | "setItem">;

export function createOpenGuard(
  label: string | (() => string),
  storageFor: (persistent: boolean) => KeyValue | null,
): OpenGuard {
  const labelNow = typeof label === "function" ? label : () => label;
  const area = () => storageFor(labelNow() === "main");
  const key = () => OPEN_GUARD_KEY_PREFIX + labelNow();
  const write = (text: string) => {
    try {
      area()?.setItem(key(), text);
    } catch (e) {
      log.warn("无法记录正在打开的文档:", e);
    }
  };
  return {
    unfinished() {
      try {
        const text = area()?.getItem(key());
        if (!text) return null;
        const note = JSON.parse(text) as OpenNote;
        return typeof note?.id === "string" || typeof note?.path === "string" ? note : null;
      } catch {
        return null;
      }
    },
    begin: (note) => write(JSON.stringify(note)),
    finish: () => write(""),
  };
}

/** Whether a library document is the one a note names. */
export function noteNames(note: OpenNote | null, doc: { id: string; filePath?: string }): boolean {
  if (!note) return false;
  return note.id === doc.id || (note.path !== undefined && note.path === doc.filePath);
}
