// Markdown text to editor document: preprocessing, the syntax tree (in the
// parse worker when one is configured, else here), conversion, and what
// block fidelity needs to write untouched blocks back as they were.

import type { Node, Schema } from "prosemirror-model";
import type { Root } from "mdast";
import { EditorContext } from "./context";
import {
  buildDynamicSchema,
  forEachMark,
  forEachNode,
  markdownStyleSlice,
  registerPlugin,
  remarkPluginsSlice,
  schemaSlice,
} from "./schema";
import { markdownPluginParts } from "./extensions";
import { normaliseSource, preprocessMarkdown } from "./preprocess";
import { PREVIEW_FROM_CHARS, SHORT_PREVIEW_FROM_CHARS, WORKER_PREPROCESSORS, mayPreview } from "./workerParse";
import { buildTree } from "./tree";
import { WARM_UP_TEXT } from "./warmUpText";
import { buildConvertRules, createTreeConversion, type ConvertRules, type PairingEntry } from "./convert";
import { ParseAbortError, ParserWorker, type WorkerFactory } from "./workerClient";
import { nextTask } from "../base/paint";
import type { WorkerTree } from "./workerProtocol";
import { snapshotSteps, type FidelitySnapshot } from "./fidelity";
import type { EditorPlugin, Issue, MarkdownStyle } from "./types";
import { scopedLog } from "../base/logger";
const log = scopedLog("markdown");

export { ParseAbortError };

export interface ParseResult {
  doc: Node;
  degraded: boolean;
  issues: Issue[];
  /** The text's writing style, when the parse worker read it beside the tree. */
  style?: MarkdownStyle;
  /** Builds (once) the fidelity snapshot of this parse, or null. */
  getFidelity: () => FidelitySnapshot | null;
  /**
   * Builds the snapshot as `getFidelity` does but stops once the clock
   * (`performance.now()`) passed `deadline`, answering undefined: the next
   * call goes on from there, so a long text's snapshot is built over several
   * short tasks. The snapshot, or null, once it is built.
   */
  getFidelityUntil?: (deadline: number) => FidelitySnapshot | null | undefined;
}

// ---------------------------------------------------------------- context

/** A context holding the Markdown parts of every editor plugin, with its schema built. */
export function createMarkdownContext(extra: readonly EditorPlugin[] = []): EditorContext {
  const context = new EditorContext();
  for (const part of markdownPluginParts) registerPlugin(context, part.plugin);
  for (const plugin of extra) registerPlugin(context, plugin);
  buildDynamicSchema(context);
  return context;
}

let sharedContext: EditorContext | null = null;

/** The context used when a caller brings none (exports, tests, tools). */
export function defaultMarkdownContext(): EditorContext {
  if (!sharedContext) {
    const quiet = console.info;
    console.info = () => {};
    try {
      sharedContext = createMarkdownContext();
    } finally {
      console.info = quiet;
    }
  }
  return sharedContext;
}

const rulesBySchema = new WeakMap<Schema, ConvertRules>();

export function convertRulesFor(context: EditorContext, schema: Schema): ConvertRules {
  let rules = rulesBySchema.get(schema);
  if (!rules) {
    rules = buildConvertRules(
      schema,
      forEachNode(context, (n) => n),
      forEachMark(context, (m) => m),
    );
    rulesBySchema.set(schema, rules);
  }
  return rules;
}

export function preprocessorsOf(context: EditorContext): Array<(text: string) => string> {
  const marks = forEachMark(context, (m) => m.preprocessor).filter(Boolean) as Array<(t: string) => string>;
  const nodes = forEachNode(context, (n) => n.preprocessor).filter(Boolean) as Array<(t: string) => string>;
  return [...marks, ...nodes];
}

// ---------------------------------------------------------------- worker

// Two workers: one for the documents being opened and one for background
// checks (the integrity scan of other documents, a saved text read back), so
// that an open never waits behind a check's parse of another large text. The
// background worker starts at its first request and ends when idle.
let client: ParserWorker | null = null;
let backgroundClient: ParserWorker | null = null;
let workerFailures = 0;
const BACKGROUND_IDLE_MS = 20_000;

/**
 * Helpers the opening worker reads a text's parts on (the text's read is
 * most of an open's time), where the machine has the cores to spare.
 */
const READ_HELPERS = 1;

function helpersFor(cores: number | undefined): number {
  return Math.max(0, Math.min(READ_HELPERS, (cores ?? 1) - 2));
}

/** Installs the worker factory (and ends the running workers); null parses on the main thread. */
export function configureParserWorker(factory: WorkerFactory | null): void {
  client?.terminate();
  backgroundClient?.terminate();
  const helpers = helpersFor(typeof navigator !== "undefined" ? navigator.hardwareConcurrency : undefined);
  const opening: WorkerFactory | null =
    factory && helpers > 0
      ? () => {
          const worker = factory();
          worker.postMessage({ type: "HELPERS", id: "", payload: { markdown: "", helpers } });
          return worker;
        }
      : factory;
  client = opening ? new ParserWorker(opening, undefined, undefined, undefined, true) : null;
  backgroundClient = factory ? new ParserWorker(factory, undefined, undefined, BACKGROUND_IDLE_MS) : null;
  workerFailures = 0;
}

/** The page's factory: a module worker from the parse-worker script. */
export function moduleWorkerFactory(): WorkerFactory {
  return () => new Worker(new URL("./parseWorker.ts", import.meta.url), { type: "module" }) as never;
}

// ---------------------------------------------------------------- timing

type StageRecorder = (stage: string, ms: number) => void;
let recordStage: StageRecorder = () => {};

/** Lets the diagnostics collect "parse.*" stage times. */
export function setParseStageRecorder(recorder: StageRecorder | null): void {
  recordStage = recorder ?? (() => {});
}

const now = () => (typeof performance !== "undefined" ? performance.now() : Date.now());

// ---------------------------------------------------------------- parsing

export { normaliseSource, nextTask };

const sameFunctions = (a: readonly unknown[], b: readonly unknown[]) =>
  a.length === b.length && a.every((f, i) => f === b[i]);

function preprocessHere(markdown: string, context: EditorContext) {
  const started = now();
  const prep = preprocessMarkdown(normaliseSource(markdown), preprocessorsOf(context));
  recordStage("parse.preprocess", now() - started);
  return prep;
}

function recordWorkerStages(answer: WorkerTree): void {
  if (answer.workerMs !== undefined) recordStage("parse.ast.worker.build", answer.workerMs);
  for (const [step, ms] of Object.entries(answer.stages ?? {})) recordStage(`parse.ast.worker.step.${step}`, ms);
  if (answer.waitMs !== undefined) recordStage("parse.ast.worker.wait", answer.waitMs);
  if (answer.handoverMs !== undefined) recordStage("parse.ast.worker.handover", answer.handoverMs);
}

/**
 * The syntax tree and the preprocessed text it was built from. With the
 * standard preprocessors the worker also does the preprocessing, so the page
 * only receives; other preprocessors run here first.
 */
async function sourceTree(
  markdown: string,
  context: EditorContext,
  signal?: AbortSignal,
  background = false,
  preview?: (tree: Root) => void,
): Promise<{ tree: Root; prep: string; ready: boolean; style?: MarkdownStyle }> {
  let prepared: { text: string; joiner: string | null } | null = null;
  const parser = background ? backgroundClient : client;

  if (parser?.usable) {
    try {
      const inWorker = sameFunctions(preprocessorsOf(context), WORKER_PREPROCESSORS);
      if (!inWorker) prepared = preprocessHere(markdown, context);
      const started = now();
      if (inWorker) {
        const answer = await parser.parseSource(markdown, signal, preview);
        const { tree, text, ready, style } = answer;
        recordStage("parse.ast.worker", now() - started);
        recordWorkerStages(answer);
        return { tree, prep: text, ready: ready === true, style };
      }
      const answer = await parser.parsePrepared(prepared!.text, signal, prepared!.joiner);
      const { tree, ready } = answer;
      recordStage("parse.ast.worker", now() - started);
      recordWorkerStages(answer);
      return { tree, prep: prepared!.text, ready: ready === true };
    } catch (error) {
      if (error instanceof ParseAbortError) throw error;
      if (workerFailures++ === 0) log.warn("Worker 解析失败，已回退主线程（后续同类失败降为 debug）：", error);
      else log.debug("Worker 解析失败，回退主线程:", error);
    }
  }
  if (signal?.aborted) throw new ParseAbortError();
  const { text, joiner } = prepared ?? preprocessHere(markdown, context);
  const started = now();
  const tree = buildTree(text, joiner, context.get(remarkPluginsSlice));
  recordStage("parse.ast.mainThread", now() - started);
  return { tree, prep: text, ready: false };
}

/** One slice of main-thread work stays under a frame. */
const SLICE_MS = 8;
/**
 * A text this short is converted, and loaded by the editor, in the task its
 * tree arrives in: all its work together stays well under a long task, and a
 * yield would only let the page paint the frame once without it first.
 */
export const ONE_TASK_CHARS = 16 * 1024;

function fatalResult(markdown: string, schema: Schema, error: unknown): ParseResult {
  log.error("解析失败，已降级为纯文本视图:", error);
  const para = schema.nodes.paragraph.create(null, schema.text(markdown || " "));
  return {
    doc: schema.topNodeType.create(null, para),
    degraded: true,
    issues: [{ reason: "fatal-parse-failure", nodeType: "root", error }],
    getFidelity: () => null,
  };
}

function finishResult(raw: string, prep: string, doc: Node, issues: Issue[], pairing: PairingEntry[]): ParseResult {
  for (const issue of issues) {
    log.warn(
      `节点降级（${issue.reason} / ${issue.nodeType}）：已就地降级为纯文本，文档其余部分不受影响`,
      issue.error ?? "",
    );
  }
  let fidelity: FidelitySnapshot | null | undefined;
  // The pairing holds the syntax tree; once the snapshot is built, neither is needed.
  let source: { prep: string; pairing: PairingEntry[] } | null = { prep, pairing };
  let steps: Generator<void, FidelitySnapshot> | null = null;
  const fidelityUntil = (deadline: number) => {
    if (fidelity !== undefined) return fidelity;
    steps ??= snapshotSteps(raw, source!.prep, source!.pairing, doc, issues.length > 0);
    for (;;) {
      const step = steps.next();
      if (step.done) {
        [fidelity, source, steps] = [step.value, null, null];
        return fidelity;
      }
      if (performance.now() > deadline) return undefined;
    }
  };
  return {
    doc,
    degraded: issues.length > 0,
    issues,
    getFidelity: () => fidelityUntil(Infinity)!,
    getFidelityUntil: fidelityUntil,
  };
}

export interface ParseOptions {
  schema?: Schema;
  context?: EditorContext;
  signal?: AbortSignal;
  /** A check nobody waits on to see the text: parsed on the background worker. */
  background?: boolean;
  /**
   * Given the document of a long text's first part when the worker builds
   * one ahead of the whole (for showing only: it is no part of the result).
   */
  onPreview?: (doc: Node) => void;
  /**
   * A text about to be shown: its first part is sent ahead (to `onPreview`)
   * even when it is shorter than the worker sends one ahead of by itself.
   */
  headFirst?: boolean;
}

/**
 * Whether a parse of `markdown` given `onPreview` (with `headFirst` as it
 * would be asked) may hand it a first part ahead of the whole document;
 * false when it surely will not: the text is too short for one, has none
 * (see `mayPreview`), or is not parsed in the worker.
 */
export function firstPartMayCome(
  markdown: string,
  options: { context?: EditorContext; headFirst?: boolean } = {},
): boolean {
  if (!client?.usable) return false;
  if (markdown.length < (options.headFirst === true ? SHORT_PREVIEW_FROM_CHARS : PREVIEW_FROM_CHARS)) return false;
  const context = options.context ?? defaultMarkdownContext();
  return sameFunctions(preprocessorsOf(context), WORKER_PREPROCESSORS) && mayPreview(markdown);
}

/**
 * Parses Markdown into the editor document. Never throws for bad Markdown
 * (the worst case is one plain-text paragraph, degraded); an abort rejects
 * with `ParseAbortError`. Conversion yields to the page between slices.
 */
export async function parseMarkdownToDoc(markdown: string, options: ParseOptions = {}): Promise<ParseResult> {
  const context = options.context ?? defaultMarkdownContext();
  const schema = options.schema ?? context.get(schemaSlice);
  const signal = options.signal;
  if (signal?.aborted) throw new ParseAbortError();
  try {
    const onPreview = options.onPreview;
    // A preview of a shorter text costs the worker the parse of its first
    // part before the whole: only for a text about to be shown.
    const preview =
      onPreview && (options.headFirst === true || markdown.length >= PREVIEW_FROM_CHARS)
        ? (part: Root) => {
            const started = now();
            const conversion = createTreeConversion(part, schema, convertRulesFor(context, schema));
            conversion.step(() => false);
            const { doc } = conversion.finish();
            recordStage("parse.preview", now() - started);
            if (!signal?.aborted) onPreview(doc);
          }
        : undefined;
    const { tree, prep, ready, style } = await sourceTree(
      markdown,
      context,
      signal,
      options.background === true,
      preview,
    );
    if (signal?.aborted) throw new ParseAbortError();
    const started = now();
    // The tree builder already removed the joiner; bare addresses are
    // unwrapped child by child inside the conversion slices, unless the
    // worker did it already.
    const conversion = createTreeConversion(tree, schema, convertRulesFor(context, schema), ready ? undefined : prep);
    const whole = markdown.length <= ONE_TASK_CHARS;
    let sliceStart = now();
    while (!conversion.step(() => !whole && now() - sliceStart > SLICE_MS)) {
      await nextTask();
      if (signal?.aborted) throw new ParseAbortError();
      sliceStart = now();
    }
    const { doc, issues, pairing } = conversion.finish();
    recordStage("parse.astToPm", now() - started);
    const result = finishResult(markdown, prep, doc, issues, pairing);
    return style ? { ...result, style } : result;
  } catch (error) {
    if (error instanceof ParseAbortError) throw error;
    return fatalResult(markdown, schema, error);
  }
}

/** When and how often the page reads the warm-up text (see `warmPageParser`). */
export const PAGE_WARM_UP = { delayMs: 300, gapMs: 50, steps: 5 };

/**
 * Reads a short text on the page a few times, one read a task, once the
 * page has been quiet for a while (a turn is passed over while `busy()`):
 * the trees of a document being opened are converted here, its first
 * screen's in the task it arrives in, and the engine runs code it has not
 * compiled yet several times slower (a first screen's conversion took 42 ms
 * in the first open after a start, 1-3 ms in the next). Answers a function
 * that stops the reads still to come.
 */
export function warmPageParser(
  options: { context?: EditorContext; schema?: Schema },
  busy: () => boolean,
  timing = PAGE_WARM_UP,
): () => void {
  let left = timing.steps;
  let timer: ReturnType<typeof setTimeout> | null = null;
  const next = (delay: number) => {
    timer = setTimeout(() => {
      timer = null;
      // Nor while the opening worker reads a text: its tree comes to the page.
      if (!busy() && !client?.busy) {
        left--;
        const started = now();
        parseMarkdownSync(WARM_UP_TEXT, options);
        recordStage("parse.pageWarmUp", now() - started);
      }
      if (left > 0) next(timing.gapMs);
    }, delay);
  };
  if (left > 0) next(timing.delayMs);
  return () => {
    if (timer !== null) clearTimeout(timer);
    timer = null;
  };
}

/** The same parse done at once on this thread (tests, tools, the benchmark). */
export function parseMarkdownSync(
  markdown: string,
  options: { context?: EditorContext; schema?: Schema } = {},
): ParseResult {
  const context = options.context ?? defaultMarkdownContext();
  const schema = options.schema ?? context.get(schemaSlice);
  try {
    const { text: prep, joiner } = preprocessMarkdown(normaliseSource(markdown), preprocessorsOf(context));
    const tree = buildTree(prep, joiner, context.get(remarkPluginsSlice));
    const conversion = createTreeConversion(tree, schema, convertRulesFor(context, schema), prep);
    conversion.step(() => false);
    const { doc, issues, pairing } = conversion.finish();
    return finishResult(markdown, prep, doc, issues, pairing);
  } catch (error) {
    return fatalResult(markdown, schema, error);
  }
}

export { markdownStyleSlice };
