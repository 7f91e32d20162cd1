// What the page runs once its entry script has put the splash's clock mark
// down: the dialogs' registrations, the editor's parse worker factory, the diagnostic
// switch and the boot run. It is a chunk of its own so the entry script stays
// small and runs as soon as the page is loaded; everything here loads in
// parallel behind the painted splash.
import "../dialogs/builtins";
import { editorPort } from "../../ports/editor";
import { setupPerfDiagnostics } from "../../diagnostics/perfDiagnostics";
import { runBoot } from "./boot";

/** `parseWorker` answers the editor's parse worker; the entry script started the first one. */
export function startPage(parseWorker: () => Worker): Promise<void> {
  editorPort().configureParserWorker(parseWorker);
  void setupPerfDiagnostics();
  return runBoot();
}
