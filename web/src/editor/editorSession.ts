// One editing session: a ProseMirror view over a document of the session's
// schema, loaded from Markdown and written back to Markdown shortly after
// every edit, with untouched blocks kept as they were loaded.
import { dropCursor } from "prosemirror-dropcursor";
import { gapCursor } from "prosemirror-gapcursor";
import { history } from "prosemirror-history";
import type { Node, Schema } from "prosemirror-model";
import { EditorState, Plugin, Selection, TextSelection, type Command, type Transaction } from "prosemirror-state";
import { tableEditing } from "prosemirror-tables";
import { EditorView } from "prosemirror-view";
import { recordStageTiming, timeStage } from "../diagnostics/stages";
import {
  EditorContext,
  ParseAbortError,
  editingDomParser,
  editorViewSlice,
  markdownStyleSlice,
  nextTask,
  ONE_TASK_CHARS,
  firstPartMayCome,
  parseMarkdownSync,
  parseMarkdownToDoc,
  schemaSlice,
  serializeDocumentResult,
  warmPageParser,
  type FidelitySnapshot,
  type MarkdownStyle,
  type ParseResult,
  type WriteOptions,
  type WriteResult,
} from "../markdown";
import { markdownPartsOf } from "../markdown/partsContext";
import {
  createSelectionMonitor,
  inputHoldPlugin,
  taskListClickPlugin,
  trailingParagraphPlugin,
  withTrailingParagraph,
  type SelectionMonitor,
} from "./behaviours";
import { detectStyle } from "./clipboard/markdownStyle";
import { createCommandSet } from "./commands";
import { richBlockCommands } from "./blocks";
import { autocompletePlugin } from "./completion/autocompletePlugin";
import { installEditorPlugins, pluginInputRules, pluginNodeViews, pluginProseMirrorPlugins } from "./editorPlugins";
import { htmlToDoc, htmlToSlice, sanitizeHtml } from "./ingestHtml";
import { buildInputRules, type RuleSource } from "./inputRules";
import { documentKeyInSlices, verifyPersistable, type IntegrityVerdict } from "./integrity";
import { CheckWorkerUnavailable, checkWorkerAvailable, verifyInWorker } from "./integrityCheck";
import { buildKeymaps } from "./keymap";
import { autolinkDecorationPlugin } from "./links/autolink";
import { viewUpdateSignalPlugin } from "./overlays/viewUpdates";
import { createFrameKeepAlive } from "./frameKeepAlive";
import { dropFocusWaits, focusEditor, focusEditorAfterFrame, holdKeys, typeHeldKeys } from "./heldKeys";
import { FORCE_FLUSH, PERSISTENCE_WRITE } from "./transactionMeta";
import { installEditorTraceHook, timeNodeViews, timePluginViews } from "./traceHooks";
import { rememberSession } from "./viewSessions";
import { BlockHeights, blockWindowPlugin, revealBlock, takeOverInOrder, windowedNodeViews } from "./viewport";
import { drawnRange, windowActive } from "./viewport/windowState";
import { KeptDocViews } from "./keptDocViews";
import { warmUpOf } from "./perBlock";
import { editingAreaMargins } from "../ui/hooks/band";
import type { HeldKey } from "../base/heldKeys";
import { scopedLog } from "../base/logger";
import { markLatest } from "../base/milestones";
import { afterPaint } from "../base/paint";
const log = scopedLog("MarkdownEditor");
// Its lines carry their scope in their own texts.
const rawLog = scopedLog(null);

export type SessionEvents = {
  docChanged: { markdown: string };
  selectionChanged: { from: number; to: number; empty: boolean };
  error: { scope: string; error: unknown };
};

/** A plugin-manager plugin: started once, after the view exists. */
export type SessionPluginInit = (session: EditorSession) => void | Promise<void>;

export interface SessionPreferences {
  inputRulesEnabled(): boolean;
  spellcheck(): boolean;
  /** Calls the listener after any preference change; answers its removal. */
  subscribe(listener: () => void): () => void;
}

export interface EditorSessionOptions {
  container: HTMLElement;
  initialMarkdown?: string;
  onChange?(markdown: string, info: { userEdit: boolean }): void;
  plugins?: Array<SessionPluginInit | Plugin>;
  signal?: AbortSignal;
  initPlugins?(context: EditorContext, rules: RuleSource): void;
  schema?: Schema;
  onParseFallback?(markdown: string, error: unknown): void;
  onSerializeFallback?(error: unknown): void;
  preferences?: SessionPreferences;
  /**
   * Draws only the blocks of a long document near the view and the caret
   * (the window the user edits in); off for a view rendered whole, such as
   * an export's.
   */
  windowed?: boolean;
}

export interface CapturedSession {
  state: EditorState;
  fidelity: FidelitySnapshot | null;
  markdown: string;
  markdownStyle: MarkdownStyle;
}

export interface CommandChain {
  focus(): CommandChain;
  addCommand(command: Command): CommandChain;
  run(): boolean;
}

export type UploadAdapter = (file: File) => Promise<{ url: string; name: string; size: number; type: string }>;

const EMIT_DELAY_MS = 100;
/**
 * A document whose write takes longer than a frame is written after a longer
 * pause in typing, still short enough that the draft mirror holds the text
 * about 300 ms after the last key...
 */
const SLOW_WRITE_MS = 16;
const SLOW_EMIT_DELAY_MS = 150;
/** ...but no change waits longer than this while typing goes on. */
const MAX_EMIT_WAIT_MS = 2000;
/**
 * The engine's frame loop is kept running from this long after a key (a
 * pause, not the gap between two keys of a steady run)...
 */
const FRAME_KEEP_ALIVE_FROM_MS = 250;
/** ...to this long after it, so a key after a short pause does not wait for the loop to start again. */
const FRAME_KEEP_ALIVE_MS = 3000;

/**
 * How long to wait before writing the pending change: a pause after the
 * last key, longer when the last write was slow (a long document), so its
 * write does not fall between two keys, and never past the longest wait.
 */
export function emitDelay(lastWriteMs: number, waitedMs: number): number {
  const pause = lastWriteMs > SLOW_WRITE_MS ? SLOW_EMIT_DELAY_MS : EMIT_DELAY_MS;
  return Math.max(0, Math.min(pause, MAX_EMIT_WAIT_MS - waitedMs));
}

/** One step of a load stays under this much of a frame. */
const LOAD_SLICE_MS = 8;
/**
 * Top-level blocks a long document is shown with at first while it loads
 * (a few screens: the page also takes the document shown before away), and
 * then added at a time.
 */
const FIRST_RUN_BLOCKS = 250;
const BLOCKS_PER_RUN = 1000;
/** About a screen of a long text's first part, in positions (some 4,000 characters of text). */
const PREVIEW_FIRST_SIZE = 4_000;

/**
 * The document of `doc`'s first top-level blocks that together reach `size`
 * (at least one); `doc` itself when they are all of it.
 */
function firstBlocks(doc: Node, size: number): Node {
  let count = 0;
  let reached = 0;
  while (count < doc.childCount && reached < size) reached += doc.child(count++).nodeSize;
  if (count === doc.childCount) return doc;
  return doc.copy(doc.content.cut(0, reached));
}

/** A promise and the function that settles it. */
function settlement(): { promise: Promise<void>; settle(): void } {
  let settle = () => {};
  const promise = new Promise<void>((resolve) => (settle = resolve));
  return { promise, settle };
}

/** A task after the timers already due. */
const afterTimers = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

/** The page's warm-up reads wait while a key was typed, or a load ended, this recently. */
const TYPING_PAUSE_MS = 1_000;
const AFTER_LOAD_PAUSE_MS = 1_000;

/** A preview this large (in document positions) or smaller is about a screen of text. */
const SCREEN_PREVIEW_SIZE = 5_000;

/** The longest a load waits for the frame that paints its preview (none comes while the window is hidden). */
const PREVIEW_PAINT_MS = 50;

/** The scroll offset of an element that does not scroll: always 0, and written to in vain. */
const STILL_SCROLL_TOP: PropertyDescriptor = { configurable: true, get: () => 0, set: () => undefined };

/** Yields to the page; false when the session has ended meanwhile. */
async function pause(session: { isDestroyed(): boolean }): Promise<boolean> {
  await nextTask();
  return !session.isDestroyed();
}

/**
 * A plugin with the node and mark views the plugins give, so that a view
 * showing a state with it and then one with the plugins keeps its blocks'
 * views (new views would have it draw the document anew).
 */
function sameViewsAs(plugins: readonly Plugin[]): Plugin {
  const nodeViews: Record<string, unknown> = {};
  const markViews: Record<string, unknown> = {};
  const add = (into: Record<string, unknown>, views: unknown) => {
    for (const [name, view] of Object.entries((views as Record<string, unknown> | undefined) ?? {}))
      if (!(name in into)) into[name] = view;
  };
  for (const plugin of plugins) {
    add(nodeViews, plugin.props.nodeViews);
    add(markViews, plugin.props.markViews);
  }
  return new Plugin({ props: { nodeViews, markViews } as Plugin["props"] });
}

const alwaysOn: SessionPreferences = {
  inputRulesEnabled: () => true,
  spellcheck: () => false,
  subscribe: () => () => undefined,
};

/** Nothing outside the editor holds the focus: it is on the page itself, or already in the editor. */
function focusIsFree(editor: HTMLElement): boolean {
  const active = editor.ownerDocument.activeElement;
  return active === null || active === editor.ownerDocument.body || editor.contains(active);
}

function createEvents() {
  const handlers = new Map<string, Set<(payload: unknown) => void>>();
  const events = {
    on<K extends keyof SessionEvents>(name: K, handler: (payload: SessionEvents[K]) => void): () => void {
      let set = handlers.get(name);
      if (!set) handlers.set(name, (set = new Set()));
      const entry = handler as (payload: unknown) => void;
      set.add(entry);
      return () => set!.delete(entry);
    },
    once<K extends keyof SessionEvents>(name: K, handler: (payload: SessionEvents[K]) => void): () => void {
      const off = events.on(name, (payload) => {
        off();
        handler(payload);
      });
      return off;
    },
    emit<K extends keyof SessionEvents>(name: K, payload: SessionEvents[K]): void {
      for (const handler of [...(handlers.get(name) ?? [])]) {
        try {
          handler(payload);
        } catch (error) {
          log.error("事件处理失败:", name, error);
        }
      }
    },
  };
  return events;
}

export async function createEditorSession(options: EditorSessionOptions): Promise<EditorSession> {
  const started = performance.now();
  const session = new EditorSession(options);
  try {
    await session.start(options);
  } catch (error) {
    session.destroy();
    throw error;
  }
  recordStageTiming("session.total", performance.now() - started);
  return session;
}

interface Remembered {
  text: string;
  doc: Node;
  style: MarkdownStyle;
}

export class EditorSession {
  readonly context = new EditorContext();
  schema!: Schema;
  view!: EditorView;
  readonly protocols: {
    events: ReturnType<typeof createEvents>;
    commands: {
      register(name: string, command: Command): void;
      execute(name: string): boolean;
      canExecute(name: string): boolean;
      list(): string[];
    };
    upload: {
      registerAdapter(name: string, adapter: UploadAdapter): void;
      upload(file: File, adapter?: string): ReturnType<UploadAdapter>;
      hasAdapter(name: string): boolean;
    };
    ingest: {
      ingestMarkdown(text: string): Promise<void>;
      ingestPlainText(text: string): Promise<void>;
      ingestHtml(html: string): void;
      ingestFile(file: File, adapter?: string): Promise<void>;
    };
  };

  private readonly options: EditorSessionOptions;
  private readonly prefs: SessionPreferences;
  private readonly rules: RuleSource;
  private plugins: Plugin[] = [];
  /** The plugins of the states that show a long document's first blocks while it loads. */
  private showingPlugins: Plugin[] = [];
  private monitor: SelectionMonitor = createSelectionMonitor();
  private snapshot: FidelitySnapshot | null = null;
  private readonly heights = new BlockHeights();
  /** The drawn blocks of documents switched away from, and the shown document when it is being left. */
  private readonly keptViews = new KeptDocViews();
  private leaving: Node | null = null;
  /** The one configuration of the session's plugins that its whole states share (see `sharing`). */
  private config: unknown = null;
  private remembered: Remembered | null = null;
  private pending: Node | null = null;
  private pendingUserEdit = false;
  private timer: ReturnType<typeof setTimeout> | null = null;
  /** When the oldest change not yet written was made (Date.now()), and how long the last write took. */
  private pendingSince: number | null = null;
  private lastWriteMs = 0;
  private ready = false;
  private inputHeld = false;
  /** Whether the view had the focus when input was last held. */
  private focusBeforeHold = false;
  /** Stops keeping the keys typed while input is held and answers them. */
  private releaseHeldKeys: (() => HeldKey[]) | null = null;
  private destroyed = false;
  /**
   * While the view shows a state for showing only (a loading document's
   * preview or first blocks), the state the session answers for.
   */
  private partial: EditorState | null = null;
  /** The text being loaded, until its parse is done, and the latest preview of a long text's first part. */
  private loadingText: string | null = null;
  private preview: { text: string; doc: Node } | null = null;
  /** Settles once the preview on screen has been painted. */
  private previewPainted: Promise<void> | null = null;
  /** The last text parsed with a preview of its first part on the way. */
  private previewing: string | null = null;
  /** While a text that gets a preview loads: settled once that preview is painted or the load has ended. */
  private firstPaint: { promise: Promise<void>; settle(): void } | null = null;
  private setCounter = 0;
  /** The load in progress, settled either way, and when (performance.now()) the last one, or a switch back, ended. */
  private loading: Promise<void> | null = null;
  private loadedAt = -Infinity;
  private pluginManagerStarted = false;
  private readonly commandRegistry = new Map<string, Command>();
  private readonly adapters = new Map<string, UploadAdapter>();
  private readonly cleanups: Array<() => void> = [];

  constructor(options: EditorSessionOptions) {
    this.options = options;
    this.prefs = options.preferences ?? alwaysOn;
    this.rules = { enabled: () => this.prefs.inputRulesEnabled() };
    const events = createEvents();
    this.protocols = {
      events,
      commands: {
        register: (name, command) => void this.commandRegistry.set(name, command),
        execute: (name) => {
          const command = this.commandRegistry.get(name);
          return command ? command(this.view.state, this.view.dispatch, this.view) : false;
        },
        canExecute: (name) => {
          const command = this.commandRegistry.get(name);
          return command ? command(this.view.state, undefined, this.view) : false;
        },
        list: () => [...this.commandRegistry.keys()],
      },
      upload: {
        registerAdapter: (name, adapter) => void this.adapters.set(name, adapter),
        upload: (file, adapter = "default") => {
          const run = this.adapters.get(adapter);
          if (!run) return Promise.reject(new Error(`Upload adapter "${adapter}" is not registered`));
          return run(file);
        },
        hasAdapter: (name) => this.adapters.has(name),
      },
      ingest: {
        ingestMarkdown: (text) => this.ingestMarkdown(text),
        ingestPlainText: (text) => this.ingestMarkdown(text),
        ingestHtml: (html) => this.ingestHtml(html),
        ingestFile: async (file, adapter) => {
          const uploaded = await this.protocols.upload.upload(file, adapter);
          await this.ingestMarkdown(`![${uploaded.name}](${uploaded.url})`);
        },
      },
    };
  }

  /** Reports a failure inside the session: logged and emitted, never thrown (except creating the view). */
  reportError(scope: string, error: unknown): void {
    rawLog.error(`MarkdownEditor:${scope}`, error);
    this.protocols.events.emit("error", { scope, error });
  }

  private parse(text: string, signal?: AbortSignal, background = false, headFirst = false): Promise<ParseResult> {
    const onPreview = background ? undefined : (doc: Node) => this.previewArrived(text, doc);
    // Only a text whose first part may come is waited for (the frame's
    // render of its hand-over waits for that part's paint): one that gets
    // none, a text with a definition say, would hold the frame back until
    // its whole parse is done.
    if (onPreview && firstPartMayCome(text, { context: this.context, headFirst })) this.previewing = text;
    const options = { context: this.context, schema: this.schema, signal, background, onPreview, headFirst };
    return parseMarkdownToDoc(text, options);
  }

  private async parseEmpty(): Promise<ParseResult> {
    await nextTask();
    return parseMarkdownSync("", { context: this.context, schema: this.schema });
  }

  /** The first part of a long text being parsed: shown at once when that text is the one loading. */
  private previewArrived(text: string, doc: Node): void {
    markLatest("open.preview");
    const preview = { text, doc };
    this.preview = preview;
    if (this.loadingText !== text) return;
    // About a screen is shown in the task it came in, a larger one after
    // the timers due, as a preview already here is (see `load`).
    if (doc.content.size <= SCREEN_PREVIEW_SIZE) return this.showPreview(doc);
    void afterTimers().then(() => {
      if (this.loadingText === text && this.preview === preview) this.showPreview(doc);
    });
  }

  /**
   * Shows the first part of the document being loaded, for showing only
   * (see `showInRuns`); the session answers for the document shown before
   * until the load is done.
   */
  private showPreview(doc: Node): void {
    if (this.partial || this.showingPlugins.length === 0 || this.destroyed) return;
    const before = this.view.state;
    this.partial = before;
    // The blocks that fill the first screen are drawn first, the rest of
    // the part in a task of its own after the timers due (the first task
    // also takes the shown document away, and the engine draws its frame).
    const first = firstBlocks(doc, PREVIEW_FIRST_SIZE);
    const shown = EditorState.create({ doc: first, plugins: this.showingPlugins });
    timeStage("load.preview", () => this.present(shown));
    const painted = afterPaint(PREVIEW_PAINT_MS);
    this.previewPainted = painted;
    const firstPaint = this.firstPaint;
    if (firstPaint) void painted.then(() => firstPaint.settle());
    if (first === doc) return;
    void afterTimers().then(() => {
      if (this.destroyed || this.partial !== before || this.view.state !== shown) return;
      const rest = doc.content.cut(first.content.size);
      timeStage("load.previewRest", () => this.present(shown.apply(shown.tr.insert(first.content.size, rest))));
    });
  }

  private write(doc: Node, options: WriteOptions = {}, snapshot = this.snapshot): WriteResult {
    return timeStage("serialize.full", () => serializeDocumentResult(doc, options, undefined, this.context, snapshot));
  }

  private parseFallback(text: string, result: ParseResult): void {
    if (!result.degraded) return;
    const error = result.issues[0]?.error ?? new Error("markdown parse degraded");
    this.callSafely("onParseFallback", () => this.options.onParseFallback?.(text, error));
  }

  private callSafely(name: "onParseFallback" | "onSerializeFallback", run: () => void): void {
    try {
      run();
    } catch (error) {
      log.error(`${name} 回调执行失败:`, error);
    }
  }

  async start(options: EditorSessionOptions): Promise<void> {
    const markdown = options.initialMarkdown ?? "";
    timeStage("session.plugins", () => (options.initPlugins ?? installEditorPlugins)(this.context, this.rules));
    this.schema = options.schema ?? this.context.get(schemaSlice);
    timeStage("session.styleDetect", () => detectStyle(this.context, markdown, "replace"));
    this.context.inject(schemaSlice, this.schema);

    let doc: Node;
    try {
      // An empty text is parsed here, in a task of its own after the one the
      // session was asked for in (the frame's commit at start-up): through
      // the parse worker it waited its turn behind the worker's other work
      // and the page's (40-130 ms at start-up), and the first document's
      // load waited for it.
      const result = markdown === "" ? await this.parseEmpty() : await this.parse(markdown, options.signal);
      this.parseFallback(markdown, result);
      doc = withTrailingParagraph(result.doc);
      this.snapshot = result.degraded ? null : result.getFidelity();
      this.remembered = { text: markdown, doc, style: this.context.get(markdownStyleSlice) };
    } catch (error) {
      if (error instanceof ParseAbortError) throw error;
      log.error("初始文档解析失败，使用空文档:", error);
      this.callSafely("onParseFallback", () => options.onParseFallback?.(markdown, error));
      doc = withTrailingParagraph(this.schema.topNodeType.create());
      this.snapshot = null;
    }
    if (options.signal?.aborted) throw new ParseAbortError();

    const state = timeStage("session.editorState", () => {
      this.plugins = this.buildPlugins(options);
      return timeStage("session.stateCreate", () => this.sharing(EditorState.create({ doc, plugins: this.plugins })));
    });
    timeStage("session.viewMount", () => {
      try {
        this.view = new EditorView(options.container, {
          state,
          attributes: () => ({ "data-editor": "ravloMDEditor", spellcheck: String(this.prefs.spellcheck()) }),
          nodeViews: timeNodeViews(this.nodeViews(options)),
          // What the browser changed is read back keeping a text block's line breaks.
          domParser: editingDomParser(this.schema),
          dispatchTransaction: (tr) => this.dispatch(tr),
          // Pasting is the clipboard plugin's; HTML the library reads by itself is sanitised first.
          transformPastedHTML: (html) => sanitizeHtml(html),
          handleDrop: (view, event, _slice, moved) => (moved ? false : this.dropHtml(view, event as DragEvent)),
          // The window scrolls the document under a sticky toolbar and a
          // fixed status bar: a line scrolled into view keeps clear of both,
          // measured at the moment of scrolling.
          scrollMargin: editingAreaMargins,
          scrollThreshold: editingAreaMargins,
        });
      } catch (error) {
        this.reportError("createView", error);
        throw error;
      }
    });
    this.context.set(editorViewSlice, this);
    rememberSession(this.view, this);
    this.cleanups.push(this.prefs.subscribe(() => this.view.setProps({})));
    const keepAlive = createFrameKeepAlive(FRAME_KEEP_ALIVE_FROM_MS, FRAME_KEEP_ALIVE_MS);
    let keyAt = -Infinity;
    const onKey = () => {
      keepAlive.poke();
      keyAt = performance.now();
    };
    this.view.dom.addEventListener("keydown", onKey);
    this.cleanups.push(() => {
      this.view.dom.removeEventListener("keydown", onKey);
      keepAlive.stop();
    });
    timeStage("session.commands", () => {
      const commands = { ...createCommandSet(this.schema), ...richBlockCommands() };
      for (const [name, command] of Object.entries(commands)) this.protocols.commands.register(name, command);
    });
    this.protocols.upload.registerAdapter("default", async (file) => ({
      url: URL.createObjectURL(file),
      name: file.name,
      size: file.size,
      type: file.type,
    }));
    await timeStage("session.pluginInit", () => this.startPluginManager(options));
    // Nor while a document loads or has just loaded, input is held or the user is typing.
    const quiet = () =>
      performance.now() - keyAt >= TYPING_PAUSE_MS && performance.now() - this.loadedAt >= AFTER_LOAD_PAUSE_MS;
    const busy = () => this.loading !== null || this.inputHeld || !quiet();
    this.cleanups.push(warmPageParser({ context: this.context, schema: this.schema }, busy));
    this.ready = true;
    recordStageTiming("session.ready", 0);
    // The editor takes the focus once it is ready, unless the user went on
    // to something else meanwhile (a dialog, a field): their typing stays
    // where they are typing.
    if (focusIsFree(this.view.dom)) focusEditor(this.view);
  }

  private buildPlugins(options: EditorSessionOptions): Plugin[] {
    const extra = (options.plugins ?? []).filter((p): p is Plugin => p instanceof Plugin);
    const hold = inputHoldPlugin(() => this.inputHeld);
    const plugins: Plugin[] = [
      hold,
      history({ newGroupDelay: 500, depth: 100 }),
      dropCursor({ width: 2, color: "var(--color-primary, #5e81ac)" }),
      gapCursor(),
      this.monitor.plugin,
      viewUpdateSignalPlugin(),
      autocompletePlugin(),
      trailingParagraphPlugin(),
      autolinkDecorationPlugin(),
      taskListClickPlugin(),
      ...pluginProseMirrorPlugins(this.context),
      ...extra,
      buildInputRules(this.rules, pluginInputRules(this.context, this.schema)),
      ...buildKeymaps(this.schema),
    ];
    if (this.schema.nodes.table) plugins.push(tableEditing());
    if (options.windowed) {
      const window = blockWindowPlugin(this.heights);
      plugins.push(window);
      this.showingPlugins = [hold, window, sameViewsAs(plugins)];
    }
    timePluginViews(plugins);
    installEditorTraceHook();
    return plugins;
  }

  private nodeViews(options: EditorSessionOptions) {
    const views = pluginNodeViews(this.context);
    if (!options.windowed) return views;
    const blocks = Object.values(this.schema.nodes).filter((type) => type.isBlock && type !== this.schema.topNodeType);
    return windowedNodeViews(
      views,
      blocks.map((type) => type.name),
    );
  }

  private async startPluginManager(options: EditorSessionOptions): Promise<void> {
    if (this.pluginManagerStarted) throw new Error("PluginManager already initialized");
    this.pluginManagerStarted = true;
    for (const init of (options.plugins ?? []).filter((p): p is SessionPluginInit => typeof p === "function")) {
      try {
        await init(this);
      } catch (error) {
        this.reportError("pluginInit", error);
      }
    }
  }

  /**
   * Holds the view's input (a document is on its way in) or lets it go. A
   * held view gives up the focus, so no composition can start in it; it gets
   * it back on release when nothing else took it meanwhile. Keys typed
   * meanwhile (text, Enter, Backspace) are kept and typed in at the caret on
   * release.
   */
  holdInput(held: boolean): void {
    if (held === this.inputHeld || this.destroyed) return;
    this.inputHeld = held;
    const dom = this.view.dom as HTMLElement;
    if (held) {
      this.focusBeforeHold = this.view.hasFocus();
      // The focus goes once the task that holds input has run its course (no
      // input comes in before that): a hold let go in the same task, as a
      // switch back to a kept document is, leaves the focus where it was,
      // and the engine does not lay out the page to move it away and back.
      if (this.focusBeforeHold)
        queueMicrotask(() => {
          if (this.inputHeld && !this.destroyed) dom.blur();
        });
      this.releaseHeldKeys = holdKeys(this.view);
      return;
    }
    const keys = this.releaseHeldKeys?.() ?? [];
    this.releaseHeldKeys = null;
    const active = dom.ownerDocument.activeElement;
    const free = active === null || active === dom.ownerDocument.body;
    const refocus = (this.focusBeforeHold || keys.length > 0) && free;
    this.focusBeforeHold = false;
    typeHeldKeys(this.view, keys);
    // Through the view's own focus, which puts the state's selection in the
    // page: a bare focus leaves the page's caret at the top, which the view
    // takes, for a moment after, for the engine's reset of it and scrolls
    // back to, undoing a scroll the reader began meanwhile.
    if (refocus) timeStage("release.focus", () => focusEditorAfterFrame(this.view, () => this.view.focus()));
  }

  /** Subscribes the one selection listener; answers its removal. */
  onViewUpdate(listener: (view: EditorView) => void): () => void {
    return this.monitor.subscribe(listener);
  }

  // ---------------------------------------------------------------- changes

  private dispatch(tr: Transaction): void {
    // Nothing is applied to a state shown only, while a document loads.
    if (this.destroyed || this.partial) return;
    try {
      const before = this.view.state;
      const state = timeStage("transaction.apply", () => before.apply(tr));
      timeStage("view.updateState", () => this.view.updateState(state));
      if (!state.selection.eq(before.selection)) {
        const { from, to, empty } = state.selection;
        this.protocols.events.emit("selectionChanged", { from, to, empty });
      }
      if (this.ready && state.doc !== before.doc) {
        this.pending = state.doc;
        this.pendingUserEdit ||= !tr.getMeta(PERSISTENCE_WRITE);
        if (tr.getMeta(FORCE_FLUSH)) this.flush();
        else this.schedule();
      }
    } catch (error) {
      this.reportError("dispatchTransaction", error);
    }
  }

  private schedule(): void {
    if (this.timer !== null) clearTimeout(this.timer);
    const now = Date.now();
    this.pendingSince ??= now;
    this.timer = setTimeout(
      () => {
        this.timer = null;
        this.flush();
      },
      emitDelay(this.lastWriteMs, now - this.pendingSince),
    );
  }

  /** Writes the pending document now; a degraded write is never emitted. */
  flush(): void {
    if (this.timer !== null) {
      clearTimeout(this.timer);
      this.timer = null;
    }
    const doc = this.pending;
    if (!doc || this.destroyed) return;
    const userEdit = this.pendingUserEdit;
    this.pending = null;
    this.pendingUserEdit = false;
    this.pendingSince = null;
    let result: WriteResult;
    try {
      const started = performance.now();
      result = this.write(doc);
      this.lastWriteMs = performance.now() - started;
    } catch (error) {
      this.reportError("serialize", error);
      return;
    }
    if (result.degraded) {
      this.callSafely("onSerializeFallback", () =>
        this.options.onSerializeFallback?.(result.error ?? result.issues[0]?.error),
      );
      return;
    }
    this.remembered = { text: result.markdown, doc, style: this.context.get(markdownStyleSlice) };
    this.options.onChange?.(result.markdown, { userEdit });
    this.protocols.events.emit("docChanged", { markdown: result.markdown });
  }

  /** The document's Markdown now (pending changes included). */
  getMarkdown(options?: WriteOptions): string {
    return timeStage("serialize.getMarkdown", () => {
      this.flush();
      const doc = (this.partial ?? this.view.state).doc;
      const remembered = this.remembered;
      if (
        !options &&
        remembered &&
        remembered.doc === doc &&
        remembered.style === this.context.get(markdownStyleSlice)
      ) {
        recordStageTiming("serialize.cacheHit", 0);
        return remembered.text;
      }
      const result = this.write(doc, options ?? {});
      if (result.degraded)
        this.callSafely("onSerializeFallback", () =>
          this.options.onSerializeFallback?.(result.error ?? result.issues[0]?.error),
        );
      return result.markdown;
    });
  }

  /** The Markdown of a document other than the shown one (a copied table, a selection), written normalised. */
  writeDetached(doc: Node): WriteResult {
    return serializeDocumentResult(doc, {}, undefined, this.context, null);
  }

  /**
   * Parses Markdown with the session's schema and plugins without touching
   * the document (a paste); `opening`: a text about to be loaded, whose first
   * part is then shown as soon as it is parsed.
   */
  parseDetached(text: string, opening = false): Promise<ParseResult> {
    return this.parse(text, undefined, false, opening);
  }

  /** The document the text last emitted (or loaded) was written from, when it is still the shown one. */
  documentOf(text: string): Node | null {
    const remembered = this.remembered;
    return remembered && remembered.text === text ? remembered.doc : null;
  }

  private dropPending(): void {
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = null;
    this.pending = null;
    this.pendingUserEdit = false;
    this.pendingSince = null;
  }

  // ---------------------------------------------------------------- loading

  /** Loads a text as a fresh document (new history), taking it as the last emitted text; `parsed` is its parse already under way. */
  async loadMarkdown(text: string, signal?: AbortSignal, parsed?: Promise<ParseResult>): Promise<void> {
    const run = this.load(text, signal, parsed);
    const settled = run.then(
      () => {},
      () => {},
    );
    this.loading = settled;
    try {
      await run;
    } finally {
      if (this.loading === settled) this.loading = null;
      this.loadedAt = performance.now();
    }
  }

  /**
   * While a text loads whose first part is shown ahead of it (its preview):
   * settles once that part has been painted, or the load has ended without
   * it. Null when no such load is under way.
   */
  firstPartPainted(): Promise<void> | null {
    return this.firstPaint?.promise ?? null;
  }

  /** Whether a document is long enough to be shown a run of blocks at a time (its view's update alone is then a long task). */
  loadsInRuns(doc: Node = this.view.state.doc): boolean {
    return this.options.windowed === true && doc.childCount >= 2 * BLOCKS_PER_RUN;
  }

  /** Settles in a task after the page's next painted frame, or after a short wait when none comes (a hidden window). */
  nextPaint(): Promise<void> {
    return afterPaint(PREVIEW_PAINT_MS);
  }

  /** Waits while a document loads: background checks leave the page to it. */
  private async afterLoads(): Promise<void> {
    while (this.loading) await this.loading;
  }

  /**
   * Loads in steps that each stay a fraction of a frame, yielding to the page
   * between them: the parse's conversion, the fidelity snapshot, the state
   * (its plugins set up a few at a time) and, for a long document, its
   * first blocks shown and then the rest a run at a time, before the whole
   * state is shown. The state shown in the end is the one a single
   * `EditorState.create` of the whole document makes.
   */
  private async load(text: string, signal?: AbortSignal, parsed?: Promise<ParseResult>): Promise<void> {
    const before = this.view.state;
    this.loadingText = text;
    const firstPaint = this.preview?.text === text || this.previewing === text ? settlement() : null;
    this.firstPaint = firstPaint;
    // A preview of about a screen already here is shown at once: the load
    // starts in the task that hands the document over, so the frame that
    // first shows the new document's tab shows its text too. A larger one
    // is shown in a task of its own, after the page's timers have had their
    // turn: with the frame's rendering of the hand-over it would make one
    // long task.
    const preview = this.preview;
    if (preview?.text === text) {
      if (preview.doc.content.size <= SCREEN_PREVIEW_SIZE) this.showPreview(preview.doc);
      else
        void afterTimers().then(() => {
          if (this.loadingText === text && this.preview === preview) this.showPreview(preview.doc);
        });
    }
    try {
      await this.loadParsed(text, signal, parsed);
    } finally {
      this.loadingText = null;
      this.preview = null;
      this.previewPainted = null;
      if (this.previewing === text) this.previewing = null;
      if (this.firstPaint === firstPaint) this.firstPaint = null;
      firstPaint?.settle();
      // A load that did not finish puts back what was shown before its preview.
      if (this.partial === before) {
        this.partial = null;
        if (!this.destroyed) this.present(before);
      }
    }
  }

  private async loadParsed(text: string, signal?: AbortSignal, parsed?: Promise<ParseResult>): Promise<void> {
    const result = await timeStage("load.parse", () => parsed ?? this.parse(text, signal));
    this.loadingText = null;
    // A whole tree that comes before the preview's frame waits for it: the
    // preview is painted first, and the whole document's set-up does not
    // hold that frame back.
    const previewed = this.previewPainted !== null;
    // No preview came: the frame waits no longer for one.
    if (!previewed) this.firstPaint?.settle();
    if (this.previewPainted) await this.previewPainted;
    if (this.destroyed) return;
    this.parseFallback(text, result);
    this.dropPending();
    const doc = withTrailingParagraph(result.doc);
    // A short text is loaded in the task its parse ended in, shown in the
    // frame that shows it first; after a preview, from the next task on, so
    // that what waits behind the preview's frame (a key, the engine's next
    // frame) does not wait for the whole document's set-up too.
    const whole = text.length <= ONE_TASK_CHARS;
    if ((!whole || previewed) && !(await pause(this))) return;
    const snapshot = result.degraded
      ? null
      : whole
        ? timeStage("load.fidelity", () => result.getFidelity())
        : await this.fidelityInSlices(result);
    if (snapshot === undefined || (!whole && !(await pause(this)))) return;
    const state = whole
      ? timeStage("load.stateCreate", () => this.sharing(EditorState.create({ doc, plugins: this.plugins })))
      : await this.stateInSlices(doc);
    if (!state) return;
    // The worker reads the style beside the tree; else it is read here.
    if (result.style) this.context.set(markdownStyleSlice, result.style);
    else timeStage("load.styleDetect", () => detectStyle(this.context, text, "replace"));
    this.snapshot = snapshot;
    this.remembered = { text, doc, style: this.context.get(markdownStyleSlice) };
    if (!(await this.showInRuns(state))) return;
    this.partial = null;
    timeStage("load.updateState", () => this.present(state));
  }

  /** A parse's fidelity snapshot, built a slice per task; undefined when the session ended meanwhile. */
  private async fidelityInSlices(result: ParseResult): Promise<FidelitySnapshot | null | undefined> {
    const until = result.getFidelityUntil;
    if (!until) return timeStage("load.fidelity", () => result.getFidelity());
    for (;;) {
      const snapshot = timeStage("load.fidelity", () => until(performance.now() + LOAD_SLICE_MS));
      if (snapshot !== undefined) return snapshot;
      if (!(await pause(this))) return undefined;
    }
  }

  /**
   * The state of a document with the session's plugins, made as
   * `EditorState.create` makes it but a few plugins' set-up at a time:
   * reconfiguring keeps the fields already made and sets up the added
   * plugins in their order. Null when the session ended meanwhile.
   */
  private async stateInSlices(doc: Node): Promise<EditorState | null> {
    const plugins = this.plugins;
    let state = EditorState.create({ doc });
    let sliceStart = performance.now();
    for (let count = 1; count <= plugins.length; count++) {
      // A plugin whose set-up goes over every block works them out a slice at a time first.
      const warmUp = warmUpOf(plugins[count - 1]);
      while (warmUp && !timeStage("load.warmUp", () => warmUp(doc, sliceStart + LOAD_SLICE_MS))) {
        if (!(await pause(this))) return null;
        sliceStart = performance.now();
      }
      state = timeStage("load.stateCreate", () => state.reconfigure({ plugins: plugins.slice(0, count) }));
      if (count < plugins.length && performance.now() - sliceStart > LOAD_SLICE_MS) {
        if (!(await pause(this))) return null;
        sliceStart = performance.now();
      }
    }
    return this.sharing(state);
  }

  /**
   * Shows a long document's top-level blocks a run at a time before its
   * whole state, so that the view's building of its blocks (and the engine's
   * styling of them) is spread over several tasks, the first blocks on
   * screen after the first. The states shown meanwhile hold the document's
   * first blocks and only the plugins that hold input and window the blocks
   * (the others' set-up and updates would cost each run as much as the
   * whole document's once): they are for showing only, nothing is
   * dispatched on them, and the session answers for the whole document
   * (`this.partial`). The last of them holds the document's own block
   * nodes, so showing the whole state after them keeps every block's view.
   * False when the session ended meanwhile.
   */
  private async showInRuns(whole: EditorState): Promise<boolean> {
    const doc = whole.doc;
    if (!this.loadsInRuns(doc)) return true;
    // The state's last plugin set-up (the window's walk over every block, some
    // 30 ms at 5 MB) ends the task before: the first run gets a task of its own.
    if (!(await pause(this))) return false;
    const blocks: Node[] = [];
    doc.forEach((node) => void blocks.push(node));
    this.partial = whole;
    try {
      let shown = EditorState.create({
        doc: doc.type.create(doc.attrs, blocks.slice(0, FIRST_RUN_BLOCKS)),
        plugins: this.showingPlugins,
      });
      for (let from = FIRST_RUN_BLOCKS; ; from += BLOCKS_PER_RUN) {
        const next = shown;
        timeStage("load.showRun", () => this.present(next));
        if (!(await pause(this))) return false;
        if (from >= blocks.length) return true;
        shown = shown.apply(shown.tr.insert(shown.doc.content.size, blocks.slice(from, from + BLOCKS_PER_RUN)));
      }
    } finally {
      this.partial = null;
    }
  }

  /** Replaces the content with the parsed text; a later call supersedes one still parsing. */
  async setMarkdown(text: string): Promise<void> {
    const mine = ++this.setCounter;
    let result: ParseResult;
    try {
      result = await this.parse(text);
    } catch (error) {
      this.reportError("setMarkdown", error);
      return;
    }
    if (mine !== this.setCounter || this.destroyed) return;
    if (result.degraded)
      this.reportError("setMarkdown", result.issues[0]?.error ?? new Error("markdown parse degraded"));
    this.replaceDocument(text, result.doc, result.degraded ? null : result.getFidelity());
  }

  /** Replaces the whole content; `text` is the Markdown it came from (its style is adopted), null for HTML. */
  private replaceDocument(text: string | null, doc: Node, snapshot: FidelitySnapshot | null): void {
    try {
      if (text !== null) detectStyle(this.context, text, "replace");
    } catch (error) {
      this.reportError("replaceDocument:adoptStyle", error);
    }
    try {
      this.snapshot = snapshot;
      const full = withTrailingParagraph(doc);
      const tr = this.view.state.tr.replaceWith(0, this.view.state.doc.content.size, full.content);
      tr.setSelection(Selection.atStart(tr.doc)).scrollIntoView();
      this.view.dispatch(tr);
      this.flush();
    } catch (error) {
      this.reportError("replaceDocument", error);
    }
  }

  private async ingestMarkdown(text: string): Promise<void> {
    const result = await this.parse(text);
    if (this.destroyed) return;
    if (result.degraded)
      this.reportError("input.ingestMarkdown", result.issues[0]?.error ?? new Error("markdown parse degraded"));
    this.replaceDocument(text, result.doc, null);
  }

  private ingestHtml(html: string): void {
    this.replaceDocument(null, htmlToDoc(html, this.schema), null);
  }

  private dropHtml(view: EditorView, event: DragEvent): boolean {
    const html = event.dataTransfer?.getData("text/html");
    if (!html) return false;
    const at = view.posAtCoords({ left: event.clientX, top: event.clientY });
    if (!at) return false;
    event.preventDefault();
    const tr = view.state.tr.setSelection(TextSelection.near(view.state.doc.resolve(at.pos)));
    view.dispatch(tr.replaceSelection(htmlToSlice(html, this.schema)).scrollIntoView().setMeta("uiEvent", "drop"));
    return true;
  }

  // ---------------------------------------------------------------- switching

  /**
   * A whole state of the session's plugins, made to share one configuration
   * with the others: each made state gets a configuration of its own, equal
   * but not the same, and a view given a state with another one takes its
   * plugins for new ones (it makes every plugin view and looks up the node
   * views again, and the plugin views measure the page anew).
   */
  private sharing(state: EditorState): EditorState {
    const plugins = state.plugins;
    if (plugins.length !== this.plugins.length || plugins.some((plugin, i) => plugin !== this.plugins[i])) return state;
    const own = state as unknown as { config: unknown };
    if (this.config === null) this.config = own.config;
    else own.config = this.config;
    return state;
  }

  /**
   * Shows a state in the view. When it holds another document than the
   * shown one, the shown one's drawn blocks are kept if it is being left
   * (see `captureSession`), and those kept for the coming one are put back,
   * so the view's update finds them as they were.
   */
  private present(state: EditorState): void {
    const shown = this.view.state;
    if (state.doc !== shown.doc) {
      // A windowed document is not kept: putting its thousands of hidden
      // blocks back costs the engine more (styling each inserted element)
      // than the view's update reusing the shown document's hidden blocks.
      const windowed = drawnRange(shown) !== null;
      const keep = this.leaving === shown.doc && !windowed;
      // Nor are its blocks of any use to a document drawn whole (a preview,
      // a short one): the view would take its thousands of elements out one
      // at a time, and they go in one step instead. Nor the other way round:
      // the blocks of a document drawn whole (a long one's preview) would
      // stay drawn in the windowed one where its window hides them, their
      // room counted twice.
      const clear = windowed !== windowActive(state);
      this.leaving = null;
      // The shown windowed document's views are taken over by another
      // document's blocks (none put back for it, none cleared; a run of a
      // document loading shares its blocks with the run before).
      const takeOver =
        windowed && !clear && !this.keptViews.has(state.doc) && shown.doc.firstChild !== state.doc.firstChild;
      timeStage("view.swapBlocks", () =>
        this.keptViews.swap(this.view, state.doc, keep, shown.doc.content.size, clear),
      );
      if (takeOver) timeStage("view.takeOver", () => takeOverInOrder(this.view, state.doc));
      this.updateUnanchored(state);
      return;
    }
    this.view.updateState(state);
  }

  /**
   * Where the engine has no scroll anchoring, the view holds the scroll
   * position across an update by measuring the page before and after it;
   * the measurement after lays out the whole update in the middle of the
   * task. A document shown in place of another has no position to hold (a
   * switch puts back its own): the view is told the engine anchors, for
   * this update only.
   */
  private updateUnanchored(state: EditorState): void {
    const dom = this.view.dom;
    const style = dom.style as unknown as Record<string, unknown>;
    const unanchored = style.overflowAnchor == null;
    if (unanchored) style.overflowAnchor = "none";
    // A state of other plugins with another document has the view set its
    // own scroll offset to 0, and the write lays out the whole new document
    // in the middle of the task (tens of ms at 10 KB). The editing surface
    // scrolls nothing itself (its panel does), where the write is a no-op:
    // it is left out there, for this update only.
    const still = getComputedStyle(dom).overflowY === "visible";
    if (still) Object.defineProperty(dom, "scrollTop", STILL_SCROLL_TOP);
    try {
      this.view.updateState(state);
    } finally {
      if (unanchored) delete style.overflowAnchor;
      if (still) delete (dom as { scrollTop?: number }).scrollTop;
    }
  }

  captureSession(): CapturedSession {
    // The shown document's blocks are kept when the view moves to another one.
    this.leaving = this.partial ? null : this.view.state.doc;
    return {
      state: this.partial ?? this.view.state,
      fidelity: this.snapshot,
      markdown: this.getMarkdown(),
      markdownStyle: this.context.get(markdownStyleSlice),
    };
  }

  restoreSession(captured: CapturedSession): void {
    this.dropPending();
    this.context.set(markdownStyleSlice, captured.markdownStyle);
    this.snapshot = captured.fidelity;
    this.remembered = { text: captured.markdown, doc: captured.state.doc, style: captured.markdownStyle };
    timeStage("restore.updateState", () => this.present(captured.state));
    this.loadedAt = performance.now();
  }

  // ---------------------------------------------------------------- checks

  /**
   * Whether the text can be stored safely; with `written`, it must also read
   * back as that document. The check runs on the integrity worker when the
   * session's plugins read and write Markdown as their parts alone do: then
   * only the written document's key (kept per block) is worked out here.
   */
  async verifyPersistable(text: string, written?: Node | null): Promise<IntegrityVerdict> {
    const parts = checkWorkerAvailable() ? markdownPartsOf(this.context) : null;
    if (parts) {
      const style = this.context.get(markdownStyleSlice);
      try {
        const key = written ? await documentKeyInSlices(written, nextTask) : null;
        return await timeStage("check.worker", () => verifyInWorker({ text, written: key, style, parts }));
      } catch (error) {
        if (!(error instanceof CheckWorkerUnavailable)) throw error;
      }
    }
    return this.verifyOnPage(text, written);
  }

  private verifyOnPage(text: string, written?: Node | null): Promise<IntegrityVerdict> {
    return verifyPersistable(
      text,
      // Checks parse on the background worker: an open never waits behind them.
      {
        // Each step's work on the page (the writes that follow a parse) waits while a document loads.
        parse: async (t) => {
          await this.afterLoads();
          const result = await this.parse(t, undefined, true);
          await this.afterLoads();
          return result;
        },
        write: (doc) => serializeDocumentResult(doc, {}, undefined, this.context, null),
      },
      written,
    );
  }

  /** Scrolls the block holding line n of the loaded text to the top and puts the cursor in it. */
  revealSourceLine(line: number): boolean {
    const snapshot = this.snapshot;
    if (!Number.isInteger(line) || line < 1 || !snapshot) return false;
    let offset = 0;
    for (let n = 1; n < line; n++) {
      const next = snapshot.raw.indexOf("\n", offset);
      if (next < 0) return false;
      offset = next + 1;
    }
    const segment = snapshot.segments.find((s) => s.kind === "block" && s.rawFrom <= offset && offset < s.rawTo);
    const target = segment?.nodes?.[0];
    if (!target) return false;
    let found = -1;
    this.view.state.doc.forEach((child, pos) => {
      if (child === target) found = pos;
    });
    if (found < 0) return false;
    const jump = revealBlock(this.view, found);
    const dom = this.view.nodeDOM(found);
    if (dom instanceof HTMLElement) dom.scrollIntoView({ block: "start", behavior: jump ? "auto" : "smooth" });
    const tr = this.view.state.tr.setSelection(Selection.near(this.view.state.doc.resolve(found + 1)));
    this.view.dispatch(tr);
    return true;
  }

  chain(): CommandChain {
    const commands: Command[] = [];
    let focus = false;
    const chain: CommandChain = {
      focus: () => {
        focus = true;
        return chain;
      },
      addCommand: (command) => {
        commands.push(command);
        return chain;
      },
      run: () => {
        if (focus) this.view.focus();
        let ran = false;
        for (const command of commands) {
          if (command(this.view.state, (tr) => this.view.dispatch(tr), this.view)) ran = true;
        }
        return ran;
      },
    };
    return chain;
  }

  /** Runs f with the session's context. */
  action<T>(f: (context: EditorContext) => T): T {
    return f(this.context);
  }

  isDestroyed(): boolean {
    return this.destroyed;
  }

  destroy(): void {
    if (this.destroyed) return;
    timeStage("session.teardown", () => {
      this.destroyed = true;
      this.releaseHeldKeys?.();
      this.releaseHeldKeys = null;
      if (this.view) dropFocusWaits(this.view);
      this.dropPending();
      for (const cleanup of this.cleanups.splice(0)) cleanup();
      this.keptViews.clear();
      try {
        this.view?.destroy();
      } catch (error) {
        this.reportError("destroy", error);
      }
    });
  }
}
