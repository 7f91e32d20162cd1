// The report file: the native side writes a report into the program's log folder.
import { invoke } from "../bridge/host";

/** Writes a report into the program's log folder; rejects with the native refusal text. */
export function writePerfReport(contents: string): Promise<string> {
  return invoke<string>("write_perf_report", { contents });
}
