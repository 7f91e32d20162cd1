// Footnote commands: insert a reference, edit or delete its note, set the
// footer's title, add or remove footnotes after every link, and the locate
// jumps between a reference and the footer.
import type { Mark, Node } from "prosemirror-model";
import { TextSelection, type EditorState } from "prosemirror-state";
import type { EditorView } from "prosemirror-view";
import { defaultFootnoteTitle, footnoteBubble, footnoteRefs, nextFootnoteId, type FootnoteRef } from "./footnoteState";
import { revealBlock } from "../viewport";

const TITLE_MAX = 50;

export function openBubbleForRef(
  view: EditorView,
  ref: FootnoteRef,
  source: "ref" | "def",
  clickX?: number,
  clickY?: number,
  fresh = false,
): void {
  footnoteBubble.set({
    from: ref.pos,
    id: ref.id,
    ordinal: ref.ordinal,
    content: ref.content,
    clickX,
    clickY,
    source,
    fresh,
  });
}

/** Inserts a reference at the selection's start (numbered by its place), puts the caret after it and opens its bubble. */
export function insertFootnoteReference(view: EditorView | null | undefined): boolean {
  if (!view) return false;
  const type = view.state.schema.nodes.footnoteRef;
  if (!type) return false;
  const { state } = view;
  const at = state.selection.from;
  const $at = state.doc.resolve(at);
  if (!$at.parent.inlineContent || !$at.parent.type.contentMatch.matchType(type)) {
    if (!$at.parent.canReplaceWith($at.index(), $at.index(), type)) return false;
  }
  const id = nextFootnoteId(footnoteRefs(state.doc));
  const tr = state.tr.insert(at, type.create({ id, content: "" }));
  // The caret goes after the marker: typing goes on after it, Enter leaves it on its line.
  tr.setSelection(TextSelection.create(tr.doc, at + 1));
  view.dispatch(tr.scrollIntoView());
  const ref = footnoteRefs(view.state.doc).find((r) => r.pos === at);
  if (ref) openBubbleForRef(view, ref, "ref", undefined, undefined, true);
  view.focus();
  return true;
}

function refAt(state: EditorState, pos: number): Node | null {
  const node = state.doc.nodeAt(pos);
  return node?.type === state.schema.nodes.footnoteRef ? node : null;
}

/** Sets the note (trimmed); an empty note deletes the reference. Unchanged text changes nothing. */
export function saveFootnoteContent(view: EditorView, pos: number, text: string): boolean {
  const node = refAt(view.state, pos);
  if (!node) return false;
  const content = text.trim();
  if (!content) return deleteFootnote(view, pos);
  if (content === node.attrs.content) return true;
  view.dispatch(view.state.tr.setNodeMarkup(pos, undefined, { ...node.attrs, content }));
  return true;
}

export function deleteFootnote(view: EditorView, pos: number): boolean {
  const node = refAt(view.state, pos);
  if (!node) return false;
  view.dispatch(view.state.tr.delete(pos, pos + node.nodeSize));
  return true;
}

/** The footer title as stored: double quotes and line breaks removed, trimmed, at most 50 characters. */
export function cleanTitle(text: string): string {
  return text
    .replace(/["\r\n]/g, "")
    .trim()
    .slice(0, TITLE_MAX);
}

/** Saves the footer title; answers "invalid" when nothing usable was left (the default title is used). */
export function setFootnoteTitle(view: EditorView, text: string): "saved" | "reset" | "invalid" {
  const { state } = view;
  const meta = state.schema.nodes.footnoteMeta;
  if (!meta) return "invalid";
  const title = cleanTitle(text);
  const metas: Array<{ pos: number; node: Node }> = [];
  state.doc.forEach((node, pos) => {
    if (node.type === meta) metas.push({ pos, node });
  });
  const tr = state.tr;
  if (!title || title === defaultFootnoteTitle(state.schema)) {
    for (const { pos, node } of metas.reverse()) tr.delete(pos, pos + node.nodeSize);
    if (tr.docChanged) view.dispatch(tr);
    return title ? "reset" : "invalid";
  }
  if (metas.length) {
    if (metas[0].node.attrs.title === title) return "saved";
    tr.setNodeMarkup(metas[0].pos, undefined, { ...metas[0].node.attrs, title });
  } else tr.insert(state.doc.content.size, meta.create({ title }));
  view.dispatch(tr);
  return "saved";
}

// ---------------------------------------------------------------- link footnotes

interface LinkRun {
  href: string;
  text: string;
  /** Position right after the run. */
  end: number;
  /** The footnote reference directly after the run, if any. */
  follower: { pos: number; size: number } | null;
}

/** Runs of linked text in document order: adjacent text nodes with a link of one target form one run. */
export function linkRuns(doc: Node): LinkRun[] {
  const { link } = doc.type.schema.marks;
  const ref = doc.type.schema.nodes.footnoteRef;
  const runs: LinkRun[] = [];
  if (!link) return runs;
  doc.descendants((node, pos) => {
    if (!node.isTextblock) return !node.type.spec.code;
    let current: LinkRun | null = null;
    node.forEach((child, offset) => {
      const at = pos + 1 + offset;
      const mark: Mark | undefined = child.isText ? link.isInSet(child.marks) : undefined;
      if (mark && current && current.href === mark.attrs.href && current.end === at) {
        current.text += child.text;
        current.end = at + child.nodeSize;
        return;
      }
      if (current) {
        current.follower = ref && child.type === ref ? { pos: at, size: child.nodeSize } : null;
        runs.push(current);
        current = null;
      }
      if (mark)
        current = {
          href: String(mark.attrs.href ?? ""),
          text: child.text ?? "",
          end: at + child.nodeSize,
          follower: null,
        };
    });
    if (current) runs.push(current);
    return false;
  });
  return runs;
}

/** Whether any link run is directly followed by a footnote reference. */
export function linksCarryFootnotes(state: EditorState): boolean {
  return linkRuns(state.doc).some((r) => r.follower !== null);
}

/**
 * Removes every footnote reference that directly follows a link run, when
 * any does; otherwise puts after every run a reference whose note is the
 * link's text, ": " and its target. The new references are numbered by the
 * footnote rules.
 */
export function toggleLinkFootnotes(view: EditorView | null | undefined): boolean {
  if (!view) return false;
  const { state } = view;
  const ref = state.schema.nodes.footnoteRef;
  if (!ref || !state.schema.marks.link) return false;
  const runs = linkRuns(state.doc);
  const tr = state.tr;
  if (runs.some((r) => r.follower)) {
    for (const run of [...runs].reverse())
      if (run.follower) tr.delete(run.follower.pos, run.follower.pos + run.follower.size);
  } else {
    for (const run of [...runs].reverse())
      tr.insert(run.end, ref.create({ id: "auto", content: `${run.text}: ${run.href}` }));
  }
  if (tr.docChanged) view.dispatch(tr);
  view.focus();
  return true;
}

// ---------------------------------------------------------------- locate

/** Scrolls the footer into view. */
export function locateFooter(view: EditorView): void {
  view.dom.querySelector("[data-editor=footnote-desc]")?.scrollIntoView({ behavior: "smooth", block: "center" });
}

const FLASH_MS = 2800;
const SCROLL_END_MAX_MS = 2000;
const SCROLL_QUIET_MS = 120;

/** Scrolls the reference to the centre and, once the scrolling ends, flashes a highlight over it. */
export function locateReference(view: EditorView, pos: number): void {
  const jump = revealBlock(view, pos);
  const dom = view.nodeDOM(pos);
  if (!(dom instanceof HTMLElement)) return;
  dom.scrollIntoView({ behavior: jump ? "auto" : "smooth", block: "center" });
  let done = false;
  let quiet: ReturnType<typeof setTimeout>;
  const finish = () => {
    if (done) return;
    done = true;
    clearTimeout(quiet);
    clearTimeout(limit);
    window.removeEventListener("scroll", onScroll, true);
    flash(dom);
  };
  const onScroll = () => {
    clearTimeout(quiet);
    quiet = setTimeout(finish, SCROLL_QUIET_MS);
  };
  window.addEventListener("scroll", onScroll, true);
  // Nothing to scroll: no scroll event comes, the quiet period ends it.
  quiet = setTimeout(finish, SCROLL_QUIET_MS * 2);
  const limit = setTimeout(finish, SCROLL_END_MAX_MS);
}

function flash(target: HTMLElement): void {
  const r = target.getBoundingClientRect();
  const el = document.createElement("div");
  el.className = "footnote-flash";
  el.setAttribute("data-editor-chrome", "true");
  Object.assign(el.style, {
    top: `${r.top - 2}px`,
    left: `${r.left - 2}px`,
    width: `${r.width + 4}px`,
    height: `${r.height + 4}px`,
  });
  document.body.appendChild(el);
  let removed = false;
  const remove = () => {
    if (removed) return;
    removed = true;
    el.remove();
    window.removeEventListener("scroll", remove, true);
  };
  el.addEventListener("animationend", remove);
  setTimeout(remove, FLASH_MS);
  setTimeout(() => window.addEventListener("scroll", remove, true), 0);
}
