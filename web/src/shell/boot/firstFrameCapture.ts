// A page driven by WebDriver (and only such a page) gets
// `window.__ravloFirstFrame`: `capture()` answers the built-in copy of the
// frame as it is shown now (scripts/capture-first-frame.mjs writes it into
// firstFrameRecord.ts; the end-to-end test compares a fresh one with it),
// `show(frame)` paints a copy over the frame as a start would and `end()`
// takes it down again, so the two can be compared on the screen;
// `captureWithDocument()` answers the copy of the frame showing the document
// open in it, made into the frame a first start given a file shows (its
// editor area holding only the place of the file's own blocks, its counts
// unshown).
import { getLanguage } from "../../i18n";
import { activeLightFrame, LIGHT_DOC_CLASS, showLightFrame, type LightFrameRecord } from "./lightFrame";
import { captureLightFrame, shownDocumentId } from "./lightFrameCapture";
import { FIRST_DOCUMENT_ID, FIRST_SCREEN_MARK, fontWidths, withYear, type FirstFrame } from "./firstFrame";

declare global {
  interface Window {
    __ravloFirstFrame?: {
      capture(): FirstFrame;
      captureWithDocument(): FirstFrame;
      show(frame: FirstFrame): boolean;
      end(): void;
    };
  }
}

/** The font lists drawn in the frame: each element's own, and the interface theme's whole lists. */
function fontListsOf(root: HTMLElement, themeLists: readonly string[], doc: Document): string[] {
  const view = doc.defaultView!;
  const lists = new Set(themeLists);
  for (const el of [root, ...Array.from(root.querySelectorAll("*"))]) lists.add(view.getComputedStyle(el).fontFamily);
  // A family of the page's own font files is the same everywhere (and may not have loaded yet when a start measures it).
  const declared = new Set<string>();
  doc.fonts?.forEach((face) => declared.add(face.family.replace(/^(["'])(.*)\1$/, "$2")));
  const first = (list: string) =>
    list
      .split(",")[0]!
      .trim()
      .replace(/^(["'])(.*)\1$/, "$2");
  return [...lists].filter((l) => l.trim() && !l.includes("var(") && !declared.has(first(l))).sort();
}

/**
 * The copy of a frame showing a document, as a start given a file paints it:
 * its editor holding only the place of the file's blocks, no caret, and its
 * counts unshown (they are the file's).
 */
function withoutDocumentParts(record: LightFrameRecord, doc: Document): LightFrameRecord {
  const holder = doc.createElement("template");
  holder.innerHTML = record.html;
  const lightDoc = holder.content.querySelector(`.${LIGHT_DOC_CLASS}`);
  if (!lightDoc) throw new Error("the copy shows no editor");
  lightDoc.innerHTML = FIRST_SCREEN_MARK;
  for (const el of Array.from(holder.content.querySelectorAll<HTMLElement>(".app-statusbar__start")))
    el.style.visibility = "hidden";
  return { ...record, html: holder.innerHTML, caret: null, docId: FIRST_DOCUMENT_ID };
}

export function takeFirstFrame(
  root: HTMLElement,
  themeLists: readonly string[],
  doc: Document = document,
  withDocument = false,
): FirstFrame {
  const taken = captureLightFrame(root, withDocument ? shownDocumentId() : null, doc);
  if (!taken) throw new Error("the frame could not be copied");
  if (!withDocument && taken.docId !== null)
    throw new Error("a document is open: the built-in copy is the frame without one");
  if (withDocument && taken.docId === null) throw new Error("no document is open in the frame");
  const record = withDocument ? withoutDocumentParts(taken, doc) : taken;
  const view = doc.defaultView!;
  // Every digit, whether shown or not: the year the status bar names changes.
  const fontText = [...new Set(root.innerText.replace(/\s+/g, "") + "0123456789")].sort().join("");
  const lists = fontListsOf(root, themeLists, doc);
  const widths = fontWidths(lists, fontText, doc);
  return {
    record,
    language: getLanguage(),
    dark: view.matchMedia("(prefers-color-scheme: dark)").matches,
    size: [view.innerWidth, view.innerHeight],
    year: new Date().getFullYear(),
    fontText,
    fonts: lists.map((list, i) => [list, widths[i]!]),
  };
}

export function installFirstFrameHook(root: HTMLElement, themeLists: () => readonly string[]): void {
  if (typeof window === "undefined" || typeof navigator === "undefined" || navigator.webdriver !== true) return;
  window.__ravloFirstFrame = {
    capture: () => takeFirstFrame(root, themeLists()),
    captureWithDocument: () => takeFirstFrame(root, themeLists(), document, true),
    show: (frame) => showLightFrame({ ...withYear(frame, new Date().getFullYear()), builtIn: true }) !== null,
    end: () => void activeLightFrame()?.end(),
  };
}
