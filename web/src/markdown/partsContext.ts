// A context holding only the Markdown parts of a session's plugins, buildable
// anywhere (a worker too) from their names: it reads and writes Markdown as
// the session does when the session's plugins add nothing to the parts but
// their editing side (node views, input rules, ProseMirror plugins).

import type { Schema } from "prosemirror-model";
import { EditorContext } from "./context";
import { markdownPluginParts } from "./extensions";
import { buildDynamicSchema, registerPlugin, registeredPlugins, remarkPluginsSlice, schemaSlice } from "./schema";
import type { EditorPlugin, MarkExtension, NodeExtension } from "./types";

const partsByName = new Map(markdownPluginParts.map((p) => [p.plugin.name, p.plugin] as const));

const sameList = (a: readonly unknown[] = [], b: readonly unknown[] = []) =>
  a.length === b.length && a.every((x, i) => x === b[i]);

/** Whether two extensions of one kind read and write Markdown alike (their editing side aside). */
const sameExtension = (a: NodeExtension | MarkExtension, b: NodeExtension | MarkExtension) =>
  a.name === b.name &&
  a.remarkType === b.remarkType &&
  a.schema === b.schema &&
  a.parser === b.parser &&
  a.serializer === b.serializer &&
  a.preprocessor === b.preprocessor &&
  JSON.stringify("md" in a ? a.md : null) === JSON.stringify("md" in b ? b.md : null);

/** Table cell attributes as the schema sees them: names and defaults (their DOM hooks write no Markdown). */
const cellAttrsKey = (plugin: EditorPlugin) =>
  JSON.stringify(Object.entries(plugin.tableCellAttrs ?? {}).map(([name, attr]) => [name, attr.default]));

/** An extension that only shapes the schema or the view (the schema is compared on its own). */
const inert = (ext: NodeExtension | MarkExtension) =>
  !ext.remarkType && !ext.parser && !ext.serializer && !ext.preprocessor && !("md" in ext && ext.md);

/** Whether a registered plugin reads and writes Markdown exactly as its part does (or, with no part, not at all). */
function asItsPart(plugin: EditorPlugin): boolean {
  const part = partsByName.get(plugin.name);
  if (!part) {
    return (plugin.nodes ?? []).every(inert) && (plugin.marks ?? []).every(inert) && !plugin.remarkPlugins?.length;
  }
  const nodes = plugin.nodes ?? [];
  const marks = plugin.marks ?? [];
  const partNodes = part.nodes ?? [];
  const partMarks = part.marks ?? [];
  return (
    nodes.length === partNodes.length &&
    nodes.every((n, i) => sameExtension(n, partNodes[i])) &&
    marks.length === partMarks.length &&
    marks.every((m, i) => sameExtension(m, partMarks[i])) &&
    sameList(plugin.remarkPlugins, part.remarkPlugins) &&
    cellAttrsKey(plugin) === cellAttrsKey(part)
  );
}

/** Builds a context of the named parts, registered in the given order (a name with no part is left out). */
export function contextOfParts(names: readonly string[]): EditorContext {
  const context = new EditorContext();
  const quiet = console.info;
  console.info = () => {};
  try {
    for (const name of names) {
      const part = partsByName.get(name);
      if (part) registerPlugin(context, part);
    }
    buildDynamicSchema(context);
  } finally {
    console.info = quiet;
  }
  return context;
}

/** The schema's shape: what a parse can build and a write can meet. */
function schemaKey(schema: Schema): string {
  const nodes = Object.values(schema.nodes).map((t) => [
    t.name,
    t.spec.content ?? "",
    t.spec.group ?? "",
    t.spec.marks ?? null,
    t.spec.inline ?? false,
    Object.entries(t.spec.attrs ?? {}).map(([k, a]) => [k, (a as { default?: unknown }).default ?? null]),
  ]);
  const marks = Object.values(schema.marks).map((t) => [
    t.name,
    t.spec.excludes ?? null,
    t.spec.inclusive ?? null,
    Object.entries(t.spec.attrs ?? {}).map(([k, a]) => [k, (a as { default?: unknown }).default ?? null]),
  ]);
  return JSON.stringify([nodes, marks]);
}

const partsOfContext = new WeakMap<EditorContext, { plugins: number; names: string[] | null }>();

/**
 * The names of the session's plugins in their order when a context built
 * from them alone (`contextOfParts`) reads and writes as the session does;
 * null when some plugin brings Markdown of its own.
 */
export function markdownPartsOf(context: EditorContext): string[] | null {
  const plugins = registeredPlugins(context);
  const known = partsOfContext.get(context);
  if (known && known.plugins === plugins.length) return known.names;
  let names: string[] | null = plugins.every(asItsPart) ? plugins.map((p) => p.name) : null;
  if (names) {
    const rebuilt = contextOfParts(names);
    const sameSyntax = sameList(rebuilt.get(remarkPluginsSlice), context.get(remarkPluginsSlice));
    if (!sameSyntax || schemaKey(rebuilt.get(schemaSlice)) !== schemaKey(context.get(schemaSlice))) names = null;
  }
  partsOfContext.set(context, { plugins: plugins.length, names });
  return names;
}
