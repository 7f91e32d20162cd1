// The editor plugins of a session, in the manifest's order: each is the
// Markdown engine's part of that plugin (its nodes, marks and syntax plugins)
// with the editing side added (input rules, node views, ProseMirror plugins).
// Manifest entries whose feature is not built yet have no record; features
// above the editor (the assistant) put their side in through the plugin slots.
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
import { alertEditorPlugin } from "./alerts/alertPlugin";
import { doubleSpaceExitPlugin } from "./behaviours";
import { withRichBlockEditing } from "./blocks";
import { blockHandlePlugin } from "./blocks/blockHandle";
import { dragMovePlugin } from "./blocks/dragMove";
import { entryDropPlugin } from "./blocks/entryDrop";
import { clipboardEditorPlugin } from "./clipboard/clipboardPlugins";
import { emojiEditorPlugin } from "./emoji/emojiPlugin";
import { findReplaceEditorPlugin } from "./findReplace/findReplacePlugin";
import { footnoteEditorPlugin } from "./footnotes/footnotePlugin";
import { linkTooltipEditorPlugin } from "./links/linkTooltip";
import { highlightRules, htmlTagRule, type RuleSource } from "./inputRules";
import { outlineEditorPlugin } from "./outline/headingIndex";
import { slashEditorPlugin } from "./slash/slashPlugin";
import { tableEditorPlugin } from "./tables/tablePlugins";
import { contextMenuEditorPlugin } from "./toolbar/contextMenuPlugin";
import { selectionToolbarEditorPlugin } from "./toolbar/selectionToolbarPlugin";
import { writingAidEditorPlugin } from "./writingAid/writingAidPlugin";
import { registeredEditorSide } from "./pluginSlots";
import { scopedLog } from "../base/logger";
const log = scopedLog("EditorPlugins");

/** The manifest's ids in order; `after` is kept from the engine's parts. */
const MANIFEST_IDS = [
  "supersub",
  "emoji",
  "highlight",
  "toc",
  "code-block",
  "underline",
  "kbd",
  "slash-command",
  "double-space-exit",
  "table-ui",
  "image",
  "selection-toolbar",
  "context-menu",
  "link-tooltip",
  "cursor",
  "blockquote-alert",
  "clipboard",
  "footnote",
  "math",
  "mermaid",
  "yaml-frontmatter",
  "outline",
  "find-replace",
  "block-handle",
  "drag-move",
  "entry-drop",
  "ai",
  "writing-aid",
] as const;

/** The editing side of a manifest entry: given the engine's part (if any), the whole record. */
type EditorSide = (part: EditorPlugin | undefined, source: RuleSource) => EditorPlugin;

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

function withMarkRules(plugin: EditorPlugin, source: RuleSource): EditorPlugin {
  const rules = markRulesFor(source);
  if (!plugin.marks) return plugin;
  const marks: MarkExtension[] = plugin.marks.map((m) => (rules[m.name] ? { ...m, inputRules: rules[m.name] } : m));
  return { ...plugin, marks };
}

const EDITOR_SIDES: Partial<Record<(typeof MANIFEST_IDS)[number], EditorSide>> = {
  emoji: (part, source) => emojiEditorPlugin(part!, source),
  "slash-command": () => slashEditorPlugin(),
  "double-space-exit": () => ({ name: "double-space-exit-behavior", pmPlugins: [doubleSpaceExitPlugin()] }),
  "table-ui": (part) => tableEditorPlugin(part!),
  "selection-toolbar": () => selectionToolbarEditorPlugin(),
  "context-menu": () => contextMenuEditorPlugin(),
  "link-tooltip": () => linkTooltipEditorPlugin(),
  clipboard: () => clipboardEditorPlugin(),
  "block-handle": () => ({ name: "block-handle", pmPlugins: [blockHandlePlugin()] }),
  "drag-move": () => ({ name: "drag-move", pmPlugins: [dragMovePlugin()] }),
  "entry-drop": () => ({ name: "entry-drop", pmPlugins: [entryDropPlugin()] }),
  "blockquote-alert": (part) => alertEditorPlugin(part!),
  footnote: (part) => footnoteEditorPlugin(part!),
  outline: () => outlineEditorPlugin(),
  "find-replace": () => findReplaceEditorPlugin(),
  "writing-aid": () => writingAidEditorPlugin(),
};

/** The manifest of the editor plugins that exist, in their order. */
export function editorManifest(source: RuleSource): ManifestEntry[] {
  const parts = new Map(markdownPluginParts.map((p) => [p.id, p] as const));
  const entries: ManifestEntry[] = [];
  for (const id of MANIFEST_IDS) {
    const part = parts.get(id);
    const side = EDITOR_SIDES[id] ?? registeredEditorSide(id);
    if (!part && !side) continue;
    entries.push({
      id,
      after: part?.after,
      create: () =>
        side ? side(part?.plugin, source) : withRichBlockEditing(id, withMarkRules(part!.plugin, source), source),
    });
  }
  return entries;
}

/** Registers the editor plugins into the session's context and builds its schema (the editor registers their overlays). */
export function installEditorPlugins(context: EditorContext, source: RuleSource): void {
  const quiet = console.info;
  console.info = () => {};
  try {
    installManifest(context, editorManifest(source));
  } finally {
    console.info = quiet;
  }
  buildDynamicSchema(context);
  log.info(`所有插件已初始化（共 ${registeredPlugins(context).length} 个）`);
}

/** The plugins' input rules: marks first, then nodes, in registration order; a failing plugin is skipped. */
export function pluginInputRules(context: EditorContext, schema: Schema): InputRule[] {
  if (!context.get(pluginRegistrySlice).initialized) {
    log.warn("插件系统未初始化，跳过插件 input rules");
    return [];
  }
  const collect = (kind: "标记" | "节点", list: Array<{ name: string; inputRules?: (s: Schema) => InputRule[] }>) =>
    list.flatMap((ext) => {
      try {
        return ext.inputRules?.(schema) ?? [];
      } catch (error) {
        log.warn(`${kind} "${ext.name}" 的inputRules执行失败:`, error);
        return [];
      }
    });
  return [
    ...collect(
      "标记",
      forEachMark(context, (m) => m),
    ),
    ...collect(
      "节点",
      forEachNode(context, (n) => n),
    ),
  ];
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
      if (owner[node.name] && owner[node.name] !== plugin.name)
        log.info(`NodeView "${node.name}" 被插件 "${plugin.name}" 覆盖`);
      views[node.name] = node.nodeView as NodeViewConstructor;
      owner[node.name] = plugin.name;
    }
  }
  for (const plugin of registeredPlugins(context)) {
    for (const [name, view] of Object.entries(plugin.nodeViewOverrides ?? {})) {
      if (typeof view !== "function") continue;
      if (owner[name]) log.info(`NodeView "${name}" 被插件 "${plugin.name}" 的 nodeViewOverrides 覆盖`);
      views[name] = view as NodeViewConstructor;
      owner[name] = plugin.name;
    }
  }
  return views;
}
