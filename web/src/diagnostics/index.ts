// Diagnostics of the page: boot timing, stage timings and the performance
// report of diagnostic mode.
export { fetchBootTiming, type BootTiming } from "../bridge/commands";
export { recordNativeBootMilestones } from "../base/milestones";
export {
  isPerfDiagnosticEnabled,
  isPerfHotkey,
  PERF_STORAGE_KEY,
  setupPerfDiagnostics,
  type PerfSink,
} from "./perfDiagnostics";
export { writePerfReport } from "./reportFile";
export { milestone, recordStageTiming, timeStage } from "./stages";
export { formatPerfSummary } from "./summary";
