// The update runtime of a window: the automatic check every 8 hours (looked
// at every 30 minutes), the manual check, download and installation through
// the quit flow, the system notification of a new version, and the update
// events of each step.
import type { RequestQuitOptions } from "../ports/quit";
import type { UpdateStore } from "./store";
import { UPDATE_KEYS, type AvailableUpdate } from "./store";
import type { UpdateTelemetryEvent, TelemetryFields } from "./telemetry";
import { NotWritableError, type FoundUpdate, type UpdaterFacility } from "./updater";
import { scopedLog } from "../base/logger";
const log = scopedLog("update");

export const CHECK_INTERVAL_MS = 8 * 60 * 60 * 1000;
export const TICK_MS = 30 * 60 * 1000;
export const START_EVENT_INTERVAL_MS = 24 * 60 * 60 * 1000;

export type ManualCheckResult =
  { kind: "found"; version: string } | { kind: "upToDate" } | { kind: "failed"; message: string };

export interface UpdateRuntimeDeps {
  store: UpdateStore;
  storage: {
    getItemSync(key: string): string | null;
    setItemSync(key: string, text: string): void;
  };
  updater: UpdaterFacility;
  /** Loads the event sender; events before it is loaded are not sent. */
  loadTelemetry(): Promise<{ send(event: UpdateTelemetryEvent, fields?: TelemetryFields): Promise<void> }>;
  telemetryAllowed(): boolean;
  onStateChanged(kind: "update", handler: () => void): () => void;
  requestQuit(options: RequestQuitOptions): Promise<void>;
  featureEnabled(): boolean;
  openDialog(): void;
  text(key: string, vars?: Record<string, unknown>): string;
  now(): number;
  appVersion: string;
}

const messageOf = (e: unknown) => (e instanceof Error ? e.message : typeof e === "string" ? e : String(e));
const WITHDRAWN = /\b(404|410)\b|not found/i;
const SEMVER = /^(\d+)\.(\d+)\.(\d+)$/;

/** True when there is no dismissed version, either is not x.y.z, or `version` is later. */
export function isNewerVersion(version: string, dismissed: string | null): boolean {
  if (!dismissed) return true;
  const a = SEMVER.exec(version);
  const b = SEMVER.exec(dismissed);
  if (!a || !b) return true;
  for (let i = 1; i <= 3; i++) {
    const x = Number(a[i]);
    const y = Number(b[i]);
    if (x !== y) return x > y;
  }
  return false;
}

export function createUpdateRuntime(deps: UpdateRuntimeDeps) {
  const { store, storage, updater } = deps;
  let telemetry: { send(event: UpdateTelemetryEvent, fields?: TelemetryFields): Promise<void> } | null = null;
  let running: Promise<ManualCheckResult> | null = null;
  let held: FoundUpdate | null = null;
  let toastOutstanding = false;
  let started = false;
  let timer: ReturnType<typeof setInterval> | null = null;

  const send = (event: UpdateTelemetryEvent, fields?: TelemetryFields) => void telemetry?.send(event, fields);
  const recordOf = (found: FoundUpdate): AvailableUpdate => ({
    version: found.version,
    notes: found.notes ?? null,
    pubDate: found.date ?? null,
  });

  async function notify(version: string): Promise<void> {
    const sent = await updater.sendUpdateToast(
      deps.text("layout:update.toastTitle", { version }),
      deps.text("layout:update.toastBody"),
      [{ id: "view", title: deps.text("layout:update.toastAction") }],
    );
    if (sent) toastOutstanding = true;
  }

  async function runCheck(manual: boolean): Promise<ManualCheckResult> {
    let found: FoundUpdate | null;
    try {
      found = await updater.checkUpdate();
    } catch (e) {
      const message = messageOf(e);
      store.rememberCheck(deps.now());
      send("check_fail", { errorStage: "check", errorCode: message });
      // The update was withdrawn from the server.
      if (WITHDRAWN.test(message)) await store.storeFound(null);
      return { kind: "failed", message };
    }
    store.rememberCheck(deps.now());
    if (!found) {
      await store.storeFound(null);
      return { kind: "upToDate" };
    }
    await updater.closeUpdate(found.handle);
    const changed = await store.storeFound(recordOf(found));
    send("check_ok", { targetVersion: found.version });
    if (changed && !manual && isNewerVersion(found.version, storage.getItemSync(UPDATE_KEYS.dismissedVersion)))
      await notify(found.version);
    return { kind: "found", version: found.version };
  }

  /** One check at a time: a check asked for while one runs shares its result. */
  function check(manual: boolean): Promise<ManualCheckResult> {
    if (!running) running = runCheck(manual).finally(() => (running = null));
    return running;
  }

  function autoCheck(): void {
    const last = Number(storage.getItemSync(UPDATE_KEYS.lastCheckAt));
    const due =
      !Number.isFinite(last) ||
      storage.getItemSync(UPDATE_KEYS.lastCheckAt) === null ||
      deps.now() - last >= CHECK_INTERVAL_MS;
    if (due) void check(false);
  }

  function installResult(): void {
    const pending = storage.getItemSync(UPDATE_KEYS.pendingInstall);
    if (!pending) return;
    try {
      storage.setItemSync(UPDATE_KEYS.pendingInstall, "");
    } catch {
      return;
    }
    if (pending === deps.appVersion) send("install_ok", { targetVersion: pending });
  }

  function dailyStart(): void {
    if (!deps.telemetryAllowed()) return;
    const text = storage.getItemSync(UPDATE_KEYS.lastHeartbeatAt);
    const last = Number(text);
    if (text !== null && text !== "" && Number.isFinite(last) && deps.now() - last < START_EVENT_INTERVAL_MS) return;
    try {
      storage.setItemSync(UPDATE_KEYS.lastHeartbeatAt, String(deps.now()));
    } catch {
      return;
    }
    send("start");
  }

  async function install(found: FoundUpdate): Promise<void> {
    const version = found.version;
    await deps.requestQuit({
      exitAction: async () => {
        storage.setItemSync(UPDATE_KEYS.pendingInstall, version);
        try {
          await updater.installUpdate(found.handle);
        } catch (e) {
          const message =
            e instanceof NotWritableError && e.offeredPath
              ? `${e.message}\n${deps.text("layout:update.offeredFile", { path: e.offeredPath })}`
              : messageOf(e);
          store.error("install", message);
          send("install_fail", { targetVersion: version, errorStage: "install", errorCode: messageOf(e) });
          throw e;
        }
      },
    });
  }

  async function updateAndRestart(): Promise<void> {
    if (!deps.featureEnabled() || store.status.get().phase === "downloading") return;
    if (store.status.get().phase === "ready" && held) {
      await install(held);
      return;
    }
    if (held) {
      await updater.closeUpdate(held.handle);
      held = null;
    }
    let found: FoundUpdate | null;
    try {
      found = await updater.checkUpdate();
    } catch (e) {
      store.error("check", messageOf(e));
      send("check_fail", { errorStage: "check", errorCode: messageOf(e) });
      return;
    }
    if (!found) {
      await store.storeFound(null);
      return;
    }
    await store.storeFound(recordOf(found));
    held = found;
    store.startDownloading();
    try {
      await updater.downloadUpdate(found.handle, (p) => store.progress(p.receivedBytes, p.totalBytes));
    } catch (e) {
      store.error("download", messageOf(e));
      send("download_fail", { targetVersion: found.version, errorStage: "download", errorCode: messageOf(e) });
      await updater.closeUpdate(found.handle);
      held = null;
      return;
    }
    store.ready();
    await install(found);
  }

  async function start(): Promise<void> {
    if (started || !deps.featureEnabled()) return;
    started = true;
    store.reload();
    try {
      telemetry = await deps.loadTelemetry();
    } catch (e) {
      log.warn("更新事件模块未能加载:", e);
    }
    installResult();
    dailyStart();
    deps.onStateChanged("update", () => store.reload());
    updater.onToastAction(() => {
      if (!toastOutstanding) return;
      toastOutstanding = false;
      void updater.bringWindowToForeground().then(() => deps.openDialog());
    });
    autoCheck();
    timer = setInterval(autoCheck, TICK_MS);
  }

  return {
    start,
    runManualCheck: () => check(true),
    updateAndRestart,
    dismissUpdate: () => store.dismiss(),
    stop(): void {
      if (timer !== null) clearInterval(timer);
      timer = null;
    },
  };
}

export type UpdateRuntime = ReturnType<typeof createUpdateRuntime>;
