// Takes the still copy of the frame that the next start paints first (see
// lightFrame.ts): the root's elements with the editor cut down to the blocks
// down to the bottom of the window, and the style rules that apply to the
// page. Taken when the page is idle after the frame and its document showed,
// again now and then, when the window is hidden and before it closes.
import { recordStageTiming, timeStage } from "../../diagnostics/stages";
import { inputsSeen, msUntilInputPause, opensBegun, openUnderWay } from "../../documents/openActivity";
import { quitPort } from "../../ports/quit";
import { activeLightFrame, EDITOR_CLASS, LIGHT_DOC_CLASS, lightFrameKey, type LightFrameRecord } from "./lightFrame";
import { withoutMissingFonts } from "./fontLists";

/** Past this the copy is not kept: page storage also holds the documents. */
export const LIGHT_FRAME_MAX_CHARS = 600_000;
const MAX_BLOCKS = 400;
const DROPPED_ATTRS = ["contenteditable", "data-testid", "autofocus", "tabindex"];
const DROPPED_TAGS = new Set(["STYLE", "LINK", "SCRIPT", "IFRAME", "CANVAS", "VIDEO", "AUDIO"]);
// State pseudo-classes and pseudo-elements: the copy is matched without them.
const STATE_PSEUDO =
  /::?(?:hover|focus-visible|focus-within|focus|active|visited|before|after|placeholder|selection|marker|first-letter|first-line|-webkit-[\w-]+|-moz-[\w-]+)(?:\([^)]*\))?/g;

interface Walk {
  caret: number[] | null;
  scrolls: [number[], number][];
  lightDoc: boolean;
}

function caretPath(editor: Element, sel: Selection | null): number[] | null {
  const node = sel && sel.rangeCount > 0 && sel.isCollapsed ? sel.anchorNode : null;
  if (!node || !(node instanceof Text) || !editor.contains(node)) return null;
  const path: number[] = [sel!.anchorOffset];
  for (let at: Node = node; at !== editor; at = at.parentNode!) {
    path.unshift(Array.prototype.indexOf.call(at.parentNode!.childNodes, at));
  }
  return path;
}

/** The top-level blocks of the editor down to the first one below the window's bottom. */
function blocksInView(editor: Element, bottom: number): Element[] | null {
  const kept: Element[] = [];
  for (const child of Array.from(editor.children)) {
    kept.push(child);
    if (child.getBoundingClientRect().top > bottom) break;
    if (kept.length > MAX_BLOCKS) return null;
  }
  return kept;
}

/** The editor's classes (its own and its state classes) under the copy's name, as the copy's rules have them. */
function renameEditorClasses(el: Element): void {
  for (const c of Array.from(el.classList)) {
    if (c.startsWith(EDITOR_CLASS)) el.classList.replace(c, LIGHT_DOC_CLASS + c.slice(EDITOR_CLASS.length));
  }
}

function copyTree(node: Node, path: number[], walk: Walk, doc: Document, sel: Selection | null): Node | null {
  if (!(node instanceof Element)) return node.nodeType === Node.TEXT_NODE ? node.cloneNode() : null;
  if (DROPPED_TAGS.has(node.tagName)) return doc.createComment("");
  const copy = node.cloneNode(false) as Element;
  for (const name of DROPPED_ATTRS) copy.removeAttribute(name);
  if (copy instanceof HTMLImageElement && !/^(?:data:|\.|\/|asset:)/.test(copy.getAttribute("src") ?? ""))
    copy.removeAttribute("src");
  if (node.scrollTop > 0) walk.scrolls.push([path, node.scrollTop]);
  if (node.classList.contains(EDITOR_CLASS)) {
    renameEditorClasses(copy);
    const blocks = blocksInView(node, doc.defaultView?.innerHeight ?? 0);
    if (!blocks) return copy;
    for (const b of blocks) copy.appendChild(b.cloneNode(true));
    for (const el of Array.from(copy.querySelectorAll("[contenteditable]"))) el.removeAttribute("contenteditable");
    for (const el of [copy, ...Array.from(copy.querySelectorAll(`[class*="${EDITOR_CLASS}"]`))])
      renameEditorClasses(el);
    walk.caret = caretPath(node, sel);
    walk.lightDoc = true;
    return copy;
  }
  // Every child keeps its place (dropped ones leave a comment) so paths into the copy stay those of the page.
  Array.from(node.childNodes).forEach((child, i) => {
    const c = copyTree(child, [...path, i], walk, doc, sel);
    copy.appendChild(c ?? doc.createComment(""));
  });
  return copy;
}

/** Whether the selector, without its state pseudo-classes, matches the copy or the document or body element. */
function selectorApplies(selector: string, scope: Element): boolean {
  const bare = selector.replace(STATE_PSEUDO, "").trim();
  if (!bare || /[>+~,(]\s*$/.test(bare)) return true;
  try {
    const doc = scope.ownerDocument;
    return scope.querySelector(bare) !== null || doc.documentElement.matches(bare) || doc.body.matches(bare);
  } catch {
    return true;
  }
}

const URL_REF = /url\(\s*(["']?)([^"')]+)\1\s*\)/g;

/** The rule's text with its addresses made absolute against its sheet's (the copy's sheet sits in the page). */
function absoluteUrls(text: string, base: string | null): string {
  if (!base || !text.includes("url(")) return text;
  return text.replace(URL_REF, (whole, _q: string, ref: string) => {
    try {
      return `url("${new URL(ref, base).href}")`;
    } catch {
      return whole;
    }
  });
}

/** Writes the rules that apply to `out`, pausing after each style rule matched (see `copyStyles`). */
function* rulesText(rules: CSSRuleList, scope: Element, base: string | null, out: string[]): Generator<void> {
  for (const rule of Array.from(rules)) {
    if (rule instanceof CSSStyleRule) {
      if (rule.selectorText.split(",").some((s) => selectorApplies(s, scope)))
        out.push(absoluteUrls(rule.cssText, base));
      yield;
    } else if (rule instanceof CSSMediaRule || rule instanceof CSSSupportsRule) {
      const inner: string[] = [];
      yield* rulesText(rule.cssRules, scope, base, inner);
      if (inner.length > 0) out.push(`${rule.cssText.slice(0, rule.cssText.indexOf("{"))}{${inner.join("")}}`);
    } else if (!(rule instanceof CSSKeyframesRule)) {
      out.push(absoluteUrls(rule.cssText, base));
    }
  }
}

/**
 * What the copy's rules depend on: the page's sheets (by their rule counts)
 * and the element names, classes and the data attributes' values in the copy.
 */
function stylesKey(copy: Element, doc: Document): string {
  const sheets = Array.from(doc.styleSheets, (sheet) => {
    try {
      return `${sheet.href ?? ""}:${sheet.cssRules.length}`;
    } catch {
      return "-";
    }
  });
  const names = new Set<string>();
  for (const el of [copy, ...Array.from(copy.querySelectorAll("*"))]) {
    names.add(el.tagName);
    for (const c of Array.from(el.classList)) names.add(`.${c}`);
    for (const a of Array.from(el.attributes))
      names.add(/^(?:data-|role$|type$)/.test(a.name) ? `[${a.name}=${a.value}` : `[${a.name}`);
  }
  return `${sheets.join("|")}#${[...names].sort().join(" ")}`;
}

let stylesCache: { key: string; css: string } | null = null;

/**
 * Runs a matching of the copy's rules: at once, or (`pause`) yielding to
 * the page whenever a slice has taken `SLICE_MS`.
 */
type Matching = (steps: Generator<void>) => void | Promise<void>;
const SLICE_MS = 8;
const atOnce: Matching = (steps) => {
  while (!steps.next().done);
};
const inSlices =
  (pause: () => Promise<void>): Matching =>
  async (steps) => {
    let sliceStart = performance.now();
    while (!steps.next().done) {
      const ms = performance.now() - sliceStart;
      if (ms < SLICE_MS) continue;
      recordStageTiming("lightFrame.slice", ms);
      await pause();
      sliceStart = performance.now();
    }
  };

/**
 * The copy's rules, matched again only when what they depend on changed:
 * matching costs tens of milliseconds. `run` is given the matching when it
 * is needed; a promise from it makes the answer one too.
 */
function cachedCopyStyles(copy: Element, doc: Document, run: Matching): string | Promise<string> {
  const key = stylesKey(copy, doc);
  if (stylesCache?.key === key) return stylesCache.css;
  const keep = (css: string) => {
    stylesCache = { key, css };
    return css;
  };
  const styles = copyStyles(copy, doc, run);
  return typeof styles === "string" ? keep(styles) : styles.then(keep);
}

/**
 * The style rules that apply to the copy, with the editor's class renamed.
 * The copy is matched inside the page (in a hidden holder, so selectors see
 * its ancestors) under the editor's own class.
 */
function copyStyles(copy: Element, doc: Document, run: Matching): string | Promise<string> {
  const holder = doc.createElement("div");
  holder.hidden = true;
  const probe = copy.cloneNode(true) as Element;
  probe.removeAttribute("id");
  for (const el of Array.from(probe.querySelectorAll(`[class*="${LIGHT_DOC_CLASS}"]`))) {
    for (const c of Array.from(el.classList))
      if (c.startsWith(LIGHT_DOC_CLASS)) el.classList.replace(c, EDITOR_CLASS + c.slice(LIGHT_DOC_CLASS.length));
  }
  holder.appendChild(probe);
  doc.body.appendChild(holder);
  const out: string[] = [];
  function* sheets(): Generator<void> {
    for (const sheet of Array.from(doc.styleSheets)) {
      let rules: CSSRuleList;
      try {
        rules = sheet.cssRules;
      } catch {
        continue; // a sheet whose rules cannot be read is left out
      }
      yield* rulesText(rules, holder, sheet.href, out);
    }
  }
  const finish = () => {
    holder.remove();
    return withoutMissingFonts(out.join("\n"), doc).replaceAll(`.${EDITOR_CLASS}`, `.${LIGHT_DOC_CLASS}`);
  };
  let matched: void | Promise<void>;
  try {
    matched = run(sheets());
  } catch (error) {
    holder.remove();
    throw error;
  }
  if (!matched) return finish();
  return matched.then(finish, (error: unknown) => {
    holder.remove();
    throw error;
  });
}

const attrsOf = (el: Element): [string, string][] => Array.from(el.attributes, (a) => [a.name, a.value]);

/** The copy of the frame, and the record of it without its style rules. */
function frameCopy(
  root: HTMLElement,
  docId: string | null,
  doc: Document,
): { copy: Element; record: Omit<LightFrameRecord, "css"> } | null {
  const walk: Walk = { caret: null, scrolls: [], lightDoc: false };
  const copy = timeStage("lightFrame.copy", () => copyTree(root, [], walk, doc, doc.getSelection()));
  if (!(copy instanceof Element)) return null;
  const view = doc.defaultView;
  const bodyBg = view ? view.getComputedStyle(doc.body).backgroundColor : "";
  const background =
    bodyBg && bodyBg !== "rgba(0, 0, 0, 0)"
      ? bodyBg
      : view
        ? view.getComputedStyle(doc.documentElement).backgroundColor
        : "";
  const record = {
    v: 1 as const,
    html: copy.outerHTML,
    rootAttrs: attrsOf(doc.documentElement),
    bodyAttrs: attrsOf(doc.body),
    background: background || "#fff",
    caret: walk.caret,
    docId: walk.lightDoc ? docId : null,
    scrolls: walk.scrolls,
  };
  return { copy, record };
}

export function captureLightFrame(
  root: HTMLElement,
  docId: string | null,
  doc: Document = root.ownerDocument,
): LightFrameRecord | null {
  const taken = frameCopy(root, docId, doc);
  if (!taken) return null;
  const css = timeStage("lightFrame.styles", () => cachedCopyStyles(taken.copy, doc, atOnce) as string);
  return { ...taken.record, css };
}

/**
 * The same copy, its style rules matched a slice at a time with `pause`
 * between slices: the frame is copied at once, in the task it is asked in,
 * and what is matched against the page's sheets is that copy.
 */
export async function captureLightFrameInSlices(
  root: HTMLElement,
  docId: string | null,
  pause: () => Promise<void>,
  doc: Document = root.ownerDocument,
): Promise<LightFrameRecord | null> {
  const taken = frameCopy(root, docId, doc);
  if (!taken) return null;
  const css = await cachedCopyStyles(taken.copy, doc, inSlices(pause));
  return { ...taken.record, css };
}

/** Writes the record, or removes the old one when it is too large or storage refuses it. */
export function storeLightFrame(
  rec: LightFrameRecord | null,
  storage: Pick<Storage, "setItem" | "removeItem">,
  key = lightFrameKey(),
): void {
  const text = rec ? JSON.stringify(rec) : "";
  try {
    if (text && text.length <= LIGHT_FRAME_MAX_CHARS) storage.setItem(key, text);
    else storage.removeItem(key);
  } catch {
    try {
      storage.removeItem(key);
    } catch {
      /* nothing more to do */
    }
  }
}

const afterTimers = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

const RECAPTURE_MS = 20_000;
/** A copy begins only once the user's keys and clicks have paused this long. */
const QUIET_MS = 3_000;
/** A copy put off while a document loads is tried again this long after. */
const LOADING_RETRY_MS = 500;
let kept: { take(): void; takeSettled(): void } | null = null;

/**
 * Whether a document is on its way into the frame: an open is under way (from
 * its request until the editor shows it), or the editor says it is not ready.
 * A copy matched now would take slices of the load's time, and be a copy of
 * the document being left or of a half-shown one.
 */
function documentLoading(root: HTMLElement): boolean {
  return openUnderWay() || root.querySelector('.markdown-editor[data-ready="false"]') !== null;
}

/** Ends a copy matched in slices when a document began to load, or a key or a click came, meanwhile. */
class GaveWay extends Error {}

/**
 * Keeps the stored copy current: an idle moment after `delayMs`, then every
 * so often while the page is shown, when it is hidden and before the window
 * closes. Later calls only ask for one more copy after their delay.
 */
export function keepLightFrame(root: HTMLElement, docId: () => string | null, delayMs: number): void {
  const idle = (run: () => void) =>
    typeof requestIdleCallback === "function" ? requestIdleCallback(run, { timeout: 2000 }) : setTimeout(run, 0);
  if (!kept) {
    let storage: Storage | null = null;
    try {
      storage = window.localStorage;
    } catch {
      return;
    }
    // A copy that cannot be taken is only missed at the next start: it never
    // stops a close or a reload.
    // Bumped by every copy begun: a copy matched in slices is not stored
    // when another was begun meanwhile (the window hid or closed).
    let copies = 0;
    const take = () => {
      copies++;
      // The frame under the copy is not the one the user sees (nor painted): the record stays as it is.
      if (activeLightFrame()) return;
      try {
        const rec = timeStage("lightFrame.capture", () => captureLightFrame(root, docId()));
        timeStage("lightFrame.store", () => storeLightFrame(rec, storage));
      } catch {
        storeLightFrame(null, storage);
      }
    };
    // Taken once the page is idle with no document loading and no input for
    // a while, its rules matched in slices between the page's tasks; the
    // copies taken as the window hides or closes are taken whole at once.
    // An open begun while its rules are matched stops the copy at its next
    // pause: it is of the document being left (or of a half-shown one), and
    // its slices would run between the open's tasks. A key or a click does
    // the same: the slices would run between the keys and their frames, and
    // the copy is of the page before them. It is asked for again, to wait
    // for the load to end or for the input to pause.
    const takeInSlices = async () => {
      const copy = ++copies;
      if (activeLightFrame()) return;
      const opens = opensBegun();
      const inputs = inputsSeen();
      const settled = () => opensBegun() === opens && inputsSeen() === inputs && !documentLoading(root);
      const pause = async () => {
        await afterTimers();
        if (!settled()) throw new GaveWay();
      };
      let rec: LightFrameRecord | null;
      try {
        rec = await captureLightFrameInSlices(root, docId(), pause);
      } catch (error) {
        if (error instanceof GaveWay) {
          if (copy === copies) takeSettled();
          return;
        }
        rec = null;
      }
      if (copy !== copies || activeLightFrame()) return;
      if (!settled()) {
        takeSettled();
        return;
      }
      timeStage("lightFrame.store", () => storeLightFrame(rec, storage));
    };
    // One copy at a time waits for a load to end or for the input to pause,
    // however many are asked for meanwhile.
    let waiting = false;
    function takeSettled(): void {
      const waitMs = documentLoading(root) ? LOADING_RETRY_MS : msUntilInputPause(QUIET_MS);
      if (waitMs <= 0) {
        void takeInSlices();
        return;
      }
      if (waiting) return;
      waiting = true;
      setTimeout(() => {
        waiting = false;
        idle(takeSettled);
      }, waitMs);
    }
    kept = { take, takeSettled };
    setInterval(() => {
      if (document.visibilityState === "visible") idle(takeSettled);
    }, RECAPTURE_MS);
    document.addEventListener("visibilitychange", () => {
      if (document.visibilityState === "hidden") take();
    });
    window.addEventListener("pagehide", take);
    // Before the window closes (or the page reloads), so the next start shows the frame as it was left.
    quitPort().addBeforeLeaveHook(take);
  }
  const { takeSettled } = kept;
  setTimeout(() => idle(takeSettled), delayMs);
}

let shownDocId: string | null = null;

/**
 * Follows the editor area: `docId` is the document shown in the editor, null
 * for anything else, undefined while the area is still loading. The light
 * frame gives way at once when the area shows something other than the
 * copy's document; otherwise when that document's text has painted.
 */
export function followStageForLightFrame(docId: string | null | undefined): void {
  if (docId === undefined) return;
  shownDocId = docId;
  const light = activeLightFrame();
  // The built-in copy of a first start's file stands for whichever document the file opens as.
  const firstFile = light?.builtIn && light.docId !== null && docId !== null;
  if (light && light.docId !== docId && !firstFile) light.end();
}

export function shownDocumentId(): string | null {
  return shownDocId;
}
