// The footnote plugin's editing side: references shown with their number in
// document order, the notes listed in a footer at the end of the document
// (a decoration, not part of it), labels numbered in document order after edits, the bubble
// and title toolbar opened by clicks, and Ctrl-Shift-f to insert a footnote.
// The footer is not part of the document, but it is what the document's
// readers see of the notes: exports, copies and published drafts carry it,
// so it is not marked as the editor's own interface.
import { keymap } from "prosemirror-keymap";
import type { Node, NodeType } from "prosemirror-model";
import { Plugin, PluginKey, type EditorState, type Transaction } from "prosemirror-state";
import { AddMarkStep, AttrStep, RemoveMarkStep, ReplaceAroundStep, ReplaceStep } from "prosemirror-transform";
import { Decoration, DecorationSet, type EditorView, type NodeView } from "prosemirror-view";
import { translate } from "../../i18n";
import type { EditorPlugin } from "../../markdown";
import { positionOfTarget } from "../domTargets";
import { insertFootnoteReference, openBubbleForRef } from "./footnoteCommands";
import {
  cleanFootnoteMeta,
  defaultFootnoteTitle,
  footnoteBubble,
  footnoteRefs,
  footnoteTitleToolbar,
  numberFootnotes,
  type FootnoteRef,
} from "./footnoteState";

export const footnoteKey = new PluginKey<FootnoteState>("footnote");

interface FootnoteState {
  refs: FootnoteRef[];
  decorations: DecorationSet;
  /** Whether the document holds any footnote node (a reference or the notes' section title). */
  any: boolean;
}

/** Whether any step of the transaction changed content holding a node of the type (before or after). */
function touches(tr: Transaction, types: readonly NodeType[]): boolean {
  const hit = (doc: Node, from: number, to: number) => {
    let found = false;
    doc.nodesBetween(Math.max(0, from), Math.min(doc.content.size, to), (node) => {
      if (found) return false;
      if (types.includes(node.type)) found = true;
      return !found;
    });
    return found;
  };
  return tr.mapping.maps.some((map, i) => {
    let found = false;
    map.forEach((oldStart, oldEnd, newStart, newEnd) => {
      if (found) return;
      found =
        hit(tr.docs[i], oldStart, oldEnd) || hit(i + 1 < tr.docs.length ? tr.docs[i + 1] : tr.doc, newStart, newEnd);
    });
    return found;
  });
}

/**
 * `touches` for a transaction on a document holding no footnote node: only
 * content a step brings in can hold one, so typing in a long document does
 * not walk its blocks to the change. A step of a kind not known here is
 * looked at as `touches` does.
 */
function changesFootnotes(tr: Transaction, types: readonly NodeType[], hadAny: boolean): boolean {
  if (hadAny) return touches(tr, types);
  for (const step of tr.steps) {
    if (step instanceof ReplaceStep || step instanceof ReplaceAroundStep) {
      let found = false;
      step.slice.content.descendants((node) => {
        if (types.includes(node.type)) found = true;
        return !found;
      });
      if (found) return true;
    } else if (!(step instanceof AddMarkStep || step instanceof RemoveMarkStep || step instanceof AttrStep)) {
      return touches(tr, types);
    }
  }
  return false;
}

function footnoteTypes(state: EditorState): NodeType[] {
  const { footnoteRef, footnoteMeta } = state.schema.nodes;
  return [footnoteRef, footnoteMeta].filter(Boolean);
}

function titleOf(doc: Node): { title: string; metaPos: number | null } {
  const meta = doc.type.schema.nodes.footnoteMeta;
  let found: { title: string; metaPos: number | null } | null = null;
  doc.forEach((node, pos) => {
    if (!found && node.type === meta) found = { title: String(node.attrs.title ?? ""), metaPos: pos };
  });
  return found ?? { title: defaultFootnoteTitle(doc.type.schema), metaPos: null };
}

/** The footer: the section title and one item per reference, all set as text. */
function footerDom(view: EditorView, refs: readonly FootnoteRef[], title: string): HTMLElement {
  const section = document.createElement("section");
  section.setAttribute("data-editor", "footnote-desc");
  section.contentEditable = "false";
  section.draggable = false;
  const header = document.createElement("section");
  header.className = "footnote-header";
  // The default title is no text of the document's: it is shown in the
  // interface language (a title the user set is shown as written).
  header.textContent =
    title === defaultFootnoteTitle(view.state.schema) ? translate("editor:footnote.defaultTitle") : title;
  header.addEventListener("click", () => {
    footnoteBubble.set(null);
    const open = footnoteTitleToolbar.get();
    if (open) {
      footnoteTitleToolbar.set(null);
      return;
    }
    const r = header.getBoundingClientRect();
    footnoteTitleToolbar.set({
      rect: { top: r.top, left: r.left, bottom: r.bottom, right: r.right },
      ...titleOf(view.state.doc),
    });
  });
  const list = document.createElement("ol");
  list.className = "footnote-def";
  for (const ref of refs) {
    const item = document.createElement("li");
    item.setAttribute("data-id", ref.id);
    if (!ref.content.trim()) item.setAttribute("data-empty", "true");
    const text = document.createElement("span");
    text.className = "footnote-content";
    text.textContent = ref.content || translate("editor:footnote.empty");
    item.appendChild(text);
    item.addEventListener("click", (event) => {
      footnoteTitleToolbar.set(null);
      const current = footnoteKey.getState(view.state)?.refs.find((r) => r.ordinal === ref.ordinal);
      if (current) openBubbleForRef(view, current, "def", event.clientX, event.clientY);
    });
    item.addEventListener("dragstart", (e) => e.preventDefault());
    list.appendChild(item);
  }
  section.append(header, list);
  section.addEventListener("dragstart", (e) => e.preventDefault());
  return section;
}

function decorationsFor(doc: Node, refs: readonly FootnoteRef[]): DecorationSet {
  if (!refs.length) return DecorationSet.empty;
  const { title } = titleOf(doc);
  const decos = refs.map((ref) => Decoration.node(ref.pos, ref.pos + 1, {}, { footnoteOrdinal: ref.ordinal }));
  const key = `footer:${title}:` + refs.map((r) => `${r.id}\u0000${r.content}`).join("\u0001");
  decos.push(
    Decoration.widget(doc.content.size, (view) => footerDom(view, refs, title), {
      side: 1,
      key,
      ignoreSelection: true,
      stopEvent: () => true,
    }),
  );
  return DecorationSet.create(doc, decos);
}

function build(doc: Node): FootnoteState {
  // One walk finds the references and whether the document has its footnote block.
  const meta = doc.type.schema.nodes.footnoteMeta;
  let hasMeta = false;
  const refs = footnoteRefs(doc, meta ? (node) => void (hasMeta ||= node.type === meta) : undefined);
  return { refs, decorations: decorationsFor(doc, refs), any: refs.length > 0 || hasMeta };
}

/** A reference shown as "[n]" (its place in document order), its note as the tooltip. */
class FootnoteRefView implements NodeView {
  dom: HTMLElement;
  private node: Node;

  constructor(node: Node, decorations: readonly Decoration[]) {
    this.node = node;
    this.dom = document.createElement("sup");
    this.dom.setAttribute("data-editor", "footnote-sup");
    this.dom.contentEditable = "false";
    this.dom.draggable = false;
    this.render(decorations);
  }

  private render(decorations: readonly Decoration[]): void {
    const ordinal = (
      decorations.find((d) => (d.spec as { footnoteOrdinal?: number }).footnoteOrdinal)?.spec as
        { footnoteOrdinal?: number } | undefined
    )?.footnoteOrdinal;
    const id = String(this.node.attrs.id ?? "");
    this.dom.setAttribute("data-id", id);
    this.dom.title = String(this.node.attrs.content || translate("editor:footnote.empty"));
    this.dom.textContent = `[${ordinal ?? id}]`;
  }

  update(node: Node, decorations: readonly Decoration[]): boolean {
    if (node.type !== this.node.type) return false;
    this.node = node;
    this.render(decorations);
    return true;
  }

  stopEvent(event: Event): boolean {
    return event.type === "dragstart";
  }

  ignoreMutation(): boolean {
    return true;
  }
}

export function footnotePlugin(): Plugin<FootnoteState> {
  return new Plugin<FootnoteState>({
    key: footnoteKey,
    state: {
      init: (_config, state) => build(state.doc),
      apply(tr, value, _old, state) {
        if (!tr.docChanged) return value;
        if (changesFootnotes(tr, footnoteTypes(state), value.any)) return build(state.doc);
        if (!value.any) return value;
        return {
          refs: value.refs.map((r) => ({ ...r, pos: tr.mapping.map(r.pos) })),
          decorations: value.decorations.map(tr.mapping, tr.doc),
          any: true,
        };
      },
    },
    appendTransaction(transactions, old, state) {
      if (!state.schema.nodes.footnoteRef || !transactions.some((tr) => tr.docChanged)) return null;
      // The plugin's references are current (rebuilt when footnotes were touched, else mapped).
      const refs = footnoteKey.getState(state)?.refs ?? footnoteRefs(state.doc);
      const tr = numberFootnotes(state, refs) ?? state.tr;
      // A footnote one of the transactions brought in is found in its steps
      // (so a later one touching it is not needed to see it).
      const hadAny = footnoteKey.getState(old)?.any ?? true;
      const types = footnoteTypes(state);
      if (transactions.some((t) => t.docChanged && changesFootnotes(t, types, hadAny)))
        cleanFootnoteMeta(state, tr, refs.length > 0);
      return tr.docChanged ? tr : null;
    },
    props: {
      decorations: (state) => footnoteKey.getState(state)?.decorations,
      nodeViews: {
        footnoteRef: (node, _view, _getPos, decorations) => new FootnoteRefView(node, decorations),
      },
      handleDOMEvents: {
        click(view, event) {
          const pos = positionOfTarget(view, event.target, "sup[data-editor=footnote-sup]");
          if (pos === null) return false;
          const ref = footnoteKey.getState(view.state)?.refs.find((r) => r.pos === pos || r.pos === pos - 1);
          if (!ref) return false;
          footnoteTitleToolbar.set(null);
          openBubbleForRef(view, ref, "ref", event.clientX, event.clientY);
          return false;
        },
        dragstart(_view, event) {
          const target = event.target instanceof Element ? event.target : null;
          if (!target?.closest("sup[data-editor=footnote-sup], [data-editor=footnote-desc]")) return false;
          event.preventDefault();
          return true;
        },
      },
    },
    view: () => ({
      destroy() {
        footnoteBubble.set(null);
        footnoteTitleToolbar.set(null);
      },
    }),
  });
}

export function footnoteEditorPlugin(part: EditorPlugin): EditorPlugin {
  return {
    ...part,
    name: "footnote",
    pmPlugins: [
      ...(part.pmPlugins ?? []),
      footnotePlugin(),
      keymap({ "Ctrl-Shift-f": (_state, _dispatch, view) => (view ? insertFootnoteReference(view) : false) }),
    ],
  };
}
