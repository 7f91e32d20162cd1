// The page's entry script. The style sheets load in this order: the action
// runner's, the shared components', the editor library's, then the main sheet.
import "./shell/actions/actions.css";
import "./shell/chrome/sider.css";
import "prosemirror-view/style/prosemirror.css";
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
