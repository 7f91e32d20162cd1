// The editing side of formulas: node views, typing $…$ and $$…$$, the
// insert commands and shortcuts and the selection plugin feeding the toolbar.
import { keymap } from "prosemirror-keymap";
import type { InputRule } from "prosemirror-inputrules";
import type { Node, Schema } from "prosemirror-model";
import { NodeSelection, PluginKey, type Command } from "prosemirror-state";
import type { EditorView } from "prosemirror-view";
import { logger } from "../../base/logger";
import type { EditorPlugin } from "../../markdown";
import { insertBlockNode } from "../commands";
import { guardedRule, type RuleSource } from "../inputRules";
import { toolbarMountPlugin } from "../blocks/mount";
import { nodeSelectionPlugin } from "../blocks/nodeSelection";
import { mathSelectionKey } from "./toolbarState";
import { MathView } from "./view";

/** Inserts an empty display formula where the cursor is, scrolled into view. */
export const insertEmptyMathBlock: Command = (state, dispatch, view) => {
  const type = state.schema.nodes.math;
  if (!type) return false;
  if (!dispatch || !view) return true;
  return insertBlockNode(view, type.create(), { scrollIntoView: true }) >= 0;
};

/** Inserts an empty inline formula at the cursor when it stands in inline content. */
export const insertInlineMath: Command = (state, dispatch) => {
  const type = state.schema.nodes.inlineMath;
  const { $from } = state.selection;
  if (!type || !$from.parent.inlineContent || $from.parent.type.spec.code) return false;
  if (!$from.parent.canReplaceWith($from.index(), $from.index(), type)) return false;
  if (dispatch) {
    const tr = state.tr.replaceSelectionWith(type.create(), false);
    const at = tr.mapping.map(state.selection.from, -1);
    tr.setSelection(NodeSelection.create(tr.doc, at)).scrollIntoView();
    dispatch(tr);
  }
  return true;
};

function mathRules(source: RuleSource): (schema: Schema) => InputRule[] {
  return () => [
    // "$text$": the opening "$" not after another "$", text starting with a non-blank.
    guardedRule(source, /(?:^|[^$])\$([^\s$][^$\n]*)\$$/, (state, match, start, end) => {
      const type = state.schema.nodes.inlineMath;
      if (!type) return null;
      const from = start + match[0].indexOf("$");
      return state.tr.replaceWith(from, end, type.create({ formula: match[1] }));
    }),
    guardedRule(source, /\$\$([^$]+)\$\$$/, (state, match, start, end) => {
      const type = state.schema.nodes.math;
      if (!type) return null;
      const formula = match[1].trim();
      const $start = state.doc.resolve(start);
      const block = $start.parent;
      const tr = state.tr;
      if (block.textContent === match[0] && $start.depth >= 1) {
        const from = $start.before();
        tr.replaceWith(from, $start.after(), type.create({ formula }));
        return tr.setSelection(NodeSelection.create(tr.doc, from));
      }
      tr.delete(start, end);
      const after = tr.mapping.map($start.after());
      tr.insert(after, type.create({ formula }));
      return tr.setSelection(NodeSelection.create(tr.doc, after));
    }),
  ];
}

const KEEP = ".math-float, .math-toolbar, .base-edit-overlay, .ant-select-dropdown, .ant-modal-root";

export function withMathEditing(plugin: EditorPlugin, source: RuleSource): EditorPlugin {
  const view = (node: Node, editorView: EditorView, getPos: () => number | undefined) =>
    new MathView(node, editorView, getPos);
  const nodes = (plugin.nodes ?? []).map((n) =>
    n.name === "math"
      ? { ...n, nodeView: view, inputRules: mathRules(source) }
      : n.name === "inlineMath"
        ? { ...n, nodeView: view }
        : n,
  );
  return {
    ...plugin,
    nodes,
    onInit: () => logger.info("MathPlugin", "数学公式插件已加载 (remark-math + MathJax)"),
    pmPlugins: [
      ...(plugin.pmPlugins ?? []),
      nodeSelectionPlugin(
        mathSelectionKey,
        ["math", "inlineMath"],
        ({ pos, node }) => ({
          pos,
          formula: String(node.attrs.formula ?? ""),
          type: node.type.name as "math" | "inlineMath",
          fontSize: (node.attrs.fontSize as number | null | undefined) ?? null,
          caption: String(node.attrs.caption ?? ""),
          showCaption: node.attrs.showCaption !== false,
        }),
        KEEP,
      ),
      keymap({
        "Ctrl-Alt-m": insertInlineMath,
        "Ctrl-Alt-M": insertInlineMath,
        "Ctrl-Shift-Alt-m": insertEmptyMathBlock,
        "Ctrl-Shift-Alt-M": insertEmptyMathBlock,
      }),
      toolbarMountPlugin(
        "math-toolbar",
        (state) => mathSelectionKey.getState(state) != null,
        async () => (await import("./MathToolbar")).MathToolbar,
      ),
    ],
  };
}
