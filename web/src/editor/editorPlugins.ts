// The editor plugins of a session: each one is the Markdown engine's part of
// that plugin (its nodes, marks and syntax plugins) with the editing side
// added (input rules, ProseMirror plugins). Features that are not built yet
// have no entry.
import type { InputRule } from "prosemirror-inputrules";
import type { Schema } from "prosemirror-model";
import {
  EditorContext,
  buildDynamicSchema,
  forEachMark,
  forEachNode,
  installManifest,
  markdownPluginParts,
  pluginRegistrySlice,
  registeredPlugins,
  type EditorPlugin,
  type ManifestEntry,
  type MarkExtension,
} from "../markdown";
import type { NodeViewConstructor } from "prosemirror-view";
import { doubleSpaceExitPlugin } from "./behaviours";
import { blockHandlePlugin } from "./blocks/blockHandle";
import { dragMovePlugin } from "./blocks/dragMove";
import { entryDropPlugin } from "./blocks/entryDrop";
import { clipboardEditorPlugin } from "./clipboard/clipboardPlugins";
import { linkTooltipEditorPlugin } from "./links/linkTooltip";
import { withRichBlockEditing } from "./blocks";
import { highlightRules, htmlTagRule, type RuleSource } from "./inputRules";

const log = (...args: unknown[]) => console.info("[EditorPlugins]", ...args);

/** Mark input rules added to the engine's marks, by mark name. */
function markRulesFor(source: RuleSource): Record<string, (schema: Schema) => InputRule[]> {
  return {
    sup: () => [htmlTagRule(source, "sup", "sup")],
    sub: () => [htmlTagRule(source, "sub", "sub")],
    highlight: () => highlightRules(source),
    underline: () => [htmlTagRule(source, "u", "underline")],
    kbd: () => [htmlTagRule(source, "kbd", "kbd")],
  };
}

function withMarkRules(plugin: EditorPlugin, rules: Record<string, (schema: Schema) => InputRule[]>): EditorPlugin {
  if (!plugin.marks) return plugin;
  const marks: MarkExtension[] = plugin.marks.map((m) => (rules[m.name] ? { ...m, inputRules: rules[m.name] } : m));
  return { ...plugin, marks };
}

/** The manifest of the editor plugins that exist, in their order. */
export function editorManifest(source: RuleSource): ManifestEntry[] {
  const rules = markRulesFor(source);
  const entries: ManifestEntry[] = markdownPluginParts.map((part) => ({
    id: part.id,
    after: part.after,
    create: () => withRichBlockEditing(part.id, withMarkRules(part.plugin, rules), source),
  }));
  const at = entries.findIndex((e) => e.id === "kbd") + 1;
  entries.splice(at, 0, {
    id: "double-space-exit",
    create: () => ({ name: "double-space-exit-behavior", pmPlugins: [doubleSpaceExitPlugin()] }),
  });
  placeAfter(entries, "image", { id: "link-tooltip", create: linkTooltipEditorPlugin });
  placeAfter(entries, "blockquote-alert", { id: "clipboard", create: clipboardEditorPlugin });
  placeAfter(entries, "yaml-frontmatter", { id: "block-handle", create: () => ({ name: "block-handle", pmPlugins: [blockHandlePlugin()] }) });
  placeAfter(entries, "block-handle", { id: "drag-move", create: () => ({ name: "drag-move", pmPlugins: [dragMovePlugin()] }) });
  placeAfter(entries, "drag-move", { id: "entry-drop", create: () => ({ name: "entry-drop", pmPlugins: [entryDropPlugin()] }) });
  return entries;
}

/** Puts an entry right after another (at the end when that one is missing). */
function placeAfter(entries: ManifestEntry[], id: string, entry: ManifestEntry): void {
  const at = entries.findIndex((e) => e.id === id);
  entries.splice(at < 0 ? entries.length : at + 1, 0, entry);
}

/** Registers the editor plugins into the session's context and builds its schema. */
export function installEditorPlugins(context: EditorContext, source: RuleSource): void {
  const quiet = console.info;
  console.info = () => {};
  try {
    installManifest(context, editorManifest(source));
  } finally {
    console.info = quiet;
  }
  buildDynamicSchema(context);
  log(`所有插件已初始化（共 ${registeredPlugins(context).length} 个）`);
}

/** The plugins' input rules: marks first, then nodes, in registration order; a failing plugin is skipped. */
export function pluginInputRules(context: EditorContext, schema: Schema): InputRule[] {
  if (!context.get(pluginRegistrySlice).initialized) {
    console.warn("[EditorPlugins] 插件系统未初始化，跳过插件 input rules");
    return [];
  }
  const collect = (kind: "标记" | "节点", list: Array<{ name: string; inputRules?: (s: Schema) => InputRule[] }>) =>
    list.flatMap((ext) => {
      try {
        return ext.inputRules?.(schema) ?? [];
      } catch (error) {
        console.warn(`[EditorPlugins] ${kind} "${ext.name}" 的inputRules执行失败:`, error);
        return [];
      }
    });
  return [...collect("标记", forEachMark(context, (m) => m)), ...collect("节点", forEachNode(context, (n) => n))];
}

/** The ProseMirror plugins the registered editor plugins contribute, in order. */
export function pluginProseMirrorPlugins(context: EditorContext) {
  return registeredPlugins(context).flatMap((p) => p.pmPlugins ?? []);
}

/**
 * The node views of the registered plugins: each node extension's view,
 * later plugins overriding earlier ones, then the plugins' overrides.
 */
export function pluginNodeViews(context: EditorContext): Record<string, NodeViewConstructor> {
  const views: Record<string, NodeViewConstructor> = {};
  const owner: Record<string, string> = {};
  for (const plugin of registeredPlugins(context)) {
    for (const node of plugin.nodes ?? []) {
      if (typeof node.nodeView !== "function") continue;
      if (owner[node.name] && owner[node.name] !== plugin.name) console.info(`[EditorPlugins] NodeView "${node.name}" 被插件 "${plugin.name}" 覆盖`);
      views[node.name] = node.nodeView as NodeViewConstructor;
      owner[node.name] = plugin.name;
    }
  }
  for (const plugin of registeredPlugins(context)) {
    for (const [name, view] of Object.entries(plugin.nodeViewOverrides ?? {})) {
      if (typeof view !== "function") continue;
      if (owner[name]) console.info(`[EditorPlugins] NodeView "${name}" 被插件 "${plugin.name}" 的 nodeViewOverrides 覆盖`);
      views[name] = view as NodeViewConstructor;
      owner[name] = plugin.name;
    }
  }
  return views;
}
