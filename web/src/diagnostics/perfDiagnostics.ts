// The page's diagnostic switch and the report hotkey. The decision is made
// once per page load; only in diagnostic mode are the report's formatting and
// its sinks loaded, so a normal start carries none of it.
import { invoke, isNativeShell } from "../bridge/host";
import { scopedLog } from "../base/logger";
const log = scopedLog("perf");

/** Local-storage switch: exactly "1" turns the report hotkey on at the next load. */
export const PERF_STORAGE_KEY = "ravlo-dev-perf";

export type PerfSink = "file" | "console";

declare global {
  interface Window {
    /** Diagnostic mode only: the current report text, for the developer console. */
    __perfReport?: () => string;
  }
}

/** The native diagnostic flag; false outside the program or when the question fails. */
export async function isPerfDiagnosticEnabled(): Promise<boolean> {
  if (!isNativeShell()) return false;
  try {
    return (await invoke<boolean>("is_perf_diagnostic_enabled")) === true;
  } catch (e) {
    log.warn("诊断模式查询失败（按未开启处理）:", e);
    return false;
  }
}

type HotkeyFields = Pick<KeyboardEvent, "ctrlKey" | "altKey" | "shiftKey" | "code" | "key">;

/** Ctrl+Alt+Shift+P, by physical key or by the produced letter (other layouts). */
export function isPerfHotkey(e: HotkeyFields): boolean {
  if (!e.ctrlKey || !e.altKey || !e.shiftKey) return false;
  return e.code === "KeyP" || (typeof e.key === "string" && e.key.toLowerCase() === "p");
}

/** What diagnostic mode needs once it is on; loaded on demand. */
export interface PerfReporter {
  reportText(): string;
  /** Builds the report and hands it to the sink; never rejects. */
  emitReport(sink: PerfSink): Promise<void>;
}

export interface PerfDiagnosticsDeps {
  native(): boolean;
  devBuild: boolean;
  storageSwitch(): string | null;
  nativeSwitch(): Promise<boolean>;
  target: Pick<Window, "addEventListener" | "__perfReport">;
  loadReporter(): Promise<PerfReporter>;
  /** With the native flag on: hands the page's start-up marks to the native side. */
  handOffMarks(): Promise<void>;
}

function readStorageSwitch(): string | null {
  try {
    return localStorage.getItem(PERF_STORAGE_KEY);
  } catch {
    return null;
  }
}

/** The set-up runs once; every later call answers the first call's promise. */
export function createPerfDiagnostics(deps: () => PerfDiagnosticsDeps): () => Promise<void> {
  let started: Promise<void> | null = null;
  return () => {
    started ??= (async () => {
      const d = deps();
      const native = d.native();
      const nativeOn = native ? await d.nativeSwitch() : false;
      if (!(d.devBuild || d.storageSwitch() === "1" || nativeOn)) return;
      if (nativeOn) d.handOffMarks().catch((e: unknown) => log.warn("启动标记交接模块加载失败:", e));
      const sink: PerfSink = native ? "file" : "console";
      let reporter: PerfReporter;
      try {
        reporter = await d.loadReporter();
      } catch (e) {
        // Started without waiting: a rejection here would reach the global
        // handler, which takes the splash down before the page is drawn.
        log.warn("性能报告模块加载失败，诊断热键不可用:", e);
        return;
      }
      d.target.__perfReport = () => reporter.reportText();
      // Capture phase, so the editor's own key handling never sees the combination.
      d.target.addEventListener(
        "keydown",
        (e) => {
          if (!isPerfHotkey(e)) return;
          e.preventDefault();
          e.stopPropagation();
          void reporter.emitReport(sink);
        },
        true,
      );
    })();
    return started;
  };
}

export const setupPerfDiagnostics = createPerfDiagnostics(() => ({
  native: isNativeShell,
  devBuild: import.meta.env.DEV,
  storageSwitch: readStorageSwitch,
  nativeSwitch: isPerfDiagnosticEnabled,
  target: window,
  loadReporter: async () => (await import("./report")).createPerfReporter(),
  handOffMarks: async () => (await import("./markHandOff")).startPageMarkHandOff(),
}));
