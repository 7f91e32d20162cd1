// A first start given one file shows the file's first screen before the page
// has loaded: under the built-in copy of the frame without a document (painted
// at once, in the entry script's task, so that the engine's first frame is
// the copy's), the entry takes the window's handed files and reads the file;
// the parse worker turns its first screen into the editor's own markup, and
// the built-in copy of the frame showing a document, those blocks in its
// editor area, takes the first one's place. The editor takes over from it
// once it has painted the file's text, and types the keys the copies held.
// Its steps go on the performance time line (the start-up benchmark lists
// them): the files taken, the file read, its first screen built.
// Where the native side handed the page the one file's text before the
// page's scripts ran (a file short enough), the entry builds that copy in its
// own task instead, on the page's thread, so that the engine's first frame
// shows the file's text: a later frame waits, on a first start, for the first
// to be composited while the renderer compiles its shaders. It reads only the
// file's plainest first lines there, without the parser (whose code would
// otherwise sit in the entry script and run cold before the first frame);
// a file that opens otherwise takes the worker's way.
import { invoke, isNativeShell, pluginCommand } from "../../bridge/host";
import type { HeldKey } from "../../base/heldKeys";
import { keepEarlyRead } from "../../documents/earlyRead";
import { firstScreenOf } from "../../markdown/firstScreen";
import type { FirstScreenAnswer, FirstScreenRequest } from "../../markdown/firstScreen";
import { plainFirstBlocks } from "../../markdown/plainFirstLines";
import { baseNameWithoutExtension } from "../../ui/paths";
import { builtInFrameRecord, FIRST_SCREEN_MARK } from "./firstFrame";
import { activeLightFrame, HOST_ID, type LightFrame, type LightFrameRecord } from "./lightFrame";
import { pendingOpenPaths, startDesktopOpenFileInbox } from "./openFileInbox";

/** The copy's first block as the record was taken: a file whose first block is another leaves the copy's toolbar showing what the editor's does not. */
const RECORD_FIRST_BLOCK = "h1";
/** The longest the frame's first render waits for the copy with the document to be painted. */
const FIRST_SCREEN_PATIENCE_MS = 800;
/** The part of a file's text read for the copy on the page's thread: its plain blocks up to the one ending past this many characters. */
const PAGE_SCREEN_CHARS = 1_500;
/** Elements of the copy named after the document. */
const NAMED = [".editor-tabs__name", ".document-list__name"];
/** The page's global the native side sets to the start's one file ({ path, text }) before the page's scripts run. */
const START_FILE_GLOBAL = "__ravloStartFile";

/** The one file a start was handed, with its whole text. */
export interface StartFile {
  path: string;
  text: string;
}

/** The start's file the native side handed the page, once (the global is cleared); null when there is none. */
export function takeStartFile(view: Window = window): StartFile | null {
  const holder = view as unknown as Record<string, unknown>;
  const file = holder[START_FILE_GLOBAL] as Partial<StartFile> | null | undefined;
  delete holder[START_FILE_GLOBAL];
  return file && typeof file.path === "string" && typeof file.text === "string"
    ? { path: file.path, text: file.text }
    : null;
}

/** Names the copy's elements after the document at `path`, in the copy placed last. */
function nameCopy(doc: Document, path: string): void {
  const host = Array.from(doc.querySelectorAll(`#${HOST_ID}`)).pop();
  const name = baseNameWithoutExtension(path);
  if (host && name) for (const el of Array.from(host.querySelectorAll(NAMED.join(",")))) el.textContent = name;
}

/** `record` with the first screen's blocks in its editor (a function replacement: the markup may hold "$&"). */
const withScreen = (record: LightFrameRecord, html: string): LightFrameRecord => ({
  ...record,
  html: record.html.replace(FIRST_SCREEN_MARK, () => html),
});

/** Reads the file as the page would (the read is kept for the page's own). */
function readFile(path: string): Promise<string> {
  const text = invoke("add_fs_file_scope", { path }).then(() =>
    invoke<string>(pluginCommand("fs", "read_text_file"), { path }),
  );
  keepEarlyRead(path, text);
  return text;
}

function firstScreenMarkup(worker: Worker, text: string): Promise<FirstScreenAnswer | null> {
  return new Promise((resolve) => {
    const onMessage = (event: MessageEvent<{ type?: string }>) => {
      if (event.data?.type !== "FIRST_SCREEN") return;
      worker.removeEventListener("message", onMessage);
      resolve(event.data as FirstScreenAnswer);
    };
    worker.addEventListener("message", onMessage);
    worker.addEventListener("error", () => resolve(null));
    worker.postMessage({ type: "FIRST_SCREEN", text } satisfies FirstScreenRequest);
  });
}

/** Types the keys a copy held into the copy on screen now, as the keys they were. */
function typeAgain(keys: readonly HeldKey[], view: Window): void {
  const press = (init: KeyboardEventInit) =>
    view.dispatchEvent(new KeyboardEvent("keydown", { ...init, bubbles: true, cancelable: true }));
  for (const key of keys) {
    if ("text" in key) for (const ch of key.text) press({ key: ch });
    else press({ key: key.key, shiftKey: key.shiftKey });
  }
}

/**
 * Where `plain` (the built-in copy without a document) is up and the window
 * was handed exactly one file: reads the file, has the worker build its first
 * screen, and shows the built-in copy of the frame with a document in its
 * place with those blocks in it, its tab and list row named after the file.
 * `show` paints a record as the entry script paints its copies. Nothing
 * changes where the file or its first screen do not come (the frame shows
 * the document as it would), or the frame has taken over meanwhile.
 * Resolves once the copy with the document is painted, or is not to come,
 * or `FIRST_SCREEN_PATIENCE_MS` have passed: the frame's first render waits
 * for it (a task of a few hundred milliseconds, which held the copy's paint
 * back by as long). On a first start the engine draws no frame after its
 * first until the first has been composited, which compiles the renderer's
 * shaders: the copy with the document is painted only then.
 */
export function showFirstDocument(
  plain: LightFrame,
  text: string,
  storage: Pick<Storage, "length"> | null,
  worker: Worker | null,
  show: (rec: LightFrameRecord) => { light: LightFrame | null; lightPainted: Promise<void> },
  doc: Document = document,
): Promise<void> {
  if (!text || !worker || !isNativeShell()) return Promise.resolve();
  const shown = (async () => {
    await startDesktopOpenFileInbox();
    performance.mark("boot.filesTaken");
    const paths = pendingOpenPaths();
    if (paths.length !== 1 || activeLightFrame() !== plain) return;
    // Checked only now, after the first copy's frame: its fonts are measured in a layout of their own.
    const record = builtInFrameRecord(text, storage, doc);
    if (!record || !record.html.includes(FIRST_SCREEN_MARK)) return;
    const path = paths[0]!;
    const read = await readFile(path);
    performance.mark("boot.fileRead");
    const answer = await firstScreenMarkup(worker, read);
    performance.mark("boot.firstScreenBuilt");
    if (!answer?.html || answer.first !== RECORD_FIRST_BLOCK || activeLightFrame() !== plain) return;
    await replaceCopy(plain, withScreen(record, answer.html), path, show, doc);
  })().catch(() => undefined);
  return withPatience(shown);
}

/** `shown`, or the frame's patience with it run out. */
const withPatience = (shown: Promise<void>): Promise<void> =>
  Promise.race([shown, new Promise<void>((resolve) => setTimeout(resolve, FIRST_SCREEN_PATIENCE_MS))]);

/**
 * Puts the copy of `record` in `current`'s place, named after the document at
 * `path`, and types in the keys `current` held; settles once it is painted.
 * The markup's every text and attribute is escaped (firstScreen.ts).
 */
async function replaceCopy(
  current: LightFrame,
  record: LightFrameRecord,
  path: string,
  show: (rec: LightFrameRecord) => { light: LightFrame | null; lightPainted: Promise<void> },
  doc: Document,
): Promise<void> {
  const held = current.end();
  const { light, lightPainted } = show(record);
  // The copy just placed: the one it replaces goes at the next frame.
  if (light) nameCopy(doc, path);
  if (held.length > 0 && doc.defaultView) typeAgain(held, doc.defaultView);
  await lightPainted;
}

/** A start's copy showing its file: the record it was made from (`base`) and the blocks' markup put in it. */
export interface StartScreen {
  record: LightFrameRecord;
  base: LightFrameRecord;
  html: string;
}

/**
 * The built-in copy of the frame showing `file`, its first screen the plain
 * blocks the file opens with (see plainFirstBlocks), in the markup the parse
 * worker gives them, where the copy fits this start and the file's first
 * block is a heading of the level the copy was taken with; else null (the
 * copy without a document is shown, and the worker's way follows). What it
 * was made of goes with it, for `fillStartDocument`.
 */
export function startDocumentScreen(
  file: StartFile,
  text: string,
  storage: Pick<Storage, "length"> | null,
  doc: Document = document,
): StartScreen | null {
  if (!text || !isNativeShell()) return null;
  const base = builtInFrameRecord(text, storage, doc);
  if (!base || !base.html.includes(FIRST_SCREEN_MARK)) return null;
  let html: string;
  try {
    // Built before the first frame, so the part read is a screen's rather than the worker's few.
    const tree = plainFirstBlocks(file.text, PAGE_SCREEN_CHARS);
    const screen = tree === null ? null : firstScreenOf(tree);
    if (!screen || screen.first !== RECORD_FIRST_BLOCK) return null;
    html = screen.html;
  } catch {
    return null;
  }
  performance.mark("boot.firstScreenBuilt");
  return { record: withScreen(base, html), base, html };
}

/**
 * After the copy of `startDocumentScreen` is painted: the plain first lines
 * often stop well short of a screen (at the first mark, list or code), so
 * the parse worker builds the first screen of the handed text, and where it
 * holds more blocks below those shown (the same blocks first: nothing shown
 * moves), the copy showing them takes the first one's place. Settles once
 * that copy is painted, once there is nothing to add, or once the frame's
 * patience has run out (the frame's first render waits for it).
 */
export function fillStartDocument(
  shown: LightFrame,
  file: StartFile,
  screen: StartScreen,
  worker: Worker | null,
  show: (rec: LightFrameRecord) => { light: LightFrame | null; lightPainted: Promise<void> },
  painted: Promise<void>,
  doc: Document = document,
): Promise<void> {
  if (!worker) return Promise.resolve();
  const filled = (async () => {
    await painted;
    const answer = await firstScreenMarkup(worker, file.text);
    performance.mark("boot.firstScreenFilled");
    if (!answer?.html || answer.first !== RECORD_FIRST_BLOCK || activeLightFrame() !== shown) return;
    if (answer.html.length <= screen.html.length || !answer.html.startsWith(screen.html)) return;
    await replaceCopy(shown, withScreen(screen.base, answer.html), file.path, show, doc);
  })().catch(() => undefined);
  return withPatience(filled);
}

/**
 * After the copy showing the start's file is placed: names it after the
 * file, and once it is painted takes the window's handed files and, where
 * the file is the one handed, reads it for the page's own open (as
 * `showFirstDocument` does).
 */
export function followStartDocument(file: StartFile, painted: Promise<void>, doc: Document = document): void {
  nameCopy(doc, file.path);
  void painted
    .then(() => startDesktopOpenFileInbox())
    .then(() => {
      performance.mark("boot.filesTaken");
      const paths = pendingOpenPaths();
      if (paths.length === 1 && paths[0] === file.path) void readFile(file.path).catch(() => undefined);
    });
}
