// The diagnostic set-up of the performance report, started by the entry
// script without waiting. Installed by the diagnostics module.
import { createPort } from "./port";

export interface DiagnosticsPort {
  setupPerfDiagnostics(): Promise<void>;
}

export const diagnosticsPort = createPort<DiagnosticsPort>("diagnostics", {
  setupPerfDiagnostics: async () => undefined,
});
