// The editing side of diagram blocks: the node view, the selection plugin
// that feeds the toolbar, the insert command and its shortcut.
import { keymap } from "prosemirror-keymap";
import type { Node } from "prosemirror-model";
import { PluginKey, type Command } from "prosemirror-state";
import type { EditorView } from "prosemirror-view";
import { translate } from "../../i18n";
import type { EditorPlugin } from "../../markdown";
import { insertBlockNode } from "../commands";
import { toolbarMountPlugin } from "../blocks/mount";
import { nodeSelectionPlugin } from "../blocks/nodeSelection";
import { diagramSelectionKey } from "./toolbarState";
import { DiagramView, diagramStepPlugin } from "./view";

/** The diagram a new block starts with, its labels in the interface language. */
export const defaultDiagram = () =>
  `graph TD\n  A[${translate("editor:mermaid.templateStart")}] --> B[${translate("editor:mermaid.templateEnd")}]`;

/** Inserts a diagram block holding the default source where the cursor is, scrolled into view. */
export const insertDefaultMermaidBlock: Command = (state, dispatch, view) => {
  const type = state.schema.nodes.mermaid;
  if (!type) return false;
  if (!dispatch || !view) return true;
  return insertBlockNode(view, type.create({ code: defaultDiagram() }), { scrollIntoView: true }) >= 0;
};

const KEEP = ".mermaid-float, .mermaid-toolbar, .base-edit-overlay, .ant-select-dropdown";

export function withDiagramEditing(plugin: EditorPlugin): EditorPlugin {
  const nodes = (plugin.nodes ?? []).map((n) =>
    n.name === "mermaid"
      ? {
          ...n,
          nodeView: (node: Node, view: EditorView, getPos: () => number | undefined) =>
            new DiagramView(node, view, getPos),
        }
      : n,
  );
  return {
    ...plugin,
    nodes,
    pmPlugins: [
      ...(plugin.pmPlugins ?? []),
      diagramStepPlugin(),
      nodeSelectionPlugin(
        diagramSelectionKey,
        ["mermaid"],
        ({ pos, node }) => ({
          pos,
          code: String(node.attrs.code ?? ""),
          scale: node.attrs.scale as number | null,
          caption: String(node.attrs.caption ?? ""),
          showCaption: node.attrs.showCaption !== false,
        }),
        KEEP,
      ),
      keymap({ "Ctrl-Shift-Alt-d": insertDefaultMermaidBlock, "Ctrl-Shift-Alt-D": insertDefaultMermaidBlock }),
      toolbarMountPlugin(
        "mermaid-toolbar",
        (state) => diagramSelectionKey.getState(state) != null,
        async () => (await import("./DiagramToolbar")).DiagramToolbar,
      ),
    ],
  };
}
