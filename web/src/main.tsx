// The page's entry script, kept small: it runs as soon as the page has
// loaded, while the splash is on the screen, and loads the rest of the page
// as one chunk whose modules are fetched together. The sheets it imports make
// up the main sheet, the last of the page's sheets; the four before it are
// linked from index.html.
import "./assets/iconfont/iconfont.css";
import "./styles/shell.css";
import { markMilestone } from "./base/milestones";
import { installGlobalErrorHandlers } from "./shell/boot/globalErrors";

installGlobalErrorHandlers();
markMilestone("boot.entryLoad");
void import("./shell/boot/pageStart").then((m) => m.startPage());
