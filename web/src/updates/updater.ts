// The self-update facility and the system notifications as the update flow
// uses them, over the native updater and notification plugins.
import { invoke, listen, pluginCommand, type Unlisten } from "../bridge/host";
import { nativeWindow } from "../bridge/window";
import { scopedLog } from "../base/logger";
const log = scopedLog("update");

export const CHECK_TIMEOUT_MS = 30_000;
export const DOWNLOAD_TIMEOUT_MS = 300_000;
const PROGRESS_EVENT = "update-download-progress";
const ACTION_TYPE = "ravlo-update";
// A button of a system notification this window sent was pressed.
const ACTION_EVENT = "notification-action";

// The native updater names the failed stage at the start of its errors, in
// its own language ("检查更新失败：HTTP 404"). The views title the stage in
// the interface language, so they show only the detail after that name.
const NATIVE_STAGE = /^[^：\n]*[\u3400-\u9fff][^：\n]*：\s*/;
export const errorDetail = (message: string) => message.replace(NATIVE_STAGE, "");

export interface FoundUpdate {
  handle: number;
  version: string;
  currentVersion: string;
  date: string | null;
  notes: string | null;
}

export interface DownloadProgress {
  receivedBytes: number;
  totalBytes: number | null;
}

export interface UpdaterFacility {
  checkUpdate(): Promise<FoundUpdate | null>;
  downloadUpdate(handle: number, progress: (p: DownloadProgress) => void): Promise<void>;
  installUpdate(handle: number): Promise<void>;
  closeUpdate(handle: number): Promise<void>;
  sendUpdateToast(title: string, body: string, actions: Array<{ id: string; title: string }>): Promise<boolean>;
  onToastAction(handler: (actionId: string) => void): () => void;
  bringWindowToForeground(): Promise<void>;
}

function messageOf(reason: unknown): string {
  if (typeof reason === "string") return reason;
  if (reason instanceof Error) return reason.message;
  if (reason && typeof reason === "object") {
    const r = reason as { message?: unknown; offeredPath?: unknown };
    if (typeof r.message === "string") return r.message;
  }
  return String(reason);
}

/** An installation the program's folder refused; the verified package was put at `offeredPath` instead. */
export class NotWritableError extends Error {
  readonly offeredPath: string | null;
  constructor(message: string, offeredPath: string | null) {
    super(message);
    this.name = "NotWritableError";
    this.offeredPath = offeredPath;
  }
}

function withTimeout<T>(work: Promise<T>, ms: number, what: string): Promise<T> {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const timeout = new Promise<never>((_, reject) => {
    timer = setTimeout(() => reject(new Error(`${what}超时（${Math.round(ms / 1000)} 秒）`)), ms);
  });
  return Promise.race([work, timeout]).finally(() => clearTimeout(timer));
}

const asError = (reason: unknown) => (reason instanceof Error ? reason : new Error(messageOf(reason)));

export const nativeUpdater: UpdaterFacility = {
  async checkUpdate() {
    const answer = await withTimeout(invoke(pluginCommand("updater", "check"), {}), CHECK_TIMEOUT_MS, "检查更新").catch(
      (e) => {
        throw asError(e);
      },
    );
    if (!answer || typeof answer !== "object") return null;
    const a = answer as Record<string, unknown>;
    if (typeof a.rid !== "number" || typeof a.version !== "string") return null;
    return {
      handle: a.rid,
      version: a.version,
      currentVersion: typeof a.currentVersion === "string" ? a.currentVersion : "",
      date: typeof a.date === "string" ? a.date : null,
      notes: typeof a.body === "string" ? a.body : null,
    };
  },

  async downloadUpdate(handle, progress) {
    let received = 0;
    let total: number | null = null;
    const stop = await listen<{ rid?: unknown; event?: unknown; contentLength?: unknown; chunkLength?: unknown }>(
      PROGRESS_EVENT,
      (e) => {
        const p = e.payload;
        if (!p || p.rid !== handle) return;
        if (p.event === "Started") {
          total = typeof p.contentLength === "number" ? p.contentLength : null;
        } else if (p.event === "Progress" && typeof p.chunkLength === "number") {
          received += p.chunkLength;
        } else {
          return;
        }
        progress({ receivedBytes: received, totalBytes: total });
      },
    );
    try {
      await withTimeout(invoke(pluginCommand("updater", "download"), { rid: handle }), DOWNLOAD_TIMEOUT_MS, "下载更新");
    } catch (e) {
      throw asError(e);
    } finally {
      stop();
    }
  },

  async installUpdate(handle) {
    try {
      await invoke(pluginCommand("updater", "install"), { rid: handle });
    } catch (e) {
      const r = e as { kind?: unknown; offeredPath?: unknown } | null;
      if (r && typeof r === "object" && r.kind === "notWritable")
        throw new NotWritableError(messageOf(e), typeof r.offeredPath === "string" ? r.offeredPath : null);
      throw asError(e);
    }
  },

  async closeUpdate(handle) {
    await invoke(pluginCommand("resources", "close"), { rid: handle }).catch(() => undefined);
  },

  async sendUpdateToast(title, body, actions) {
    try {
      let granted = (await invoke(pluginCommand("notification", "is_permission_granted"))) === true;
      if (!granted) granted = (await invoke(pluginCommand("notification", "request_permission"))) === "granted";
      if (!granted) return false;
      const options: Record<string, unknown> = { title, body };
      if (actions.length > 0) {
        await invoke(pluginCommand("notification", "register_action_types"), {
          types: [{ id: ACTION_TYPE, actions: actions.map((a) => ({ ...a, foreground: true })) }],
        });
        options.actionTypeId = ACTION_TYPE;
      }
      await invoke(pluginCommand("notification", "notify"), { options });
      return true;
    } catch (e) {
      log.warn("系统通知未能发出:", e);
      return false;
    }
  },

  // Where the notification server shows no buttons nothing ever arrives,
  // and the status-bar button stays the way to the update dialog.
  onToastAction(handler) {
    let stopped = false;
    let stop: Unlisten | null = null;
    listen<{ actionTypeId?: unknown; actionId?: unknown }>(ACTION_EVENT, (e) => {
      const p = e.payload;
      if (!stopped && p && p.actionTypeId === ACTION_TYPE && typeof p.actionId === "string") handler(p.actionId);
    }).then(
      (unlisten) => {
        if (stopped) unlisten();
        else stop = unlisten;
      },
      (e) => log.warn("通知按钮的事件未能订阅:", e),
    );
    return () => {
      stopped = true;
      stop?.();
      stop = null;
    };
  },

  async bringWindowToForeground() {
    for (const step of [nativeWindow.unminimize, nativeWindow.show, nativeWindow.setFocus])
      await step().catch(() => undefined);
  },
};
