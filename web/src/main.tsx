// The page's entry script, kept small: it runs as soon as the page has
// loaded, while the splash is on the screen, starts the parse worker and
// loads the rest of the page as one chunk whose modules are fetched together. The sheets it imports make
// up the main sheet, the last of the page's sheets; the four before it are
// linked from index.html.
import "./assets/iconfont/iconfont.css";
import "./styles/shell.css";
import { markMilestone } from "./base/milestones";
import { installGlobalErrorHandlers } from "./shell/boot/globalErrors";

installGlobalErrorHandlers();
markMilestone("boot.entryLoad");

// The parse worker loads its modules now, beside the page's chunk, so the
// first document's parse does not wait for it. The editor takes this one at
// its first parse; later ones (after it idled out) start then. One that
// failed to load is not handed over.
const startParseWorker = () => new Worker(new URL("./markdown/parseWorker.ts", import.meta.url), { type: "module" });
let early: Worker | null = null;
try {
  const worker = startParseWorker();
  worker.addEventListener("error", () => {
    if (early === worker) early = null;
    worker.terminate();
  });
  early = worker;
} catch {
  early = null;
}
const parseWorker = (): Worker => {
  const worker = early ?? startParseWorker();
  early = null;
  return worker;
};

void import("./shell/boot/pageStart").then((m) => m.startPage(parseWorker));
