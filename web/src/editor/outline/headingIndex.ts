// The heading index of the shown document: its headings with non-empty
// text, in document order, kept per document; the heading monitor tells
// subscribers after every update that changed the document and whenever
// the view takes a new state (another document entered).
import type { Node } from "prosemirror-model";
import { Plugin, PluginKey, TextSelection } from "prosemirror-state";
import type { EditorView } from "prosemirror-view";
import type { EditorPlugin } from "../../markdown";
import { holdActiveHeading } from "./activeHeading";
import { revealBlock } from "../viewport";

export interface HeadingItem {
  level: number;
  text: string;
  pos: number;
}

const cache = new WeakMap<Node, HeadingItem[]>();

export function headingsOf(doc: Node): HeadingItem[] {
  const cached = cache.get(doc);
  if (cached) return cached;
  const heading = doc.type.schema.nodes.heading;
  const items: HeadingItem[] = [];
  doc.descendants((node, pos) => {
    if (node.type === heading) {
      const text = node.textContent.trim();
      if (text) items.push({ level: Math.min(6, Math.max(1, Number(node.attrs.level) || 1)), text, pos });
      return false;
    }
    return node.isBlock && !node.isTextblock;
  });
  cache.set(doc, items);
  return items;
}

export const headings = (view: EditorView) => headingsOf(view.state.doc);

type HeadingListener = (view: EditorView, items: HeadingItem[]) => void;
const listeners = new Set<HeadingListener>();

export function subscribeHeadings(listener: HeadingListener): () => void {
  listeners.add(listener);
  return () => void listeners.delete(listener);
}

export function headingMonitorPlugin(): Plugin {
  return new Plugin({
    key: new PluginKey("heading-monitor"),
    view: (view) => {
      const tell = () => {
        const items = headings(view);
        for (const listener of [...listeners]) listener(view, items);
      };
      // A document loaded or switched to comes as a new state, for which the
      // view makes its plugin views anew instead of updating them: the
      // entered document's headings are told here.
      if (listeners.size > 0) tell();
      return {
        update(_view, prev) {
          if (view.state.doc === prev.doc || listeners.size === 0) return;
          tell();
        },
      };
    },
  });
}

/** Scrolls the heading to the top, holds it as the active heading, puts the cursor in it and focuses the editor. */
export function jumpToHeading(view: EditorView, pos: number): void {
  const node = view.state.doc.nodeAt(pos);
  if (!node) return;
  holdActiveHeading(String(pos));
  const jump = revealBlock(view, pos);
  const dom = view.nodeDOM(pos);
  if (dom instanceof HTMLElement) dom.scrollIntoView({ behavior: jump ? "auto" : "smooth", block: "start" });
  view.dispatch(view.state.tr.setSelection(TextSelection.create(view.state.doc, pos + 1)));
  view.focus();
}

export function outlineEditorPlugin(): EditorPlugin {
  return { name: "outline", pmPlugins: [headingMonitorPlugin()] };
}
