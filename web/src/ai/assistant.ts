// The assistant's one run per page: it builds the prompts of an action from
// the editor, streams the answer of the configured provider, and puts the
// cleaned answer into the document as one undoable step. The core takes
// its dependencies, so tests can run it over a session and a fake stream.
import { closeHistory } from "prosemirror-history";
import { Slice, type Node } from "prosemirror-model";
import { TextSelection, type EditorState, type Transaction } from "prosemirror-state";
import type { EditorView } from "prosemirror-view";
import { createObservable } from "../base/observable";
import { logger } from "../base/logger";
import type { AiPreferences } from "../preferences/preferences";
import { findAiAction, type AiAction } from "./actions";
import { cleanAiAnswer } from "./cleanAnswer";
import type { ChatRequest, StreamEvent } from "./protocols";
import {
  buildSystemPrompt,
  buildUserPrompt,
  dialectText,
  EMPTY_DOCUMENT_NOTE,
  outputLanguageName,
  type DialectMark,
} from "./prompts";
import { collectRunContext, runTargetOf, type RunTarget } from "./runContext";
import { AiTransportError, type AiErrorKind } from "./transport";
import type { AiProviderConfig } from "./vendors";

/** Error messages that stand for a text of the panel rather than a transport failure. */
export const AI_NOT_CONFIGURED = "AI_NOT_CONFIGURED";
export const AI_NO_KEY = "AI_NO_KEY";
export const AI_KEYRING_FAILED = "AI_KEYRING_FAILED";
export const AI_ORIGIN_NOT_ADMITTED = "AI_ORIGIN_NOT_ADMITTED";

export type AiPhase = "idle" | "streaming" | "done" | "error";

export interface AiRunState {
  phase: AiPhase;
  actionId: string | null;
  text: string;
  target: RunTarget | null;
  view: EditorView | null;
  tokens: number | null;
  error: { kind: AiErrorKind; message: string; detail?: string } | null;
  needsRedirect: boolean;
  pickerOpen: boolean;
}

export type ApplyMode = "replace-current-selection" | "force-replace-current-selection" | "insert-at-cursor";
export type ApplyOutcome =
  { ok: true } | { ok: false; reason: "no-view" | "stale" | "empty" | "parse" | "needs-redirect" };

/** What the editor offers a run: serialising, parsing and its Markdown marks. */
export interface EditorAccess {
  markdownOfSelection(view: EditorView): string;
  parseMarkdown(view: EditorView, text: string): Promise<Node>;
  dialectMarks(view: EditorView): DialectMark[];
  /** Marks the transaction to be written at once. */
  forceFlush(tr: Transaction): void;
}

export interface AssistantDeps {
  currentView(): EditorView | null;
  editor: EditorAccess;
  preferences(): AiPreferences;
  uiLanguage(): string;
  resolveProvider(ai: AiPreferences): AiProviderConfig | null;
  readKey(credentialRef: string): Promise<string | null>;
  isAdmitted(url: string): boolean;
  stream(config: AiProviderConfig, key: string, request: ChatRequest, signal: AbortSignal): AsyncIterable<StreamEvent>;
}

const IDLE: AiRunState = {
  phase: "idle",
  actionId: null,
  text: "",
  target: null,
  view: null,
  tokens: null,
  error: null,
  needsRedirect: false,
  pickerOpen: false,
};

function sameSelectionMarkdown(deps: AssistantDeps, view: EditorView, original: string): boolean {
  try {
    return deps.editor.markdownOfSelection(view) === original;
  } catch {
    return false;
  }
}

export function createAssistant(deps: AssistantDeps) {
  const store = createObservable<AiRunState>(IDLE);
  let runNumber = 0;
  let controller: AbortController | null = null;
  let lastActionId: string | null = null;

  const set = (patch: Partial<AiRunState>) => store.set((s) => ({ ...s, ...patch }));

  function abortRun(): void {
    runNumber++;
    controller?.abort();
    controller = null;
  }

  function buildRequest(
    action: AiAction,
    state: EditorState,
    view: EditorView,
    target: RunTarget,
    ai: AiPreferences,
  ): ChatRequest {
    const context = collectRunContext(state, target, Number(ai.contextWindow) || 0);
    const system = buildSystemPrompt({
      baseSystem: typeof ai.baseSystem === "string" ? ai.baseSystem : "",
      actionSystem: action.systemPrompt,
      enforceOutputLanguage: ai.outputOptions?.enforceOutputLanguage !== false,
      language: outputLanguageName(ai.outputLanguage, deps.uiLanguage()),
      dialect: dialectText(deps.editor.dialectMarks(view)),
    });
    const note = action.id === "continue" && context.docLength === 0 ? EMPTY_DOCUMENT_NOTE : null;
    const temperature = typeof action.temperature === "number" ? action.temperature : Number(ai.temperature);
    return { system, user: buildUserPrompt(action.userPromptTemplate, context, note), temperature };
  }

  async function runAiAction(id: string): Promise<void> {
    const view = deps.currentView();
    const ai = deps.preferences();
    const action = findAiAction(id, ai);
    if (!view || !action) return;
    if (action.requiresSelection && view.state.selection.empty) return;
    abortRun();
    const mine = runNumber;
    lastActionId = id;
    const failed = (kind: AiErrorKind, message: string, detail?: string) =>
      store.set({
        ...IDLE,
        phase: "error",
        actionId: id,
        view,
        error: { kind, message, ...(detail ? { detail } : {}) },
      });

    const provider = deps.resolveProvider(ai);
    if (!provider) return failed("unknown", AI_NOT_CONFIGURED);
    let key: string | null;
    try {
      key = await deps.readKey(provider.credentialRef);
    } catch (error) {
      if (mine === runNumber)
        failed("unknown", AI_KEYRING_FAILED, error instanceof Error ? error.message : String(error));
      return;
    }
    if (mine !== runNumber) return;
    if (!key) return failed("auth", AI_NO_KEY);
    if (!deps.isAdmitted(provider.baseURL)) return failed("cors", AI_ORIGIN_NOT_ADMITTED);

    const state = view.state;
    const target = runTargetOf(state, () => deps.editor.markdownOfSelection(view));
    const request = buildRequest(action, state, view, target, ai);
    const abort = new AbortController();
    controller = abort;
    store.set({ ...IDLE, phase: "streaming", actionId: id, target, view });
    let text = "";
    let tokens: number | null = null;
    try {
      for await (const event of deps.stream(provider, key, request, abort.signal)) {
        if (mine !== runNumber) return;
        if (event.type === "delta") {
          text += event.text;
          set({ text });
        } else if (event.type === "usage") {
          tokens = event.totalTokens;
          set({ tokens });
        } else break;
      }
      if (mine !== runNumber) return;
      set({ phase: "done", text, tokens });
    } catch (error) {
      if (mine !== runNumber) return;
      const kind: AiErrorKind = error instanceof AiTransportError ? error.kind : "unknown";
      const message = error instanceof Error ? error.message : String(error);
      logger.warn("AI", "run failed:", kind, message);
      set({ phase: "error", error: { kind, message } });
    } finally {
      if (controller === abort) controller = null;
    }
  }

  async function applyAiResult(mode: ApplyMode = "replace-current-selection"): Promise<ApplyOutcome> {
    const run = store.get();
    const view = deps.currentView();
    if (!run.view || !run.target || !view) return { ok: false, reason: "no-view" };
    const { selection } = view.state;
    if (
      mode === "replace-current-selection" &&
      !selection.empty &&
      !sameSelectionMarkdown(deps, view, run.target.originalText)
    ) {
      set({ needsRedirect: true });
      return { ok: false, reason: "needs-redirect" };
    }
    const range = { from: selection.from, to: selection.to };
    const inRange = (doc: Node) => view === run.view && !view.isDestroyed && range.to <= doc.content.size;
    if (!inRange(view.state.doc)) return { ok: false, reason: "stale" };
    const kept = deps.editor.dialectMarks(view).flatMap((m) => ("tag" in m ? [m.tag] : []));
    const cleaned = cleanAiAnswer(run.text, kept);
    if (!cleaned) return { ok: false, reason: "empty" };
    let parsed: Node;
    try {
      parsed = await deps.editor.parseMarkdown(view, cleaned);
    } catch {
      return { ok: false, reason: "parse" };
    }
    if (!inRange(view.state.doc)) return { ok: false, reason: "stale" };
    const tr = view.state.tr;
    const $from = tr.doc.resolve(range.from);
    const $to = tr.doc.resolve(range.to);
    const inline = $from.sameParent($to) && $from.parent.isTextblock;
    const single = parsed.childCount === 1 && parsed.firstChild!.isTextblock;
    const slice = inline && single ? new Slice(parsed.firstChild!.content, 0, 0) : new Slice(parsed.content, 0, 0);
    closeHistory(tr);
    tr.replaceRange(range.from, range.to, slice);
    const end = tr.mapping.map(range.to, 1);
    const start = Math.min(tr.mapping.map(range.from, -1), end);
    tr.setSelection(TextSelection.between(tr.doc.resolve(start), tr.doc.resolve(end)));
    deps.editor.forceFlush(tr);
    view.dispatch(tr.scrollIntoView());
    view.focus();
    abortRun();
    store.set(IDLE);
    return { ok: true };
  }

  function cancelAiRun(): void {
    abortRun();
    store.set(IDLE);
  }

  return {
    getAiRunState: store.get,
    subscribeAiRun: store.subscribe,
    runAiAction,
    applyAiResult,
    cancelAiRun,
    retryAiAction(): Promise<void> {
      return lastActionId ? runAiAction(lastActionId) : Promise.resolve();
    },
    openAiActionPicker(): void {
      if (store.get().phase === "idle") set({ pickerOpen: true });
    },
    closeAiActionPicker(): void {
      set({ pickerOpen: false });
    },
  };
}

export type Assistant = ReturnType<typeof createAssistant>;
