// What the page runs once its entry script has put the splash's clock mark
// down: the dialogs' registrations, the editor's parse worker, the diagnostic
// switch and the boot run. It is a chunk of its own so the entry script stays
// small and runs as soon as the page is loaded; everything here loads in
// parallel behind the painted splash.
import "../dialogs/builtins";
import { editorPort } from "../../ports/editor";
import { setupPerfDiagnostics } from "../../diagnostics/perfDiagnostics";
import { runBoot } from "./boot";

export function startPage(): Promise<void> {
  editorPort().configureParserWorker(
    () => new Worker(new URL("../../markdown/parseWorker.ts", import.meta.url), { type: "module" }),
  );
  void setupPerfDiagnostics();
  return runBoot();
}
