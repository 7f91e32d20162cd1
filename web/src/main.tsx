// The page's entry script, kept small: it runs as soon as the page has
// loaded, while the splash is on the screen, starts the parse worker and
// paints the light frame when there is one, and loads the rest of the page as
// one chunk whose modules are fetched together, run in steps (below). The
// sheets it imports make up the main sheet, the last of the page's sheets;
// the four before it are linked from index.html.
import "./assets/iconfont/iconfont.css";
import "./styles/shell.css";
import { markMilestone } from "./base/milestones";
import { installGlobalErrorHandlers } from "./shell/boot/globalErrors";
import { activeLightFrame, readLightFrameRecord, showLightFrame, type LightFrameRecord } from "./shell/boot/lightFrame";
import { builtInFrameRecord } from "./shell/boot/firstFrame";
import { FIRST_FRAME_TEXT } from "./shell/boot/firstFrameRecord";
import { FIRST_DOCUMENT_TEXT } from "./shell/boot/firstDocumentRecord";
import {
  fillStartDocument,
  followStartDocument,
  showFirstDocument,
  startDocumentScreen,
  takeStartFile,
} from "./shell/boot/firstDocument";
import { afterNextPaint } from "./shell/boot/paintMarks";
import { holdRootProperties, rootCustomProperties } from "./shell/frame/rootPreset";
import { watchLongTasks } from "./shell/boot/taskGaps";
import { linkUiLibrarySheets } from "./themes/uiLibrarySheets";

/** Resolves in a task of its own, after the page's waiting input and frames. */
function nextTask(): Promise<void> {
  return new Promise((resolve) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => resolve();
    channel.port2.postMessage(null);
  });
}

function pageLocalStorage(): Storage | null {
  try {
    return localStorage;
  } catch {
    return null;
  }
}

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

// The still copy of the frame the last start left, painted before the
// page's chunk loads; the frame takes over from it (see lightFrame.ts).
// Without one, a first start paints the program's own copy of its frame
// where it fits (see firstFrame.ts).
// The page's chunk is fetched only once the copy is drawn: its evaluation
// is one long task, which would otherwise run before the copy's first frame.
// Its phases go on the performance time line (the start-up benchmark
// lists them): the copy chosen (read, or the built-in one checked) and
// placed in the page.
const storage = pageLocalStorage();
const stored = readLightFrameRecord(storage);

function showCopy(chosen: LightFrameRecord | null) {
  performance.mark("boot.copyChosen");
  const light = showLightFrame(chosen);
  performance.mark("boot.copyPlaced");
  // The frame under the copy finds the root's custom properties as it left
  // them, so that writing them again restyles nothing.
  if (light && chosen) holdRootProperties(rootCustomProperties(chosen.rootAttrs), () => activeLightFrame() !== light);
  const lightPainted = light
    ? afterNextPaint().then(() => {
        markMilestone("boot.firstPaint");
        if (light.hasText) markMilestone("boot.documentPainted");
        watchLongTasks(() => activeLightFrame() !== light);
      })
    : Promise.resolve();
  return { light, lightPainted };
}

// A first start handed one file whose text the native side gave the page
// shows that file's first screen in the built-in copy from the first frame.
const startFile = takeStartFile();
const startScreen = !stored && startFile ? startDocumentScreen(startFile, FIRST_DOCUMENT_TEXT, storage) : null;
const { light, lightPainted } = showCopy(
  stored ?? startScreen?.record ?? builtInFrameRecord(FIRST_FRAME_TEXT, storage),
);
if (light && startScreen && startFile) followStartDocument(startFile, lightPainted);
// The copy from the file's plain first lines gets the rest of its first
// screen once the worker has built it; else a first start handed one file
// shows that file's first screen in the built-in copy, in place of the one
// without a document, once the worker has built it (see firstDocument.ts).
const firstDocument = !light?.builtIn
  ? Promise.resolve()
  : startScreen && startFile
    ? fillStartDocument(light, startFile, startScreen, early, showCopy, lightPainted)
    : showFirstDocument(light, FIRST_DOCUMENT_TEXT, storage, early, showCopy);

// The page's chunk runs in steps, each its own task, so that no single task
// holds the page for the whole of it: the rendering library, the parser, the
// editor's view, the header's interface parts, the editor's libraries, its
// wiring and commands, and the frame's preferences, themes and status bar
// run ahead, then the frame and the editor, whose modules find those run
// already (a step's modules run in the order they always do; only the steps
// come first). A step carries no sheets (the build checks it): its rules
// would come ahead of the page chunk's and change their order. Between steps
// the page's waiting work has its turn (a key typed into the light frame's
// copy is taken and shown). The start-up's phases go on the performance
// time line beside the milestones (the start-up benchmark prints them):
// here the page's chunk is asked for, each step has run, and its modules
// have all run once `startPage` is called. Without a stored copy on the
// screen no key waits for the steps' turns to be shown (a first start, under
// the splash or the built-in copy, which shows no document): there are no
// steps, and the page's chunk is asked for at once, its modules fetched
// together rather than a step's after the one before it has run.
const step = (name: string, load: () => Promise<unknown>) => async (): Promise<void> => {
  if (!stored) return;
  await load();
  performance.mark(`boot.step.${name}`);
  await nextTask();
};

// Under the built-in copy no step waits: the chunk is asked for in the
// animation frame that paints the copy, so that it is fetched while the copy
// is painted (it runs in a task after that frame).
const chunkAsked =
  light && !stored ? new Promise<void>((resolve) => requestAnimationFrame(() => resolve())) : lightPainted;
// The UI library's sheets load beside the chunk, after the copy's first
// frame (linked before it, they would hold it back); the frame renders once
// they are in.
const uiSheets = lightPainted.then(() => linkUiLibrarySheets());
void chunkAsked
  .then(() => performance.mark("boot.chunkRequested"))
  .then(step("react", () => import("react-dom/client")))
  .then(step("markdown", () => import("./markdown")))
  .then(step("view", () => import("prosemirror-view")))
  .then(step("header", () => import("./shell/frame/SiteHeader")))
  .then(step("libraries", () => Promise.all([import("js-yaml"), import("dompurify"), import("prosemirror-tables")])))
  .then(step("editorWiring", () => import("./editor/wiring")))
  .then(step("editorCommands", () => Promise.all([import("./editor/commands"), import("./editor/keymap")])))
  .then(
    step("frameParts", () =>
      Promise.all([import("./preferences/install"), import("./themes/install"), import("./shell/frame/StatusBar")]),
    ),
  )
  .then(() => Promise.all([import("./shell/boot/pageStart"), uiSheets]))
  .then(([m]) => {
    performance.mark("boot.chunkEvaluated");
    // The frame's first render, one long task, waits for the first start's
    // copy with a document to be painted (see firstDocument.ts).
    return firstDocument.then(() => m.startPage(parseWorker));
  });
