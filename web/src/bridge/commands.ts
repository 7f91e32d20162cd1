// Thin wrappers of the native commands whose failure rule is fixed for the
// whole page. A failure the user need not see is logged under its component
// prefix and answered with a neutral value; the others go up to the caller.
import { invoke, isNativeShell } from "./host";
import { scopedLog } from "../base/logger";
// Its lines carry their scope in their own texts.
const rawLog = scopedLog(null);

export const FAILURE_PREFIX = {
  stateSync: "[stateSync] 状态变更广播失败:",
  reveal: "[shell] 在文件夹中显示失败:",
  openWithSystem: "[shell] 用系统程序打开失败:",
  leaseRelease: "[docLease] 释放租约失败（窗口销毁时会兜底释放）:",
  bootTiming: "[boot-timing] 未取得进程启动时刻（启动里程碑将缺少导航之前的部分）:",
} as const;

/** A WeChat proxy failure that carries the proxy's own classification. */
export class WechatIpcError extends Error {
  readonly kind: "network" | "rejected" | "upstream";
  constructor(kind: "network" | "rejected" | "upstream", message: string) {
    super(message);
    this.name = "WechatIpcError";
    this.kind = kind;
  }
}

function messageOf(reason: unknown): string {
  if (typeof reason === "string") return reason;
  if (reason instanceof Error) return reason.message;
  if (reason && typeof reason === "object" && typeof (reason as { message?: unknown }).message === "string")
    return (reason as { message: string }).message;
  return String(reason);
}

/** Turns a rejection of `wechat_api` or `wechat_image_bytes` into an Error. */
export function wechatError(reason: unknown): Error {
  if (reason && typeof reason === "object" && !(reason instanceof Error)) {
    const { kind } = reason as { kind?: unknown };
    if (kind === "network" || kind === "rejected" || kind === "upstream")
      return new WechatIpcError(kind, messageOf(reason));
  }
  return reason instanceof Error ? reason : new Error(messageOf(reason));
}

/** Any rejection of the PDF export becomes an ordinary error with its message. */
export function pdfExportError(reason: unknown): Error {
  return reason instanceof Error ? reason : new Error(messageOf(reason));
}

export async function notifyStateChanged(kind: string): Promise<void> {
  if (!isNativeShell()) return;
  try {
    await invoke("notify_state_changed", { kind });
  } catch (e) {
    rawLog.error(FAILURE_PREFIX.stateSync, e);
  }
}

export async function revealInFolder(path: string): Promise<boolean> {
  if (!isNativeShell()) return false;
  try {
    await invoke("reveal_in_folder", { path });
    return true;
  } catch (e) {
    rawLog.warn(FAILURE_PREFIX.reveal, e);
    return false;
  }
}

export async function openLocalPath(path: string): Promise<boolean> {
  if (!isNativeShell()) return false;
  try {
    await invoke("open_local_path", { path });
    return true;
  } catch (e) {
    rawLog.warn(FAILURE_PREFIX.openWithSystem, e);
    return false;
  }
}

export function acquireDocLease(docId: string): Promise<{ acquired: boolean }> {
  return invoke<{ acquired: boolean }>("acquire_doc_lease", { docId });
}

export async function releaseDocLease(docId: string): Promise<void> {
  try {
    await invoke("release_doc_lease", { docId });
  } catch (e) {
    rawLog.warn(FAILURE_PREFIX.leaseRelease, docId, e);
  }
}

export async function ackQuitSettle(ok: boolean, draftIds: string[], openIds: string[]): Promise<void> {
  await invoke("ack_quit_settle", { ok, draftIds, openIds }).catch(() => undefined);
}

export async function ackQuitExecute(
  ok: boolean,
  failedIds: string[],
  keptIds: string[],
  changed: boolean,
): Promise<void> {
  await invoke("ack_quit_execute", { ok, failedIds, keptIds, changed }).catch(() => undefined);
}

export async function openDefaultAppsSettings(): Promise<void> {
  await invoke("open_default_apps_settings").catch(() => undefined);
}

export function takePendingOpenFiles(): Promise<string[]> {
  return invoke<string[]>("take_pending_open_files");
}

export interface BootTiming {
  processElapsedMs: number;
  setupElapsedMs: number | null;
  /** Page-clock estimate of the moment the native side took its reading. */
  invokeMidpointMs: number;
}

/** The native start-up instants, or null outside the program or on failure. */
export async function fetchBootTiming(): Promise<BootTiming | null> {
  if (!isNativeShell()) return null;
  try {
    const t0 = performance.now();
    const answer = await invoke<{ processElapsedMs: number; setupElapsedMs: number | null }>("get_boot_timing");
    const t1 = performance.now();
    return {
      processElapsedMs: answer.processElapsedMs,
      setupElapsedMs: answer.setupElapsedMs ?? null,
      invokeMidpointMs: t0 + Math.max(0, (t1 - t0) / 2),
    };
  } catch (e) {
    rawLog.warn(FAILURE_PREFIX.bootTiming, e);
    return null;
  }
}

export async function hasOtherEditorWindows(): Promise<boolean> {
  try {
    return (await invoke<boolean>("has_other_editor_windows")) === true;
  } catch {
    return false;
  }
}
