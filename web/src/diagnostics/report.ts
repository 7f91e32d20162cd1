// Diagnostic mode's real wiring, loaded only once the mode is on: the report
// text (boot and stages, then the Markdown engine's fidelity counters), the
// parse stages fed into the stage table, and the page's message services.
import { formatFidelitySummary, setParseStageRecorder } from "../markdown";
import { translate } from "../i18n";
import { logger } from "../base/logger";
import { pageMessage } from "../base/pageMessage";
import { createPerfOutlet } from "./outlet";
import type { PerfReporter } from "./perfDiagnostics";
import { writePerfReport } from "./reportFile";
import { recordStageTiming } from "./stages";
import { formatPerfSummary } from "./summary";

/** The report is assembled anew at every request. */
export function buildPerfReport(): string {
  return `${formatPerfSummary()}\n${formatFidelitySummary()}`;
}

export function createPerfReporter(): PerfReporter {
  setParseStageRecorder(recordStageTiming);
  return createPerfOutlet({
    reportText: buildPerfReport,
    writeReport: writePerfReport,
    showSuccess: (content, duration) => void pageMessage.success({ content, duration }),
    showError: (content, duration) => void pageMessage.error({ content, duration }),
    translate: (key, values) => translate(key, values),
    logError: (scope, message, error) => logger.error(scope, message, error),
  });
}
