// The built-in copy of the frame: what a first start (an empty page storage)
// shows before any document is open, taken from the real program by
// scripts/capture-first-frame.mjs and painted by the light frame's machinery
// when no stored copy exists. It is painted only where this start would draw
// the same frame: nothing stored (every setting at its default, no stored
// copy), the same interface language, colour scheme and window size, and
// the interface's fonts resolving as on the machine that took it (the
// copy's inline sizes and its rules' font lists are those of that machine).
import { detectLanguage } from "../../i18n/languages";
import { activeLightFrame, HOST_ID, type LightFrame, type LightFrameRecord } from "./lightFrame";

export interface FirstFrame {
  record: LightFrameRecord;
  language: string;
  dark: boolean;
  /** The window's inner width and height. */
  size: [number, number];
  /** The year the status bar named when the copy was taken; the copy names this start's. */
  year: number;
  /** Text drawn in each font list the frame uses, and its width there. */
  fontText: string;
  fonts: [list: string, width: number][];
}

/** Where the built-in copy is checked against: what the page reads before it decides. */
export interface StartFacts {
  storedKeys: number;
  language: string;
  dark: boolean;
  size: [number, number];
  year: number;
  /** The widths of `text` drawn in each font list. */
  fontWidths(lists: readonly string[], text: string): number[];
}

/** A width that differs by less than this is the same font (layout rounds to fractions of a pixel). */
const FONT_WIDTH_SLACK = 0.5;

/**
 * The document of the built-in copy of a frame showing one: the file a
 * first start was handed, whose own document the frame opens under the copy.
 */
export const FIRST_DOCUMENT_ID = "first-start-document";
/** Where the file's blocks go in that copy's markup: its editor, emptied when the copy was taken. */
export const FIRST_SCREEN_MARK = "<!--first-screen-->";

/** Why the built-in copy does not fit this start, or null when it does. The fonts are measured last, only where all else fits. */
export function firstFrameMismatch(frame: FirstFrame, facts: StartFacts): string | null {
  if (facts.storedKeys !== 0) return "page storage holds settings";
  if (facts.language !== frame.language) return "language";
  if (facts.dark !== frame.dark) return "colour scheme";
  if (facts.size[0] !== frame.size[0] || facts.size[1] !== frame.size[1]) return "window size";
  const widths = frame.fonts.length
    ? facts.fontWidths(
        frame.fonts.map(([list]) => list),
        frame.fontText,
      )
    : [];
  const differs = frame.fonts.findIndex(([, width], i) => !(Math.abs(widths[i]! - width) < FONT_WIDTH_SLACK));
  return differs < 0 ? null : `fonts (${frame.fonts[differs]![0]})`;
}

/** The widths of text in each font list, laid out together in one hidden element. */
export function fontWidths(lists: readonly string[], text: string, doc: Document): number[] {
  const box = doc.createElement("div");
  box.style.cssText =
    "position:absolute;visibility:hidden;left:-99999px;top:0;font-size:16px;font-weight:400;white-space:pre;contain:layout style";
  const spans = lists.map((list) => {
    const span = doc.createElement("span");
    span.style.fontFamily = list;
    span.style.display = "block";
    span.style.width = "max-content";
    span.textContent = text;
    return box.appendChild(span);
  });
  doc.body.appendChild(box);
  try {
    return spans.map((span) => span.getBoundingClientRect().width);
  } finally {
    box.remove();
  }
}

/** The facts of this page's start. */
export function startFacts(storage: Pick<Storage, "length"> | null, doc: Document): StartFacts {
  const view = doc.defaultView!;
  return {
    // Unreadable storage counts as holding something: its settings are not known.
    storedKeys: storage ? storage.length : -1,
    language: detectLanguage({ savedChoice: () => null, systemLanguage: () => view.navigator.language }),
    dark: view.matchMedia?.("(prefers-color-scheme: dark)").matches ?? false,
    size: [view.innerWidth, view.innerHeight],
    year: new Date().getFullYear(),
    fontWidths: (lists, text) => fontWidths(lists, text, doc),
  };
}

/**
 * The record's copy naming `year` where it names the year it was taken in:
 * the status bar's "© <year> " (digits of one width in the interface's
 * fonts, so nothing moves).
 */
export function withYear(frame: FirstFrame, year: number): LightFrameRecord {
  if (year === frame.year) return frame.record;
  return { ...frame.record, html: frame.record.html.replaceAll(`© ${frame.year} `, `© ${year} `) };
}

/** The built-in copy's record when it fits this start, else null. `text` is the generated record's text. */
export function builtInFrameRecord(
  text: string,
  storage: Pick<Storage, "length"> | null,
  doc: Document = document,
): LightFrameRecord | null {
  if (!text || !storage || storage.length !== 0) return null;
  let frame: FirstFrame;
  try {
    frame = JSON.parse(text) as FirstFrame;
  } catch {
    return null;
  }
  if (!frame?.record || frame.record.v !== 1) return null;
  const facts = startFacts(storage, doc);
  return firstFrameMismatch(frame, facts) === null ? { ...withYear(frame, facts.year), builtIn: true } : null;
}

/** Elements the copy leaves out (as comments). */
const UNCOPIED = new Set(["STYLE", "LINK", "SCRIPT", "IFRAME", "CANVAS", "VIDEO", "AUDIO"]);

/**
 * What must agree between the copy and the frame before the frame is shown:
 * its elements in order with their inline styles (where the interface kit
 * places what it measures, such as a tab's underline) and its text; inside
 * elements matching `inside`, only what is not within elements matching
 * `leaving`.
 */
function shapeOf(root: Element, inside?: string, leaving?: string): string {
  const parts: string[] = [];
  for (const el of Array.from(root.getElementsByTagName("*"))) {
    if (UNCOPIED.has(el.tagName)) continue;
    if (inside && !el.closest(inside)) continue;
    if (leaving && el.parentElement?.closest(leaving)) continue;
    let text = "";
    for (const node of Array.from(el.childNodes)) if (node.nodeType === Node.TEXT_NODE) text += (node as Text).data;
    parts.push(`${el.tagName} ${el.getAttribute("style") ?? ""} ${text}`);
  }
  return parts.join("\n");
}

/**
 * The left column, its document list's content left out: on a start handed
 * files the frame's list holds the files, the copy's none, but until the
 * frame has its session the column shows a spinner in the list's place.
 */
const LEFT_COLUMN = ".app-sider";
const DOCUMENT_LIST = ".document-list";

/** How long the copy waits for the frame to come to what it shows (it does within a few frames). */
const MATCH_PATIENCE_MS = 2000;

/**
 * Ends the built-in copy at the first frame drawn where the frame under it
 * shows what the copy shows (its lazily loaded parts and its document list
 * are in), or once `patienceMs` have passed, or at the first click or key:
 * what the frame does with it (a menu, a dialog) is shown at once. With
 * `documentsComing` (a start handed files, whose frame shows documents the
 * copy does not) only the left column is compared, its list's content left
 * out: the copy stays over the frame's loading states only.
 */
export function endOnceFrameMatches(
  light: LightFrame,
  frameRoot: Element,
  doc: Document = document,
  patienceMs = MATCH_PATIENCE_MS,
  documentsComing = false,
): void {
  const copyRoot = doc.getElementById(HOST_ID)?.firstElementChild;
  const view = doc.defaultView;
  if (!copyRoot || !view) return void light.end();
  const shape = (root: Element) => (documentsComing ? shapeOf(root, LEFT_COLUMN, DOCUMENT_LIST) : shapeOf(root));
  const wanted = shape(copyRoot);
  const started = view.performance.now();
  const end = () => {
    view.removeEventListener("pointerdown", end, true);
    view.removeEventListener("keydown", end, true);
    light.end();
  };
  view.addEventListener("pointerdown", end, true);
  view.addEventListener("keydown", end, true);
  const check = () => {
    if (activeLightFrame() !== light) return end();
    if (shape(frameRoot) === wanted || view.performance.now() - started > patienceMs) end();
    else view.requestAnimationFrame(check);
  };
  check();
}
