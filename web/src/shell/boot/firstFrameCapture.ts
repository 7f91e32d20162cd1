// A page driven by WebDriver (and only such a page) gets
// `window.__ravloFirstFrame`: `capture()` answers the built-in copy of the
// frame as it is shown now (scripts/capture-first-frame.mjs writes it into
// firstFrameRecord.ts; the end-to-end test compares a fresh one with it),
// `show(frame)` paints a copy over the frame as a start would and `end()`
// takes it down again, so the two can be compared on the screen.
import { getLanguage } from "../../i18n";
import { activeLightFrame, showLightFrame } from "./lightFrame";
import { captureLightFrame } from "./lightFrameCapture";
import { fontWidths, withYear, type FirstFrame } from "./firstFrame";

declare global {
  interface Window {
    __ravloFirstFrame?: {
      capture(): FirstFrame;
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

export function takeFirstFrame(root: HTMLElement, themeLists: readonly string[], doc: Document = document): FirstFrame {
  const record = captureLightFrame(root, null, doc);
  if (!record) throw new Error("the frame could not be copied");
  if (record.docId !== null) throw new Error("a document is open: the built-in copy is the frame without one");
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
    show: (frame) => showLightFrame({ ...withYear(frame, new Date().getFullYear()), builtIn: true }) !== null,
    end: () => void activeLightFrame()?.end(),
  };
}
