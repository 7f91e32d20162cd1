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
import { logger } from "../../base/logger";
import type { EditorPlugin } from "../../markdown";
import { toolbarMountPlugin } from "../blocks/mount";
import { changedRanges, nodesTouched } from "../docChanges";
import { detectLanguage } from "./detection";
import { grammarsLoaded, HighlightCache, highlightText, loadGrammars, onGrammarsLoaded } from "./highlight";
import { followCodeThemePreference } from "./themes";
import "./code.css";

export const highlightKey = new PluginKey<DecorationSet>("code-block-highlight");
export const detectKey = new PluginKey<DecorationSet>("code-block-detect");
export const codeToolbarKey = new PluginKey<CodeToolbarState>("code-block-toolbar");

const RECOMPUTE = "codeBlockRecompute";
const DETECTED = "codeBlockDetected";

export const pageHighlightCache = new HighlightCache();

// ---------------------------------------------------------------- detection labels

/** The language guessed for the block at `pos`, if any. */
export function detectedLanguageAt(state: EditorState, pos: number, node: Node): string | null {
  const set = detectKey.getState(state);
  const found = set?.find(pos, pos + node.nodeSize, (spec) => spec.detected !== undefined) ?? [];
  return (found[0]?.spec.detected as string | undefined) ?? null;
}

function detectPlugin(): Plugin<DecorationSet> {
  return new Plugin<DecorationSet>({
    key: detectKey,
    state: {
      init: () => DecorationSet.empty,
      apply(tr, set) {
        let next = set.map(tr.mapping, tr.doc);
        const label = tr.getMeta(DETECTED) as { pos: number; language: string } | undefined;
        if (label) {
          const node = tr.doc.nodeAt(label.pos);
          if (node?.type.name === "code_block") {
            next = next.remove(next.find(label.pos, label.pos + node.nodeSize));
            next = next.add(tr.doc, [Decoration.node(label.pos, label.pos + node.nodeSize, { "data-detected-language": label.language }, { detected: label.language })]);
          }
        }
        return next;
      },
    },
    props: { decorations: (state) => detectKey.getState(state) },
  });
}

const tried = new Set<number>();

/** Labels the block at `pos` with the worker's guess (or "plaintext" when it fails). */
export function labelWithDetection(view: EditorView, pos: number): void {
  const node = view.state.doc.nodeAt(pos);
  if (!node || node.type.name !== "code_block" || !node.textContent.trim()) return;
  const text = node.textContent;
  detectLanguage(text).then(
    (language) => {
      if (language === "plaintext") logger.warn("CodeBlock:AutoDetect", "无法检测语言，降级为 plaintext", { pos, contentLength: text.length });
      label(view, pos, language);
    },
    (error) => {
      logger.warn("CodeBlock:AutoDetect", "自动检测超时，降级为 plaintext:", error);
      label(view, pos, "plaintext");
    },
  );
}

function label(view: EditorView, pos: number, language: string): void {
  if ((view as { isDestroyed?: boolean }).isDestroyed) return;
  const node = view.state.doc.nodeAt(pos);
  if (!node || node.type.name !== "code_block" || node.attrs.params) return;
  view.dispatch(view.state.tr.setMeta(DETECTED, { pos, language }).setMeta("addToHistory", false));
}

// ---------------------------------------------------------------- highlighting

/** The colours of one code block with text, or none while the grammars load (the first such block starts loading them). */
function blockDecorations(state: EditorState, node: Node, pos: number, hljs: ReturnType<typeof grammarsLoaded>): Decoration[] {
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
  return DecorationSet.create(state.doc, decorations);
}

/**
 * The colours after a change: the old ones mapped, those in the changed
 * ranges and the text blocks they touch dropped, and the code blocks among
 * these (and a newly labelled one) coloured again; the rest of the document
 * is not looked at.
 */
export function updateDecorations(tr: Transaction, set: DecorationSet, state: EditorState, labelled?: number): DecorationSet {
  const hljs = grammarsLoaded();
  const doc = tr.doc;
  let next = set.map(tr.mapping, doc);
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
    const detected = decorations.map((d) => (d as unknown as { spec: { detected?: string } }).spec.detected).find(Boolean) ?? null;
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

// ---------------------------------------------------------------- the toolbar's target

export interface CodeToolbarState {
  show: boolean;
  pos: number;
  language: string;
  showLang: boolean;
}

const HIDDEN: CodeToolbarState = { show: false, pos: -1, language: "", showLang: true };
const SET_HOVER = "codeBlockHover";

function cursorBlock(state: EditorState): { pos: number; node: Node } | null {
  const { $from } = state.selection;
  if ($from.parent.type.name !== "code_block" || $from.depth < 1) return null;
  return { pos: $from.before(), node: $from.parent };
}

interface ToolbarPluginState {
  hover: number | null;
  suppressed: boolean;
  value: CodeToolbarState;
}

function toolbarValue(state: EditorState, hover: number | null, suppressed: boolean): CodeToolbarState {
  const cursor = suppressed ? null : cursorBlock(state);
  const pos = hover ?? cursor?.pos ?? null;
  const node = pos === null ? null : state.doc.nodeAt(pos);
  if (pos === null || !node || node.type.name !== "code_block") return HIDDEN;
  return { show: true, pos, language: String(node.attrs.params ?? ""), showLang: node.attrs.showLang !== false };
}

export function setCodeToolbarHover(view: EditorView, pos: number | null): void {
  const current = codeToolbarPluginKey.getState(view.state);
  if (current && current.hover === pos) return;
  view.dispatch(view.state.tr.setMeta(SET_HOVER, { hover: pos }).setMeta("addToHistory", false));
}

export function suppressCodeToolbar(view: EditorView): void {
  view.dispatch(view.state.tr.setMeta(SET_HOVER, { hover: null, suppressed: true }).setMeta("addToHistory", false));
}

const codeToolbarPluginKey = new PluginKey<ToolbarPluginState>("code-block-toolbar-state");

export function codeToolbarState(state: EditorState): CodeToolbarState {
  return codeToolbarPluginKey.getState(state)?.value ?? HIDDEN;
}

const HOVER_LEAVE_MS = 150;

function toolbarPlugin(): Plugin<ToolbarPluginState> {
  return new Plugin<ToolbarPluginState>({
    key: codeToolbarPluginKey,
    state: {
      init: (_c, state) => ({ hover: null, suppressed: false, value: toolbarValue(state, null, false) }),
      apply(tr, prev, _old, state) {
        const meta = tr.getMeta(SET_HOVER) as { hover: number | null; suppressed?: boolean } | undefined;
        let hover = meta ? meta.hover : prev.hover === null ? null : tr.mapping.map(prev.hover);
        if (hover !== null && state.doc.nodeAt(hover)?.type.name !== "code_block") hover = null;
        let suppressed = meta?.suppressed ?? prev.suppressed;
        if (!meta && tr.selectionSet && cursorBlock(state)) suppressed = false;
        const value = toolbarValue(state, hover, suppressed);
        const same = value.show === prev.value.show && value.pos === prev.value.pos && value.language === prev.value.language && value.showLang === prev.value.showLang;
        return { hover, suppressed, value: same ? prev.value : value };
      },
    },
    props: {
      handleDOMEvents: {
        mousemove(view, event) {
          const target = event.target instanceof Element ? event.target.closest('[data-editor="code-block"]') : null;
          if (!target) return false;
          const code = target.querySelector("pre > code");
          const pos = view.posAtDOM(code ?? target, 0) - 1;
          const node = pos >= 0 ? view.state.doc.nodeAt(pos) : null;
          if (node?.type.name === "code_block") {
            clearLeave(view);
            setCodeToolbarHover(view, pos);
          }
          return false;
        },
        mouseleave(view, event) {
          scheduleLeave(view, event.relatedTarget);
          return false;
        },
        mouseout(view, event) {
          const from = event.target instanceof Element ? event.target.closest('[data-editor="code-block"]') : null;
          const to = event.relatedTarget instanceof Element ? event.relatedTarget.closest('[data-editor="code-block"]') : null;
          if (from && from !== to) scheduleLeave(view, event.relatedTarget);
          return false;
        },
      },
    },
    view(view) {
      const outside = (e: MouseEvent) => {
        const t = e.target instanceof Element ? e.target : null;
        if (!t || view.dom.contains(t) || t.closest(".code-block-toolbar, .ant-select-dropdown")) return;
        if (cursorBlock(view.state)) suppressCodeToolbar(view);
      };
      document.addEventListener("mousedown", outside, true);
      return { destroy: () => document.removeEventListener("mousedown", outside, true) };
    },
  });
}

const leaveTimers = new WeakMap<EditorView, ReturnType<typeof setTimeout>>();

function clearLeave(view: EditorView): void {
  const timer = leaveTimers.get(view);
  if (timer !== undefined) clearTimeout(timer);
  leaveTimers.delete(view);
}

/** Hides the hover toolbar 150 ms after the pointer left a block, unless it came back or went into the toolbar. */
export function scheduleLeave(view: EditorView, into: EventTarget | null): void {
  if (into instanceof Element && into.closest('.code-block-toolbar, .ant-select-dropdown, [data-editor="code-block"]')) return;
  clearLeave(view);
  leaveTimers.set(
    view,
    setTimeout(() => {
      leaveTimers.delete(view);
      if (!(view as { isDestroyed?: boolean }).isDestroyed) setCodeToolbarHover(view, null);
    }, HOVER_LEAVE_MS),
  );
}

export { clearLeave as keepCodeToolbar };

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
      code_block: (node: Node, _view: EditorView, _getPos: () => number | undefined, decorations: readonly Decoration[]) => new CodeBlockView(node, decorations),
    },
    pmPlugins: [
      ...(plugin.pmPlugins ?? []),
      detectPlugin(),
      highlightPlugin(),
      autoDetectPlugin(),
      toolbarPlugin(),
      toolbarMountPlugin("code-block-toolbar", (state) => codeToolbarState(state).show, async () => (await import("./CodeBlockToolbar")).CodeBlockToolbar),
    ],
  };
}
