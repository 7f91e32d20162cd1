// The update flow of this window, wired to the native updater, page
// storage, the cross-window state signal, the preferences and the quit flow,
// and installed behind the shell's updates port.
import { invoke, isNativeShell } from "../bridge/host";
import { translate } from "../i18n";
import { pageStorage } from "../preferences/pageStorage";
import { preferencesPort } from "../ports/preferences";
import { quitPort } from "../ports/quit";
import { updatesPort } from "../ports/updates";
import { isFeatureEnabled } from "../ui/platform/featurePolicy";
import { announceStateChange, onStateChanged } from "../state/stateSync";
import { createUpdateRuntime } from "./runtime";
import { createUpdateStore, useObservable } from "./store";
import { nativeUpdater } from "./updater";
import { createUpdateViews } from "./UpdateViews";
import { scopedLog } from "../base/logger";
const log = scopedLog("update");

export { createUpdateRuntime, isNewerVersion } from "./runtime";
export { scrubErrorCode } from "./telemetry";

export const APP_VERSION = "1.0.5";
export const UPDATE_APP = "ravlo-md";
/** The build's platform words, "<target>-<arch>". */
export const UPDATE_PLATFORM: string = import.meta.env.VITE_RAVLO_UPDATE_PLATFORM ?? "linux-x86_64";

const featureEnabled = () => isFeatureEnabled("app.updater") && isNativeShell();
const telemetryAllowed = () => preferencesPort().getPreference("updateTelemetry") !== false;

const store = createUpdateStore(pageStorage, () => announceStateChange("update"));

const runtime = createUpdateRuntime({
  store,
  storage: pageStorage,
  updater: nativeUpdater,
  loadTelemetry: async () => {
    const { createTelemetrySender } = await import("./telemetry");
    return createTelemetrySender({
      storage: pageStorage,
      invoke: (cmd, args) => invoke(cmd, args ?? {}),
      allowed: telemetryAllowed,
      now: Date.now,
      newId: () => crypto.randomUUID(),
      app: UPDATE_APP,
      version: APP_VERSION,
      platform: UPDATE_PLATFORM,
    });
  },
  telemetryAllowed,
  onStateChanged,
  requestQuit: (options) => quitPort().requestQuit(options),
  featureEnabled,
  openDialog: () => store.dialogOpen.set(true),
  text: (key, vars) => translate(key, vars),
  now: Date.now,
  appVersion: APP_VERSION,
});

const views = createUpdateViews({
  status: store.status,
  dialogOpen: store.dialogOpen,
  featureEnabled,
  appVersion: APP_VERSION,
  updateAndRestart: runtime.updateAndRestart,
  dismiss: runtime.dismissUpdate,
  runManualCheck: runtime.runManualCheck,
});

export const { UpdateStatusButton, UpdateDialog, AboutDialog } = views;

export function installUpdatesPort(): () => void {
  return updatesPort.install({
    startUpdateRuntime: () => void runtime.start().catch((e) => log.warn("更新运行时未能启动:", e)),
    useUpdateDialogOpen: () => useObservable(store.dialogOpen),
    UpdateStatusButton,
    loadUpdateDialog: async () => ({ UpdateDialog }),
    loadAboutDialog: async () => ({ AboutDialog }),
  });
}
