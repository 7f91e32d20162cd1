/**
 * Markdown engine of the editor: the document schema, Markdown to document
 * (in a worker when configured) and document to Markdown with untouched
 * blocks written back byte for byte.
 *
 * Public surface for the editor:
 *
 * - Schema and plugins
 *   - `baseSchema`: base nodes and marks only, where no session exists.
 *   - `createMarkdownContext(extraPlugins?)`: a session context (`EditorContext`) with the Markdown
 *     parts of every editor plugin registered and its schema built (`schemaSlice`). Editor plugins
 *     spread the matching `markdownPluginParts` entry (by manifest id) into their own records.
 *   - `registerPlugin`, `installManifest`, `sortManifest`, `buildDynamicSchema`,
 *     `extractSchemaFromPlugins`, and the slices `remarkPluginsSlice`, `markdownStyleSlice`,
 *     `pluginRegistrySlice`, `schemaSlice`, `editorViewSlice`.
 *   - HTML of the file is HTML source in the document, shown as text and never rendered:
 *     inline HTML (tags, comments) is text under the `html_inline` mark (not inclusive, so
 *     text typed after it is ordinary text; rendered as `<code data-editor="html-inline">`),
 *     an HTML block is an `html_block` node (text only, no marks, `code: true` like a code
 *     block; rendered as `<pre data-editor="html-block"><code>`). Both are written back
 *     unescaped, exactly as they stand; text typed anywhere else is escaped. A `<br>` in a
 *     paragraph or heading is a `hard_break` whose `html` attribute keeps the tag as written
 *     (null for a break made in the editor, and where a plain break is written as `<br>`
 *     anyway: in headings, at the end of a paragraph). The `html` atom still holds a lone tag of a
 *     mark written as an HTML pair (`<sup>`, `<sub>`, `<mark>`, `<u>`, `<kbd>`).
 *
 * - Reading
 *   - `configureParserWorker(moduleWorkerFactory())` once at page start; `null` parses on the page.
 *   - `parseMarkdownToDoc(markdown, {context, signal})` → `ParseResult` {doc, degraded, issues,
 *     getFidelity}. Never throws for bad Markdown; an aborted signal rejects with
 *     `ParseAbortError`. A superseded parse is cancelled by aborting its signal. With the
 *     standard preprocessors the worker preprocesses the text and builds the tree, and sends
 *     the tree in parts of bounded size; the page converts it in slices of at most ~8 ms.
 *     Given `onPreview`, a long text's first part (a shorter one's with `headFirst`) comes
 *     ahead of the whole; `firstPartMayCome` says beforehand when it surely will not.
 *   - `parseMarkdownSync` does the same at once on this thread (tools, tests).
 *   - `editingDomParser(schema)`: the view's DOM parser; text the browser changed inside a text
 *     block keeps its line breaks (a paragraph's soft breaks), which the stock parser turns into blanks.
 *
 * - Writing
 *   - `serializeDocumentResult(doc, options, fallbackText, context, snapshot)` → `WriteResult`
 *     {markdown, degraded, issues}. Pass `parseResult.getFidelity()` as the snapshot: an unedited
 *     document comes back byte for byte (BOM, CRLF, spacing, comments, front matter), an edited
 *     one changes only the edited blocks, in the file's line endings. Treat `degraded` as not
 *     safe to store. `serializeMarkdown` returns the text only. A mark is written once around
 *     the whole run it covers (one link around code or emphasis inside it, one emphasis
 *     around a link); where two runs overlap, the link stays whole.
 *   - `writeNormalised(doc, options, context)`: the normalised form alone.
 *
 * - YAML of a document
 *   - `loadYaml(text, {schema?})`: js-yaml's load, refusing (`YamlExpansionError`) text whose
 *     aliases expand past `YAML_EXPANSION_LIMIT` values. Every reader of front matter and
 *     diagram headers goes through it.
 *
 * - Fidelity and diagnostics
 *   - `planFidelity`, `assembleFidelity`, `formatFidelitySummary`, `resetFidelityCounters`.
 *   - `setParseStageRecorder(fn)` receives "parse.preprocess" (when the page preprocesses),
 *     "parse.ast.worker" / "parse.ast.mainThread" and "parse.astToPm" times.
 */

export { EditorContext, createSlice, type ContextSlice } from "./context";
export { editingDomParser } from "./editingParser";
export {
  baseSchema,
  baseNodes,
  baseMarks,
  buildDynamicSchema,
  editorViewSlice,
  extractSchemaFromPlugins,
  forEachMark,
  forEachNode,
  installManifest,
  markTypeFor,
  markdownStyleSlice,
  nodeTypeFor,
  pluginRegistrySlice,
  registerPlugin,
  registeredPlugins,
  remarkPluginsSlice,
  safeUrl,
  schemaSlice,
  sortManifest,
  type ManifestEntry,
  type PluginRegistry,
} from "./schema";
export {
  markdownPluginParts,
  readImageUrl,
  writeImageUrl,
  readDiagramSettings,
  frontmatterVisible,
} from "./extensions";
export { loadYaml, YamlExpansionError, YAML_EXPANSION_LIMIT } from "./yamlLoad";
export {
  configureParserWorker,
  convertRulesFor,
  createMarkdownContext,
  defaultMarkdownContext,
  firstPartMayCome,
  moduleWorkerFactory,
  nextTask,
  ONE_TASK_CHARS,
  parseMarkdownSync,
  parseMarkdownToDoc,
  setParseStageRecorder,
  warmPageParser,
  ParseAbortError,
  type ParseOptions,
  type ParseResult,
} from "./parse";
export { serializeDocumentResult, serializeMarkdown } from "./serialize";
export { writeNormalised, slugify, type WriteOptions, type WriteResult } from "./write";
export {
  assembleFidelity,
  formatFidelitySummary,
  planFidelity,
  resetFidelityCounters,
  type FidelityPlan,
  type FidelitySegment,
  type FidelitySnapshot,
} from "./fidelity";
export { setKnownEmoji, standardSyntaxPlugins } from "./syntax";
export { formatDirective, parseDirectiveAttrs, readDirective, type DirectiveAttrs } from "./dialect/comments";
export type {
  EditorPlugin,
  Issue,
  MarkExtension,
  MarkdownStyle,
  NodeExtension,
  ParserState,
  SerializerState,
  SyntaxPlugin,
} from "./types";
