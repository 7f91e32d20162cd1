// Code blocks in the editor: highlight.js colours as decorations (the
// document text never holds markup), the block's header with its language,
// the language guessed for a block without one, and the hover toolbar.
//
// A guessed language only labels the view: it is never written into the
// block, so opening a file and moving the cursor through it changes nothing
// in the file. The user adopts a language by choosing it from the menu.
import type { Node } from "prosemirror-model";
import { Plugin, PluginKey, type EditorState, type Transaction } from "prosemirror-state";
import { Decoration, DecorationSet, type EditorView, type NodeView } from "prosemirror-view";
import type { EditorPlugin } from "../../markdown";
import { toolbarMountPlugin } from "../blocks/mount";
import { decorationSetOf } from "../decorationSets";
import { changedRanges, nodesTouched } from "../docChanges";
import { grammarsLoaded, HighlightCache, highlightText, loadGrammars, onGrammarsLoaded } from "./highlight";
import { followCodeThemePreference } from "./themes";
import {
  codeToolbarState,
  cursorBlock,
  DETECTED,
  detectedLanguageAt,
  detectPlugin,
  labelWithDetection,
  toolbarPlugin,
  type CodeToolbarState,
} from "./toolbarState";
import "./code.css";

export const highlightKey = new PluginKey<DecorationSet>("code-block-highlight");
export const codeToolbarKey = new PluginKey<CodeToolbarState>("code-block-toolbar");

const RECOMPUTE = "codeBlockRecompute";

const tried = new Set<number>();

export const pageHighlightCache = new HighlightCache();

// ---------------------------------------------------------------- highlighting

/** The colours of one code block with text, or none while the grammars load (the first such block starts loading them). */
function blockDecorations(
  state: EditorState,
  node: Node,
  pos: number,
  hljs: ReturnType<typeof grammarsLoaded>,
): Decoration[] {
  const text = node.textContent;
  if (!text) return [];
  if (!hljs) {
    void loadGrammars();
    return [];
  }
  const language = String(node.attrs.params || detectedLanguageAt(state, pos, node) || "");
  const entry = highlightText(hljs, pageHighlightCache, language === "plaintext" ? "plaintext" : language, text);
  if (!entry) return [];
  const start = pos + 1;
  return entry.ranges.map((r) => Decoration.inline(start + r.from, start + r.to, { class: r.className }));
}

/** The colours of every code block; blocks inside atoms are not looked into. */
export function buildDecorations(state: EditorState): DecorationSet {
  const hljs = grammarsLoaded();
  const decorations: Decoration[] = [];
  state.doc.descendants((node, pos) => {
    if (node.type.name !== "code_block") return !node.isTextblock && !node.isAtom;
    decorations.push(...blockDecorations(state, node, pos, hljs));
    return false;
  });
  return decorationSetOf(state.doc, decorations);
}

/**
 * The colours without those of the text block a one-step change lies
 * inside (they are coloured anew anyway): mapping a set through a change
 * inside the colours of a top-level block rebuilds the set's tree over the
 * whole document's blocks.
 */
function withoutEditedBlock(tr: Transaction, set: DecorationSet): DecorationSet {
  if (tr.steps.length !== 1) return set;
  let out = set;
  tr.mapping.maps[0].forEach((oldStart, oldEnd) => {
    const $start = tr.before.resolve(oldStart);
    if ($start.parent.isTextblock && oldEnd <= $start.end()) out = out.remove(out.find($start.start(), $start.end()));
  });
  return out;
}

/**
 * The colours after a change: the old ones mapped, those in the changed
 * ranges and the text blocks they touch dropped, and the code blocks among
 * these (and a newly labelled one) coloured again; the rest of the document
 * is not looked at.
 */
export function updateDecorations(
  tr: Transaction,
  set: DecorationSet,
  state: EditorState,
  labelled?: number,
): DecorationSet {
  const hljs = grammarsLoaded();
  const doc = tr.doc;
  let next = withoutEditedBlock(tr, set).map(tr.mapping, doc);
  const ranges = changedRanges([tr]);
  if (labelled !== undefined) ranges.push({ from: labelled, to: labelled + 1 });
  for (const { from, to } of ranges) next = next.remove(next.find(from, to));
  // Every text block the change touched loses its colours (a block's type may
  // have changed around unchanged text); the code blocks among them get new ones.
  const added: Decoration[] = [];
  for (const pos of nodesTouched(doc, ranges, (node) => node.isTextblock)) {
    const node = doc.nodeAt(pos)!;
    next = next.remove(next.find(pos, pos + node.nodeSize));
    if (node.type.name !== "code_block") continue;
    const $pos = doc.resolve(pos);
    let inAtom = false;
    for (let d = 1; d <= $pos.depth; d++) inAtom ||= $pos.node(d).isAtom;
    if (!inAtom) added.push(...blockDecorations(state, node, pos, hljs));
  }
  return added.length ? next.add(doc, added) : next;
}

function highlightPlugin(): Plugin<DecorationSet> {
  return new Plugin<DecorationSet>({
    key: highlightKey,
    state: {
      init: (_config, state) => buildDecorations(state),
      apply(tr: Transaction, set, _old, state) {
        if (tr.getMeta(RECOMPUTE)) return buildDecorations(state);
        const label = tr.getMeta(DETECTED) as { pos: number } | undefined;
        if (tr.docChanged || label) return updateDecorations(tr, set, state, label?.pos);
        return set.map(tr.mapping, tr.doc);
      },
    },
    props: { decorations: (state) => highlightKey.getState(state) },
    view(view) {
      let frame: number | null = null;
      let live = true;
      if (!grammarsLoaded()) {
        onGrammarsLoaded(() => {
          if (!live || frame !== null) return;
          frame = requestAnimationFrame(() => {
            frame = null;
            if (live) view.dispatch(view.state.tr.setMeta(RECOMPUTE, true).setMeta("addToHistory", false));
          });
        });
      }
      return {
        destroy() {
          live = false;
          if (frame !== null) cancelAnimationFrame(frame);
        },
      };
    },
  });
}

// ---------------------------------------------------------------- the block view

const MAC_DOTS =
  "data:image/svg+xml;charset=utf-8," +
  encodeURIComponent(
    '<svg xmlns="http://www.w3.org/2000/svg" width="45" height="13" viewBox="0 0 45 13"><circle cx="6.5" cy="6.5" r="5.5" fill="#ff5f56"/><circle cx="22.5" cy="6.5" r="5.5" fill="#ffbd2e"/><circle cx="38.5" cy="6.5" r="5.5" fill="#27c93f"/></svg>',
  );

export class CodeBlockView implements NodeView {
  readonly dom: HTMLElement;
  readonly contentDOM: HTMLElement;
  private readonly header: HTMLElement;
  private readonly lang: HTMLElement;
  private readonly pre: HTMLElement;
  private node: Node;

  constructor(node: Node, decorations: readonly Decoration[]) {
    this.node = node;
    this.dom = document.createElement("section");
    this.dom.setAttribute("data-editor", "code-block");
    this.header = document.createElement("section");
    this.header.className = "code-block-header";
    this.header.contentEditable = "false";
    const dots = document.createElement("span");
    dots.className = "code-block-macstyle";
    dots.style.backgroundImage = `url("${MAC_DOTS}")`;
    this.lang = document.createElement("span");
    this.lang.className = "code-block-lang";
    this.header.append(dots, this.lang);
    this.pre = document.createElement("pre");
    this.pre.className = "hljs code-block-pre";
    this.pre.spellcheck = false;
    this.contentDOM = document.createElement("code");
    this.pre.appendChild(this.contentDOM);
    this.dom.append(this.header, this.pre);
    this.sync(decorations);
  }

  private sync(decorations: readonly Decoration[]): void {
    const params = String(this.node.attrs.params ?? "");
    const detected =
      decorations.map((d) => (d as unknown as { spec: { detected?: string } }).spec.detected).find(Boolean) ?? null;
    const showLang = this.node.attrs.showLang !== false;
    const shownLanguage = params || detected || "";
    // An update rewrites only what changed: the view is updated for every
    // change of its block or of the decorations around it.
    for (const el of [this.dom, this.pre]) {
      if (el.getAttribute("data-language") !== params) el.setAttribute("data-language", params);
      if (el.getAttribute("data-show-lang") !== String(showLang)) el.setAttribute("data-show-lang", String(showLang));
    }
    const hidden = !(shownLanguage && showLang);
    if (this.header.hidden !== hidden) this.header.hidden = hidden;
    if (this.lang.textContent !== shownLanguage) this.lang.textContent = shownLanguage;
    this.lang.classList.toggle("code-block-lang--detected", !params && Boolean(detected));
  }

  update(node: Node, decorations: readonly Decoration[]): boolean {
    if (node.type !== this.node.type) return false;
    this.node = node;
    this.sync(decorations);
    return true;
  }

  ignoreMutation(mutation: MutationRecord | { type: "selection"; target: globalThis.Node }): boolean {
    if (mutation.type === "selection") return false;
    return !this.contentDOM.contains(mutation.target);
  }
}

// ---------------------------------------------------------------- automatic detection

/** Labels a block without a language the first time the cursor enters it (once per position per page). */
function autoDetectPlugin(): Plugin {
  return new Plugin({
    key: new PluginKey("code-block-autodetect"),
    view: () => ({
      update(view, previous) {
        if (view.state.selection.eq(previous.selection) && view.state.doc === previous.doc) return;
        const block = cursorBlock(view.state);
        if (!block || block.node.attrs.params || tried.has(block.pos)) return;
        tried.add(block.pos);
        if (block.node.textContent.trim()) labelWithDetection(view, block.pos);
      },
    }),
  });
}

export function withCodeBlockEditing(plugin: EditorPlugin): EditorPlugin {
  followCodeThemePreference();
  return {
    ...plugin,
    nodeViewOverrides: {
      ...(plugin.nodeViewOverrides ?? {}),
      code_block: (
        node: Node,
        _view: EditorView,
        _getPos: () => number | undefined,
        decorations: readonly Decoration[],
      ) => new CodeBlockView(node, decorations),
    },
    pmPlugins: [
      ...(plugin.pmPlugins ?? []),
      detectPlugin(),
      highlightPlugin(),
      autoDetectPlugin(),
      toolbarPlugin(),
      toolbarMountPlugin(
        "code-block-toolbar",
        (state) => codeToolbarState(state).show,
        async () => (await import("./CodeBlockToolbar")).CodeBlockToolbar,
      ),
    ],
  };
}
