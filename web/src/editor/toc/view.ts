// The table-of-contents block: the document's current headings as a list of
// links that jump to them, re-rendered whenever the headings change.
import type { Node } from "prosemirror-model";
import { Plugin, PluginKey, TextSelection, type Command } from "prosemirror-state";
import type { EditorView, NodeView } from "prosemirror-view";
import { translate } from "../../i18n";
import { selectNodeAt } from "../blocks/nodeActions";
import "./toc.css";
import { revealBlock } from "../viewport";

export interface HeadingItem {
  pos: number;
  level: number;
  text: string;
}

/** The headings whose trimmed text is not empty, in document order. */
export function headingsOf(doc: Node): HeadingItem[] {
  const items: HeadingItem[] = [];
  doc.descendants((node, pos) => {
    if (node.type.name === "heading") {
      const text = node.textContent.trim();
      if (text) items.push({ pos, level: Math.min(6, Math.max(1, Number(node.attrs.level) || 1)), text });
      return false;
    }
    return !node.isTextblock && !node.isAtom;
  });
  return items;
}

const sameHeadings = (a: HeadingItem[], b: HeadingItem[]) =>
  a.length === b.length && a.every((h, i) => h.pos === b[i].pos && h.level === b[i].level && h.text === b[i].text);

const viewsOf = new WeakMap<EditorView, Set<TocView>>();
const headingsByView = new WeakMap<EditorView, HeadingItem[]>();

function currentHeadings(view: EditorView): HeadingItem[] {
  let list = headingsByView.get(view);
  if (!list) {
    list = headingsOf(view.state.doc);
    headingsByView.set(view, list);
  }
  return list;
}

/** Re-renders every TOC block of an editor when its headings change. */
export function tocOutlinePlugin(): Plugin {
  return new Plugin({
    key: new PluginKey("toc-outline"),
    view: (view) => ({
      update(updated, previous) {
        if (updated.state.doc === previous.doc) return;
        if (!viewsOf.get(updated)?.size) {
          headingsByView.delete(updated);
          return;
        }
        const next = headingsOf(updated.state.doc);
        const before = headingsByView.get(updated);
        headingsByView.set(updated, next);
        if (before && sameHeadings(before, next)) return;
        for (const toc of viewsOf.get(updated) ?? []) toc.renderList();
      },
      destroy() {
        headingsByView.delete(view);
      },
    }),
  });
}

export function jumpToHeading(view: EditorView, pos: number): void {
  const jump = revealBlock(view, pos);
  const dom = view.nodeDOM(pos);
  if (dom instanceof HTMLElement) dom.scrollIntoView({ behavior: jump ? "auto" : "smooth", block: "start" });
  const inside = Math.min(pos + 1, view.state.doc.content.size);
  view.dispatch(view.state.tr.setSelection(TextSelection.create(view.state.doc, inside)));
  view.focus();
}

export class TocView implements NodeView {
  readonly dom: HTMLElement;
  private readonly list: HTMLElement;
  private node: Node;

  constructor(
    node: Node,
    private readonly view: EditorView,
    private readonly getPos: () => number | undefined,
  ) {
    this.node = node;
    this.dom = document.createElement("section");
    this.dom.contentEditable = "false";
    this.dom.draggable = false;
    this.dom.setAttribute("data-editor", "toc");
    const header = document.createElement("section");
    header.className = "toc-node-header";
    header.textContent = translate("editor:toc.title");
    this.list = document.createElement("section");
    this.dom.append(header, this.list);
    this.dom.addEventListener("mousedown", this.onPress, true);
    this.dom.addEventListener("keydown", this.onKey);
    let set = viewsOf.get(view);
    if (!set) viewsOf.set(view, (set = new Set()));
    set.add(this);
    this.syncAttrs();
    this.renderList();
  }

  private syncAttrs(): void {
    this.dom.setAttribute("data-toc-export", String(this.node.attrs.exportEnabled !== false));
  }

  renderList(): void {
    const headings = currentHeadings(this.view);
    if (!headings.length) {
      const empty = document.createElement("section");
      empty.className = "toc-node-empty";
      empty.textContent = translate("editor:toc.empty");
      this.list.replaceChildren(empty);
      return;
    }
    const ul = document.createElement("ul");
    ul.className = "toc-node-list";
    for (const heading of headings) {
      const li = document.createElement("li");
      li.className = "toc-node-item";
      li.style.paddingLeft = `calc(var(--toc-indent, 1em) * ${heading.level - 1})`;
      li.setAttribute("role", "link");
      li.tabIndex = 0;
      li.setAttribute(
        "aria-label",
        translate("editor:toc.itemLevel", { level: String(heading.level), text: heading.text }),
      );
      li.dataset.pos = String(heading.pos);
      li.textContent = heading.text;
      ul.appendChild(li);
    }
    this.list.replaceChildren(ul);
  }

  private itemOf(target: EventTarget | null): HTMLElement | null {
    return target instanceof Element ? (target.closest(".toc-node-item") as HTMLElement | null) : null;
  }

  private readonly onPress = (e: MouseEvent) => {
    if (e.button !== 0) return;
    const item = this.itemOf(e.target);
    e.preventDefault();
    e.stopPropagation();
    if (item) {
      jumpToHeading(this.view, Number(item.dataset.pos));
      return;
    }
    selectNodeAt(this.view, this.getPos());
  };

  private readonly onKey = (e: KeyboardEvent) => {
    const item = this.itemOf(e.target);
    if (!item || (e.key !== "Enter" && e.key !== " ")) return;
    e.preventDefault();
    e.stopPropagation();
    jumpToHeading(this.view, Number(item.dataset.pos));
  };

  update(node: Node): boolean {
    if (node.type !== this.node.type) return false;
    this.node = node;
    this.syncAttrs();
    this.renderList();
    return true;
  }

  stopEvent(event: Event): boolean {
    return this.itemOf(event.target) !== null;
  }

  ignoreMutation(): boolean {
    return true;
  }

  destroy(): void {
    viewsOf.get(this.view)?.delete(this);
  }
}

/** A TOC block (export on) at the selection's start; the cursor goes to the text block after the first TOC. */
export const insertToc: Command = (state, dispatch) => {
  const toc = state.schema.nodes.toc;
  if (!toc) return false;
  const $from = state.selection.$from;
  const tr = state.tr;
  const block = $from.parent;
  let at: number;
  if (block.isTextblock && block.content.size === 0 && $from.depth >= 1) {
    at = $from.before();
    tr.replaceWith(at, $from.after(), toc.create());
  } else if (block.isTextblock && $from.depth >= 1) {
    at = $from.parentOffset === 0 ? $from.before() : $from.after();
    tr.insert(at, toc.create());
  } else {
    at = state.selection.from;
    tr.insert(at, toc.create());
  }
  let first = -1;
  tr.doc.descendants((node, pos) => {
    if (first >= 0) return false;
    if (node.type === toc) first = pos;
    return first < 0;
  });
  if (first < 0) return false;
  const after = first + tr.doc.nodeAt(first)!.nodeSize;
  const next = tr.doc.resolve(after).nodeAfter;
  if (!next || !next.isTextblock) tr.insert(after, state.schema.nodes.paragraph.create());
  tr.setSelection(TextSelection.create(tr.doc, after + 1)).scrollIntoView();
  dispatch?.(tr);
  return true;
};
