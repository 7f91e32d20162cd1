// Where a window keeps its tabs: the window "main" in local storage, so they
// come back after a restart; every other window in the page's session
// storage, so they survive a reload of that window's page and go with it.
import { pageStorage } from "../preferences/pageStorage";
import { storedFormOf, type Workset } from "./worksets";
import { scopedLog } from "../base/logger";
const log = scopedLog("sessionRuntime");

export const WORKSET_KEY_PREFIX = "rvmd-editor-workset:";

export interface WorksetStorage {
  /** The stored value parsed, or undefined when nothing (or nothing readable) is stored. */
  read(): unknown;
  /** Throws when the value cannot be written. */
  write(ws: Workset): void;
}

type KeyValue = Pick<Storage, "getItem" | "setItem">;

/** `label` names the window; as a function it is read at each use (the window slot is fixed only during the boot). */
export function createWorksetStorage(
  label: string | (() => string),
  storageFor: (persistent: boolean) => KeyValue | null,
): WorksetStorage {
  const labelNow = typeof label === "function" ? label : () => label;
  const keyNow = () => WORKSET_KEY_PREFIX + labelNow();
  const area = () => storageFor(labelNow() === "main");
  return {
    read() {
      let text: string | null = null;
      try {
        text = area()?.getItem(keyNow()) ?? null;
      } catch (e) {
        log.warn("读取标签状态失败（按未保存处理）:", e);
        return undefined;
      }
      if (text === null) return undefined;
      try {
        return JSON.parse(text) as unknown;
      } catch {
        // Malformed text is sanitised like any other bad value.
        return null;
      }
    },
    write(ws) {
      const target = area();
      if (!target) throw new Error("[sessionRuntime] 页面存储不可用");
      target.setItem(keyNow(), JSON.stringify(storedFormOf(ws)));
    },
  };
}

const persistentArea: KeyValue = {
  getItem: (key) => pageStorage.getItemSync(key),
  setItem: (key, text) => pageStorage.setItemSync(key, text),
};

/** Local storage through the page's storage wrapper; the browser's session storage. */
export function browserStorageFor(persistent: boolean): KeyValue | null {
  if (persistent) return persistentArea;
  try {
    return globalThis.sessionStorage ?? null;
  } catch {
    return null;
  }
}
