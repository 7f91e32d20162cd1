// Where a report goes: the console in a plain browser, a file in the
// program's log folder inside the program, with the outcome shown to the user.
import type { PerfReporter, PerfSink } from "./perfDiagnostics";
import { scopedLog } from "../base/logger";
const log = scopedLog("perf");

export interface PerfOutletDeps {
  reportText(): string;
  writeReport(text: string): Promise<string>;
  showSuccess(text: string, seconds: number): void;
  showError(text: string, seconds: number): void;
  translate(key: string, values?: Record<string, unknown>): string;
  logError(scope: string, message: string, error: unknown): void;
}

const MESSAGE_SECONDS = 8;

export function createPerfOutlet(deps: PerfOutletDeps): PerfReporter {
  async function emitReport(sink: PerfSink): Promise<void> {
    let path: string;
    try {
      const text = deps.reportText();
      if (sink === "console") {
        console.log(text);
        return;
      }
      path = await deps.writeReport(text);
    } catch (e) {
      deps.logError("perfOutlet", "性能报告写入失败", e);
      if (sink === "file") deps.showError(deps.translate("editor:core.perfReportFailed"), MESSAGE_SECONDS);
      return;
    }
    deps.showSuccess(deps.translate("editor:core.perfReportSaved", { path }), MESSAGE_SECONDS);
    log.info("报告已写入:", path);
  }

  return { reportText: deps.reportText, emitReport };
}
