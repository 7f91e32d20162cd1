// The light first render. The entry script paints a still copy of the frame
// as the last start left it, the top of its document included, from page
// storage, before the page's chunk has even loaded; the frame renders under
// the copy and takes over once it has painted its own document text. The
// copy takes no pointer input (clicks reach the frame under it) and holds
// the text keys, Enters and Backspaces typed while nothing else has the
// focus, showing the text at the caret it was copied with; the frame types
// them into its editor when it takes over. Only this module and the capture beside it know the record.

import { currentWindowLabel } from "../../bridge/host";
import { holdKey, isEditKey, isTextKey, type HeldKey } from "../../base/heldKeys";
import { holdEditorFocus } from "../../editor/heldKeys";

/** The copy is kept per window: a window opened later starts without another window's copy. */
export function lightFrameKey(): string {
  return `ravlo-light-frame:${currentWindowLabel() ?? "page"}`;
}
/** The copied editor's class, in place of the editor's own so that nothing looking for the editor finds the copy. */
export const LIGHT_DOC_CLASS = "ravlo-light-doc";
export const EDITOR_CLASS = "ProseMirror";
export const HOST_ID = "light-frame";
/** The longest the copy stays up: the frame would have painted long before. */
const LIGHT_FRAME_MAX_MS = 30_000;

export interface LightFrameRecord {
  v: 1;
  /** The page's style rules the copy needs, with the editor's class renamed. */
  css: string;
  /** The root element's copy. */
  html: string;
  /** Attributes of the document element and the body, for theme selectors. */
  rootAttrs: [string, string][];
  bodyAttrs: [string, string][];
  background: string;
  /** Child indices from the copied editor down to the caret's text node, then the offset; null without one. */
  caret: number[] | null;
  /** The document the copy shows, or null for a frame without one. */
  docId: string | null;
  /** Element paths (child indices from the root's copy) and their scroll offsets. */
  scrolls: [number[], number][];
  /** The program's own copy of a first start's frame (firstFrame.ts), not one this page stored. */
  builtIn?: boolean;
}

/** A key the copy held: text typed, or an Enter or a Backspace (with Shift or not) for the editor's own handling. */
export type { HeldKey };

export interface LightFrame {
  readonly docId: string | null;
  /** Whether the copy shows a document's text. */
  readonly hasText: boolean;
  /** Whether it is the built-in copy of a first start's frame. */
  readonly builtIn: boolean;
  /** Takes the copy down after the next frame and answers the keys held meanwhile, in order. Later calls answer none. */
  end(): HeldKey[];
}

let current: LightFrame | null = null;
const goneWaiters: (() => void)[] = [];

/** The light frame on screen, or null. */
export function activeLightFrame(): LightFrame | null {
  return current;
}

/** Runs `run` once no light frame is on screen: at once when none is, else as the one on screen ends. */
export function whenLightFrameGone(run: () => void): void {
  if (current) goneWaiters.push(run);
  else run();
}

export function readLightFrameRecord(
  storage: Pick<Storage, "getItem"> | null,
  key = lightFrameKey(),
): LightFrameRecord | null {
  try {
    const raw = storage?.getItem(key);
    if (!raw) return null;
    const rec = JSON.parse(raw) as LightFrameRecord;
    return rec && rec.v === 1 && typeof rec.html === "string" && typeof rec.css === "string" ? rec : null;
  } catch {
    return null;
  }
}

function childAt(node: Node, path: readonly number[]): Node | null {
  let at: Node | null = node;
  for (const i of path) at = at?.childNodes[i] ?? null;
  return at;
}

/**
 * Paints the stored copy (and takes the splash down), or answers null when
 * there is none. `hasText` says whether the copy shows a document's text.
 */
export function showLightFrame(rec: LightFrameRecord | null, doc: Document = document): LightFrame | null {
  if (!rec || current) return null;
  const html = doc.documentElement;
  // The theme's attributes go on the document element and the body for the
  // copy's selectors, only where missing, and come off again at the end
  // unless the frame wrote them meanwhile. Their inline custom properties
  // go on the copy's holder instead (a dialog's overflow lock must not stay).
  const added: [Element, string][] = [];
  let customProperties = "";
  const setMissing = (el: Element, attrs: [string, string][]) => {
    for (const [name, value] of attrs) {
      if (name === "style") {
        customProperties +=
          value
            .split(";")
            .filter((d) => d.trim().startsWith("--"))
            .join(";") + ";";
      } else if (!el.hasAttribute(name)) {
        el.setAttribute(name, value);
        added.push([el, name]);
      }
    }
  };
  setMissing(html, rec.rootAttrs);
  setMissing(doc.body, rec.bodyAttrs);
  const written = new Set<string>();
  const attrKey = (el: Node, name: string | null) => `${el === html ? "html" : "body"} ${name}`;
  const MutationObserverOf = doc.defaultView?.MutationObserver;
  const attrWatch = MutationObserverOf
    ? new MutationObserverOf((records) => {
        for (const r of records) written.add(attrKey(r.target, r.attributeName));
      })
    : null;
  attrWatch?.observe(html, { attributes: true });
  attrWatch?.observe(doc.body, { attributes: true });
  const style = doc.createElement("style");
  style.textContent = rec.css;
  doc.head.appendChild(style);
  const host = doc.createElement("div");
  host.id = HOST_ID;
  host.setAttribute("aria-hidden", "true");
  host.inert = true;
  // The copy's text is in the language it was drawn in, whatever the page's
  // element says before the page has set its own: the language picks the
  // fonts of generic families and so the heights of its lines.
  const lang = rec.rootAttrs.find(([name]) => name === "lang")?.[1];
  if (lang) host.lang = lang;
  host.style.cssText = `${customProperties}position:fixed;inset:0;z-index:9998;pointer-events:none;overflow:hidden;background:${rec.background}`;
  host.innerHTML = rec.html;
  // After the real root in the body, so that a look-up by id finds the frame's own element first.
  doc.body.appendChild(host);
  const copyRoot = host.firstElementChild;
  for (const [path, top] of rec.scrolls) {
    const el = copyRoot && childAt(copyRoot, path);
    if (el instanceof Element) el.scrollTop = top;
  }
  // The built-in copy only hides the splash: its going stays the sign that
  // the frame itself is committed, as on a start without a copy.
  const splash = doc.getElementById("boot-splash");
  if (rec.builtIn) splash?.style.setProperty("display", "none");
  else splash?.remove();
  // The frame renders under the copy without being painted until the copy
  // goes: its layout, focus and hit testing are as ever. Painted under the
  // copy, each of its renders held back the next frames drawn (without a GPU
  // for hundreds of milliseconds), and with them the copy's showing of a
  // key typed into it.
  const frameRoot = doc.getElementById("root");
  const unpainted = frameRoot && !frameRoot.style.opacity ? frameRoot : null;
  unpainted?.style.setProperty("opacity", "0");
  const lightDoc = host.querySelector(`.${LIGHT_DOC_CLASS}`);
  const hasText = !!lightDoc?.textContent?.trim();

  const caretNode = lightDoc && rec.caret && rec.caret.length > 0 ? childAt(lightDoc, rec.caret.slice(0, -1)) : null;
  let caretOffset = rec.caret?.[rec.caret.length - 1] ?? 0;
  let held: HeldKey[] = [];
  // Text is shown at the caret at once; a Backspace takes back a character
  // typed or copied before the caret in its text node. An Enter is held only:
  // what it does (a new paragraph, list item or line) is the editor's.
  const onKey = (e: KeyboardEvent) => {
    if (e.defaultPrevented || !(isTextKey(e) || isEditKey(e))) return;
    const active = doc.activeElement;
    if (active && active !== doc.body && active !== html) return;
    e.preventDefault();
    const shown = caretNode instanceof Text && caretOffset <= caretNode.length ? caretNode : null;
    holdKey(held, e);
    if (e.key === "Enter" || e.key === "Backspace") {
      if (e.key === "Backspace" && shown && caretOffset > 0) {
        const before = [...shown.data.slice(0, caretOffset)].pop()!;
        shown.deleteData(caretOffset - before.length, before.length);
        caretOffset -= before.length;
      }
      return;
    }
    if (shown) {
      shown.insertData(caretOffset, e.key);
      caretOffset += e.key.length;
    }
  };
  doc.defaultView?.addEventListener("keydown", onKey, true);
  // A copy showing text holds the keys typed while the page itself has the
  // focus, and the take-over types them into the editor: the editor asks for
  // the focus under the copy, but gets it only as the copy goes. Its focus
  // would lay out the frame under the copy inside the task of the document's
  // switch, and keys typed after it would reach the editor ahead of those
  // the copy held.
  const releaseFocus = hasText ? holdEditorFocus() : null;

  let ended = false;
  const frame: LightFrame = {
    docId: rec.docId,
    hasText,
    builtIn: rec.builtIn === true,
    end() {
      if (ended) return [];
      ended = true;
      if (current === frame) current = null;
      doc.defaultView?.removeEventListener("keydown", onKey, true);
      releaseFocus?.();
      // Painted again from the next frame on, the one that takes the copy down.
      unpainted?.style.removeProperty("opacity");
      if (unpainted?.getAttribute("style") === "") unpainted.removeAttribute("style");
      const remove = () => {
        host.remove();
        style.remove();
        for (const r of attrWatch?.takeRecords() ?? []) written.add(attrKey(r.target, r.attributeName));
        attrWatch?.disconnect();
        for (const [el, name] of added)
          if (!written.has(`${el === html ? "html" : "body"} ${name}`)) el.removeAttribute(name);
      };
      const raf = doc.defaultView?.requestAnimationFrame;
      if (raf) raf.call(doc.defaultView, remove);
      else remove();
      const keys = held;
      held = [];
      if (!current) for (const run of goneWaiters.splice(0)) run();
      return keys;
    },
  };
  current = frame;
  // Whatever becomes of the frame, the copy does not stay.
  doc.defaultView?.setTimeout(() => frame.end(), LIGHT_FRAME_MAX_MS);
  return frame;
}
