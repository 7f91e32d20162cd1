// The page's entry script. The sheets it imports make up the main sheet, the
// last of the page's sheets; the four before it are linked from index.html.
import "./assets/iconfont/iconfont.css";
import "./styles/shell.css";
import "./shell/dialogs/builtins";
import { editorPort } from "./ports/editor";
import { setupPerfDiagnostics } from "./diagnostics/perfDiagnostics";
import { installGlobalErrorHandlers } from "./shell/boot/globalErrors";
import { markMilestone } from "./base/milestones";
import { runBoot } from "./shell/boot/boot";

editorPort().configureParserWorker(
  () => new Worker(new URL("./markdown/parseWorker.ts", import.meta.url), { type: "module" }),
);
installGlobalErrorHandlers();
void setupPerfDiagnostics();
markMilestone("boot.entryLoad");
void runBoot();
