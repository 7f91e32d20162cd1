// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { FirstFrame } from "./firstFrame";
import type { LightFrameRecord } from "./lightFrame";
import { detectLanguage } from "../../i18n/languages";

const PATH = "/home/u/Notes.md";
const TEXT = "# Notes\n\nBody.\n";
const SCREEN = '<h1 data-editor="h1">Notes</h1><p data-editor="paragraph">Body.</p>';
/** A file whose plain first lines stop at a mark, and the worker's first screen of it. */
const FILL_TEXT = "# Notes\n\nBody.\n\nA *marked* word.\n";
const PLAIN_SHOWN = SCREEN;
const FILLED = SCREEN + '<p data-editor="paragraph">A <em>marked</em> word.</p>';

const record = (html: string): LightFrameRecord => ({
  v: 1,
  css: "",
  html,
  rootAttrs: [],
  bodyAttrs: [],
  background: "#fff",
  caret: null,
  docId: null,
  scrolls: [],
});

/** The built-in copy with a document as this page's start would fit it (no fonts to measure). */
const docFrame = (): string =>
  JSON.stringify({
    record: {
      ...record(
        '<div><span class="editor-tabs__name">README</span><div class="ravlo-light-doc"><!--first-screen--></div></div>',
      ),
      docId: "first-start-document",
    },
    language: detectLanguage({ savedChoice: () => null, systemLanguage: () => navigator.language }),
    dark: false,
    size: [window.innerWidth, window.innerHeight],
    year: new Date().getFullYear(),
    fontText: "",
    fonts: [],
  } satisfies FirstFrame);

interface Setup {
  paths?: string[];
  answer?: { html: string | null; first: string } | null;
}

/** A parse worker answering every first-screen request with `answer` (none when null); `posted` lists the texts asked for. */
function firstScreenWorker(answer: Setup["answer"]): { worker: Worker; posted: string[] } {
  const listeners = new Set<(e: MessageEvent) => void>();
  const posted: string[] = [];
  const worker = {
    addEventListener: (type: string, f: (e: MessageEvent) => void) => void (type === "message" && listeners.add(f)),
    removeEventListener: (_: string, f: (e: MessageEvent) => void) => void listeners.delete(f),
    postMessage: (message: { type: string; text: string }) => {
      expect(message.type).toBe("FIRST_SCREEN");
      posted.push(message.text);
      if (answer)
        setTimeout(() => {
          for (const f of [...listeners]) f(new MessageEvent("message", { data: { type: "FIRST_SCREEN", ...answer } }));
        });
    },
  } as unknown as Worker;
  return { worker, posted };
}

/** A host handing `paths` at start and answering every file read with TEXT; answers the paths read. */
function fakeHost(paths: string[]): string[] {
  const reads: string[] = [];
  window.__RAVLO_HOST__ = {
    windowLabel: "main",
    listen: async () => () => undefined,
    invoke: async (cmd: string, args?: Record<string, unknown>) => {
      if (cmd === "take_pending_open_files") return paths;
      if (cmd === "plugin:fs|read_text_file") {
        reads.push(String(args?.path));
        return TEXT;
      }
      return null;
    },
  };
  return reads;
}

/** The page's modules with a host handing `paths` and a worker answering `answer`, the built-in copy without a document up. */
async function start({ paths = [PATH], answer = { html: SCREEN, first: "h1" } }: Setup = {}) {
  vi.resetModules();
  const reads = fakeHost(paths);
  const { worker, posted } = firstScreenWorker(answer);
  const lightFrame = await import("./lightFrame");
  const { showFirstDocument } = await import("./firstDocument");
  const { takeEarlyRead } = await import("../../documents/earlyRead");
  const plain = lightFrame.showLightFrame({ ...record('<div class="plain"></div>'), builtIn: true })!;
  const run = () =>
    showFirstDocument(plain, docFrame(), { length: 0 }, worker, (rec) => ({
      light: lightFrame.showLightFrame(rec),
      lightPainted: Promise.resolve(),
    }));
  return { plain, run, reads, posted, active: lightFrame.activeLightFrame, takeEarlyRead };
}

const press = (key: string) =>
  window.dispatchEvent(new KeyboardEvent("keydown", { key, bubbles: true, cancelable: true }));
const shownCopy = () => Array.from(document.querySelectorAll("#light-frame")).pop();

beforeEach(() => {
  vi.useFakeTimers({ toFake: ["requestAnimationFrame"] });
});

afterEach(async () => {
  const { activeLightFrame } = await import("./lightFrame");
  activeLightFrame()?.end();
  document.body.innerHTML = "";
  delete window.__RAVLO_HOST__;
  vi.useRealTimers();
});

describe("a first start given one file", () => {
  it("puts the copy with the file's first screen and name in the first copy's place, holding the keys both took in order", async () => {
    const { plain, run, active, posted } = await start();
    press("a");
    await run();
    expect(posted).toEqual([TEXT]);
    const light = active()!;
    expect(light).not.toBe(plain);
    expect(light).toMatchObject({ builtIn: true, hasText: true, docId: "first-start-document" });
    expect(shownCopy()!.querySelector(".ravlo-light-doc")!.innerHTML).toBe(SCREEN);
    expect(shownCopy()!.querySelector(".editor-tabs__name")!.textContent).toBe("Notes");
    press("b");
    press("Enter");
    expect(light.end()).toEqual([{ text: "ab" }, { key: "Enter", shiftKey: false }]);
  });

  it("reads the file once: the page's first read of it takes the text read for the copy", async () => {
    const { run, reads, takeEarlyRead } = await start();
    await run();
    expect(reads).toEqual([PATH]);
    await expect(takeEarlyRead(PATH)).resolves.toBe(TEXT);
    expect(takeEarlyRead(PATH)).toBeNull();
  });

  it.each<[string, Setup]>([
    ["several files", { paths: [PATH, "/home/u/Other.md"] }],
    ["no file", { paths: [] }],
    ["no first screen", { answer: { html: null, first: "" } }],
    ["a first block other than the copy's", { answer: { html: '<p data-editor="paragraph">x</p>', first: "p" } }],
  ])("leaves the first copy up for %s", async (_, setup) => {
    const { plain, run, active } = await start(setup);
    await run();
    expect(active()).toBe(plain);
  });

  it("shows nothing once the frame has taken over", async () => {
    const { plain, run, active } = await start();
    const done = run();
    plain.end();
    await done;
    expect(active()).toBeNull();
  });
});

describe("a first start handed the file's text with the page", () => {
  /** The page's modules under a host handing `paths`, `file` set as the native side sets it. */
  async function handed(file: unknown, paths = [PATH]) {
    vi.resetModules();
    const reads = fakeHost(paths);
    (window as unknown as Record<string, unknown>).__ravloStartFile = file;
    const boot = await import("./firstDocument");
    const lightFrame = await import("./lightFrame");
    const { takeEarlyRead } = await import("../../documents/earlyRead");
    return { ...boot, lightFrame, reads, takeEarlyRead };
  }

  it("takes the file once, and only a path with a text", async () => {
    const { takeStartFile } = await handed({ path: PATH, text: TEXT });
    expect(takeStartFile()).toEqual({ path: PATH, text: TEXT });
    expect(takeStartFile()).toBeNull();
    for (const bad of [{ path: PATH }, { path: 1, text: TEXT }, null, "x"]) {
      (window as unknown as Record<string, unknown>).__ravloStartFile = bad;
      expect(takeStartFile()).toBeNull();
    }
  });

  it("builds the copy with the file's plain first blocks at once, up to the first line that may read otherwise", async () => {
    const text = '# Notes: "a" (b)\n\nPlain words, it\'s all.\n\nSee [it](javascript:alert(1)).\n\nMore.\n';
    const { startDocumentScreen } = await handed(null);
    const rec = startDocumentScreen({ path: PATH, text }, docFrame(), { length: 0 })!.record;
    expect(rec).toMatchObject({ builtIn: true, docId: "first-start-document" });
    const editor = new DOMParser().parseFromString(rec.html, "text/html").querySelector(".ravlo-light-doc")!;
    expect(Array.from(editor.children, (el) => el.outerHTML)).toEqual([
      '<h1 data-editor="h1">Notes: "a" (b)</h1>',
      '<p data-editor="paragraph">Plain words, it\'s all.</p>',
    ]);
  });

  it.each<[string, string, Pick<Storage, "length">]>([
    ["a first block other than the copy's", "Body first.\n\n# Later\n", { length: 0 }],
    ["a first line read only by the parser", "# A $& 1 < 2 & 3 > 2\n\nBody.\n", { length: 0 }],
    ["settings in the page's storage", TEXT, { length: 1 }],
    ["an empty file", "", { length: 0 }],
  ])("builds no copy for %s", async (_, text, storage) => {
    const { startDocumentScreen } = await handed(null);
    expect(startDocumentScreen({ path: PATH, text }, docFrame(), storage)).toBeNull();
  });

  it.each<[string, string[], string[]]>([
    ["the file handed", [PATH], [PATH]],
    ["other files handed", [PATH, "/home/u/Other.md"], []],
  ])(
    "names the copy, and once it is painted reads the file for the page's open where it is %s",
    async (_, paths, read) => {
      const { startDocumentScreen, followStartDocument, lightFrame, reads, takeEarlyRead } = await handed(null, paths);
      lightFrame.showLightFrame(startDocumentScreen({ path: PATH, text: TEXT }, docFrame(), { length: 0 })!.record);
      let paint = () => {};
      followStartDocument({ path: PATH, text: TEXT }, new Promise<void>((resolve) => (paint = resolve)));
      expect(shownCopy()!.querySelector(".editor-tabs__name")!.textContent).toBe("Notes");
      await Promise.resolve();
      expect(reads).toEqual([]);
      paint();
      await vi.waitFor(() => expect(reads).toEqual(read));
      if (read.length) await expect(takeEarlyRead(PATH)).resolves.toBe(TEXT);
      else expect(takeEarlyRead(PATH)).toBeNull();
    },
  );

  it.each<[string, { html: string | null; first: string } | null, number]>([
    ["more blocks below those shown", { html: FILLED, first: "h1" }, 3],
    ["the same blocks", { html: PLAIN_SHOWN, first: "h1" }, 2],
    ["other blocks first", { html: '<h1 data-editor="h1">Other</h1>' + FILLED, first: "h1" }, 2],
    ["no first screen", { html: null, first: "" }, 2],
  ])("fills the copy from the worker's first screen only where it adds %s", async (_, answer, blocks) => {
    const { startDocumentScreen, fillStartDocument, lightFrame } = await handed(null);
    const file = { path: PATH, text: FILL_TEXT };
    const screen = startDocumentScreen(file, docFrame(), { length: 0 })!;
    const shown = lightFrame.showLightFrame(screen.record)!;
    const { worker, posted } = firstScreenWorker(answer);
    press("a");
    const show = (rec: LightFrameRecord) => ({
      light: lightFrame.showLightFrame(rec),
      lightPainted: Promise.resolve(),
    });
    await fillStartDocument(shown, file, screen, worker, show, Promise.resolve());
    expect(posted).toEqual([FILL_TEXT]);
    expect(shownCopy()!.querySelector(".ravlo-light-doc")!.children.length).toBe(blocks);
    expect(shownCopy()!.querySelector(".editor-tabs__name")!.textContent).toBe(blocks === 3 ? "Notes" : "README");
    // The key the first copy held is held by the copy on screen, whichever it is.
    expect(lightFrame.activeLightFrame()!.end()).toEqual([{ text: "a" }]);
  });
});
