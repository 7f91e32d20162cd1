// The rich blocks' editing side, added to the engine's plugin records by
// manifest id: diagrams, formulas, tables of contents, code blocks, images
// and front matter; and their insert commands for the session's registry.
import type { Command } from "prosemirror-state";
import type { EditorView } from "prosemirror-view";
import type { EditorPlugin } from "../../markdown";
import { registerInsertAction } from "../insertActions";
import type { RuleSource } from "../inputRules";
import { withCodeBlockEditing } from "../code/plugin";
import { insertDefaultMermaidBlock, withDiagramEditing } from "../diagram/plugin";
import { frontmatterMonitorPlugin } from "../frontMatter/panelStore";
import { withImageEditing } from "../image/imagePlugin";
import { withFrontmatterEditing } from "../frontMatter/plugin";
import { insertEmptyMathBlock, insertInlineMath, withMathEditing } from "../math/plugin";
import { TocView, insertToc, tocOutlinePlugin } from "../toc/view";

function withTocEditing(plugin: EditorPlugin): EditorPlugin {
  const nodes = (plugin.nodes ?? []).map((n) =>
    n.name === "toc" ? { ...n, nodeView: (...args: ConstructorParameters<typeof TocView>) => new TocView(...args) } : n,
  );
  return { ...plugin, nodes, pmPlugins: [...(plugin.pmPlugins ?? []), tocOutlinePlugin()] };
}

const EDITING: Record<string, (plugin: EditorPlugin, source: RuleSource) => EditorPlugin> = {
  toc: withTocEditing,
  "code-block": withCodeBlockEditing,
  math: withMathEditing,
  mermaid: withDiagramEditing,
  image: withImageEditing,
  "yaml-frontmatter": (plugin) => {
    const edited = withFrontmatterEditing(plugin);
    return { ...edited, pmPlugins: [...(edited.pmPlugins ?? []), frontmatterMonitorPlugin()] };
  },
};

/** The plugin record of a manifest entry with its rich-block editing added. */
export function withRichBlockEditing(id: string, plugin: EditorPlugin, source: RuleSource): EditorPlugin {
  const add = EDITING[id];
  return add ? add(plugin, source) : plugin;
}

/** Insert commands of the rich blocks, by registry name (the toolbar and menus call them by name). */
export function richBlockCommands(): Record<string, Command> {
  return {
    insertMermaid: insertDefaultMermaidBlock,
    insertDisplayMath: insertEmptyMathBlock,
    insertInlineMath,
    insertToc,
  };
}

/**
 * Offers the formula and diagram inserts to the toolbar, the context menu and
 * the slash menu, which show an insert only while it has an action; answers
 * their removal.
 */
export function registerRichBlockInserts(): () => void {
  const run = (command: Command) => (view: EditorView) => command(view.state, view.dispatch, view);
  const removals = [
    registerInsertAction("displayMath", run(insertEmptyMathBlock)),
    registerInsertAction("inlineMath", run(insertInlineMath)),
    registerInsertAction("mermaid", run(insertDefaultMermaidBlock)),
  ];
  return () => removals.forEach((remove) => remove());
}
