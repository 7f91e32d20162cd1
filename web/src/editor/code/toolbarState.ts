// The code block toolbar's target and the guessed-language labels: the
// plugin state the toolbar reads and the hover handling that shows and hides
// it. The block plugin installs these; the toolbar, loaded later, reads them.
import type { Node } from "prosemirror-model";
import { Plugin, PluginKey, type EditorState } from "prosemirror-state";
import { Decoration, DecorationSet, type EditorView } from "prosemirror-view";
import { logger } from "../../base/logger";
import { detectLanguage } from "./detection";

export const detectKey = new PluginKey<DecorationSet>("code-block-detect");
export const DETECTED = "codeBlockDetected";

// ---------------------------------------------------------------- detection labels

/** The language guessed for the block at `pos`, if any. */
export function detectedLanguageAt(state: EditorState, pos: number, node: Node): string | null {
  const set = detectKey.getState(state);
  const found = set?.find(pos, pos + node.nodeSize, (spec) => spec.detected !== undefined) ?? [];
  return (found[0]?.spec.detected as string | undefined) ?? null;
}

export function detectPlugin(): Plugin<DecorationSet> {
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
            next = next.add(tr.doc, [
              Decoration.node(
                label.pos,
                label.pos + node.nodeSize,
                { "data-detected-language": label.language },
                { detected: label.language },
              ),
            ]);
          }
        }
        return next;
      },
    },
    props: { decorations: (state) => detectKey.getState(state) },
  });
}

/** Labels the block at `pos` with the worker's guess (or "plaintext" when it fails). */
export function labelWithDetection(view: EditorView, pos: number): void {
  const node = view.state.doc.nodeAt(pos);
  if (!node || node.type.name !== "code_block" || !node.textContent.trim()) return;
  const text = node.textContent;
  detectLanguage(text).then(
    (language) => {
      if (language === "plaintext")
        logger.warn("CodeBlock:AutoDetect", "无法检测语言，降级为 plaintext", { pos, contentLength: text.length });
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

// ---------------------------------------------------------------- the toolbar's target

export interface CodeToolbarState {
  show: boolean;
  pos: number;
  language: string;
  showLang: boolean;
}

const HIDDEN: CodeToolbarState = { show: false, pos: -1, language: "", showLang: true };
const SET_HOVER = "codeBlockHover";

export function cursorBlock(state: EditorState): { pos: number; node: Node } | null {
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
  const node = pos === null ? null : hover === null ? cursor!.node : state.doc.nodeAt(pos);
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

export function toolbarPlugin(): Plugin<ToolbarPluginState> {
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
        const same =
          value.show === prev.value.show &&
          value.pos === prev.value.pos &&
          value.language === prev.value.language &&
          value.showLang === prev.value.showLang;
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
          const to =
            event.relatedTarget instanceof Element ? event.relatedTarget.closest('[data-editor="code-block"]') : null;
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
  if (into instanceof Element && into.closest('.code-block-toolbar, .ant-select-dropdown, [data-editor="code-block"]'))
    return;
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
