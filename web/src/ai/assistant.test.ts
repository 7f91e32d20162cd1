// @vitest-environment jsdom
import { afterEach, describe, expect, it } from "vitest";
import { undo } from "prosemirror-history";
import { TextSelection } from "prosemirror-state";
import type { EditorView } from "prosemirror-view";
import type { EditorSession } from "../editor/editorSession";
import { sessionWith } from "../editor/testing/testSession";
import { PREFERENCE_DEFAULTS, type AiPreferences } from "../preferences/preferences";
import { createAssistant } from "./assistant";
import { pageEditorAccess } from "./wiring";
import type { ChatRequest, StreamEvent } from "./protocols";
import type { AiProviderConfig } from "./vendors";

let session: EditorSession | null = null;
afterEach(() => {
  session?.destroy();
  session = null;
});

const provider: AiProviderConfig = {
  id: "x",
  name: "x",
  protocol: "openai-chat",
  baseURL: "http://127.0.0.1:1/v1",
  model: "m",
  credentialRef: "provider:x",
};

function assistantOver(view: EditorView, answer: string[], prefs: Partial<AiPreferences> = {}) {
  const requests: ChatRequest[] = [];
  const ai = { ...PREFERENCE_DEFAULTS.ai, enabled: true, providerId: "x", ...prefs } as AiPreferences;
  const assistant = createAssistant({
    currentView: () => view,
    editor: pageEditorAccess,
    preferences: () => ai,
    uiLanguage: () => "en",
    resolveProvider: () => provider,
    readKey: async () => "sk",
    isAdmitted: () => true,
    async *stream(_c, _k, request): AsyncGenerator<StreamEvent> {
      requests.push(request);
      for (const text of answer) yield { type: "delta", text };
      yield { type: "usage", totalTokens: 12 };
      yield { type: "done" };
    },
  });
  return { assistant, requests };
}

function select(view: EditorView, text: string): void {
  let from = -1;
  view.state.doc.descendants((node, pos) => {
    if (from < 0 && node.isText && node.text!.includes(text)) from = pos + node.text!.indexOf(text);
  });
  view.dispatch(view.state.tr.setSelection(TextSelection.create(view.state.doc, from, from + text.length)));
}

describe("a run of an action", () => {
  it("streams the answer, replaces the selection in one undoable step and selects it", async () => {
    session = await sessionWith("Hello world, and more.\n");
    const view = session.view;
    select(view, "world");
    const { assistant, requests } = assistantOver(view, ["big ", "**planet**"]);
    await assistant.runAiAction("polish");
    expect(assistant.getAiRunState()).toMatchObject({ phase: "done", text: "big **planet**", tokens: 12 });
    expect(requests[0]!.user).toBe("Polish this passage:\n\nworld");
    expect(requests[0]!.temperature).toBe(0.3);
    expect(await assistant.applyAiResult()).toEqual({ ok: true });
    expect(session.getMarkdown()).toBe("Hello big **planet**, and more.\n");
    expect(view.state.doc.textBetween(view.state.selection.from, view.state.selection.to)).toBe("big planet");
    expect(assistant.getAiRunState().phase).toBe("idle");
    undo(view.state, view.dispatch);
    expect(session.getMarkdown()).toBe("Hello world, and more.\n");
  });

  it("asks where to write when the selection changed, and inserts at the cursor when asked", async () => {
    session = await sessionWith("One two three.\n");
    const view = session.view;
    select(view, "two");
    const { assistant } = assistantOver(view, ["2"]);
    await assistant.runAiAction("proofread");
    select(view, "three");
    expect(await assistant.applyAiResult()).toEqual({ ok: false, reason: "needs-redirect" });
    expect(assistant.getAiRunState().needsRedirect).toBe(true);
    view.dispatch(view.state.tr.setSelection(TextSelection.create(view.state.doc, 1)));
    expect(await assistant.applyAiResult("insert-at-cursor")).toEqual({ ok: true });
    expect(session.getMarkdown()).toBe("2One two three.\n");
  });

  it("does not apply an answer that is empty after cleaning", async () => {
    session = await sessionWith("Keep me.\n");
    select(session.view, "Keep");
    const { assistant } = assistantOver(session.view, ["![x](y.png)"]);
    await assistant.runAiAction("shorten");
    expect(await assistant.applyAiResult()).toEqual({ ok: false, reason: "empty" });
    expect(assistant.getAiRunState().phase).toBe("done");
  });

  it("continue on an empty document adds the note; needs-selection actions need one", async () => {
    session = await sessionWith("");
    const { assistant, requests } = assistantOver(session.view, ["Start."], {
      outputOptions: { enforceOutputLanguage: false },
    });
    await assistant.runAiAction("polish");
    expect(requests).toHaveLength(0);
    await assistant.runAiAction("continue");
    expect(
      requests[0]!.user.endsWith(
        "Note: the document is currently empty. Produce a single opening draft paragraph on a reasonable topic, then stop.",
      ),
    ).toBe(true);
    expect(requests[0]!.system).not.toContain("Write the output in");
  });

  it("ends at once without a provider or a key", async () => {
    session = await sessionWith("Text.\n");
    select(session.view, "Text");
    const none = createAssistant({ ...assistantDeps(session.view), resolveProvider: () => null });
    await none.runAiAction("polish");
    expect(none.getAiRunState().error).toEqual({ kind: "unknown", message: "AI_NOT_CONFIGURED" });
    const noKey = createAssistant({ ...assistantDeps(session.view), readKey: async () => null });
    await noKey.runAiAction("polish");
    expect(noKey.getAiRunState().error).toEqual({ kind: "auth", message: "AI_NO_KEY" });
  });
});

function assistantDeps(view: EditorView) {
  return {
    currentView: () => view,
    editor: pageEditorAccess,
    preferences: () => ({ ...PREFERENCE_DEFAULTS.ai, providerId: "x" }) as AiPreferences,
    uiLanguage: () => "en",
    resolveProvider: () => provider,
    readKey: async () => "sk",
    isAdmitted: () => true,
    stream: async function* (): AsyncGenerator<StreamEvent> {},
  };
}
