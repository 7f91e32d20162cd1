import { describe, expect, it, vi } from "vitest";
import { createDraftMap } from "../documents/draftMap";
import type { DocumentEntry, Workset } from "../ports/documents";
import { createLeaveGuards, type WindowQuitSession } from "../ports/quit";
import { createCloseAskController, createDirtyAskController } from "./controllers";
import { runQuitFlow, type QuitFlowPorts, type QuitReply } from "./flow";
import { idsOf, registerQuitListeners } from "./listeners";
import { createParticipation, type ParticipationDeps } from "./participation";
import { createQuitServices } from "./services";

const reply = (
  label: string,
  draftIds: string[] = [],
  openIds: string[] = [],
  extra: Partial<QuitReply> = {},
): QuitReply => ({
  label,
  gone: false,
  ok: true,
  draftIds,
  openIds,
  failedIds: [],
  keptIds: [],
  changed: false,
  ...extra,
});

// The asking window's flow over scripted ports; every call is recorded.
function flowPorts(script: {
  own?: { draftIds: string[]; openIds: string[] };
  settle?: QuitReply[];
  mirror?: string[];
  choice?: "cancel" | "save" | "discard";
  execute?: QuitReply[];
}) {
  const calls: string[] = [];
  const ports: QuitFlowPorts = {
    settleLocal: async () => ({ ok: true, ...(script.own ?? { draftIds: [], openIds: [] }) }),
    prepareRound: async () => script.settle ?? [],
    readMirror: async () => (script.mirror ?? []).map((id) => ({ id, content: id, baselineHash: null })),
    adoptDrafts: vi.fn(() => true),
    ask: vi.fn(async () => script.choice ?? "save"),
    executeLocal: vi.fn(async () => ({ ok: true, failedIds: [], keptIds: [], changed: false })),
    executeRound: vi.fn(async () => script.execute ?? []),
    abortRound: vi.fn((resolved: string[]) => void calls.push(`abort ${resolved.join(",")}`)),
    reportOthers: vi.fn(
      (failed: string[], silent: string[]) => void calls.push(`report ${failed.join(",")}|${silent.join(",")}`),
    ),
  };
  return { ports, calls };
}

describe("the quit flow of the asking window", () => {
  it("with nothing unsaved anywhere, proceeds without asking", async () => {
    const { ports, calls } = flowPorts({ settle: [reply("w-1")] });
    expect(await runQuitFlow(ports)).toBe("proceed");
    expect(ports.ask).not.toHaveBeenCalled();
    expect(calls).toEqual(["abort "]);
  });

  it("hands each draft to the window that holds it open, the rest to itself", async () => {
    const { ports, calls } = flowPorts({
      own: { draftIds: ["a"], openIds: ["a"] },
      settle: [reply("w-1", ["b", "c"], ["b"]), reply("w-2", [], ["c"])],
      mirror: ["a", "b", "c", "orphan"],
      execute: [reply("w-1")],
    });
    expect(await runQuitFlow(ports)).toBe("proceed");
    expect(ports.ask).toHaveBeenCalledWith(["a", "b", "c", "orphan"], new Map([["b", "w-1"]]));
    // c is open in w-2, but w-2 holds no draft of it: the asking window takes it from the mirror.
    expect(ports.adoptDrafts).toHaveBeenCalledWith([
      { id: "a", content: "a", baselineHash: null },
      { id: "c", content: "c", baselineHash: null },
      { id: "orphan", content: "orphan", baselineHash: null },
    ]);
    expect(ports.executeLocal).toHaveBeenCalledWith("save", ["a", "c", "orphan"], true);
    expect(ports.executeRound).toHaveBeenCalledWith("save", { "w-1": ["b"] });
    expect(calls).toEqual(["abort a,c,orphan,b"]);
  });

  it.each([
    ["cancel in the dialog", { choice: "cancel" as const }, ["abort "]],
    ["a window that could not settle", { settle: [reply("w-1", [], [], { ok: false })] }, ["report |w-1", "abort "]],
    [
      "a window gone while settling",
      { settle: [reply("w-1", [], [], { gone: true, ok: false })] },
      ["report |w-1", "abort "],
    ],
    [
      "a failed save elsewhere",
      { execute: [reply("w-1", [], [], { ok: false, failedIds: ["b"] })] },
      ["abort a", "report b|"],
    ],
    ["a window whose text changed", { execute: [reply("w-1", [], [], { changed: true })] }, ["abort a"]],
    [
      "a window gone before executing",
      { execute: [reply("w-1", [], [], { gone: true, ok: false })] },
      ["abort a", "report |w-1"],
    ],
    ["an assigned window that never answered", { execute: [] }, ["abort a", "report |w-1"]],
  ])("%s blocks the quit, settles only what was done and says why others stopped it", async (_, script, expected) => {
    const { ports, calls } = flowPorts({
      own: { draftIds: ["a"], openIds: ["a"] },
      settle: [reply("w-1", ["b"], ["b"])],
      mirror: ["a", "b"],
      execute: [reply("w-1")],
      ...script,
    });
    expect(await runQuitFlow(ports)).toBe("blocked");
    expect(calls).toEqual(expected);
  });
});

const entry = (id: string, filePath?: string): DocumentEntry => ({
  id,
  createdAt: 0,
  updatedAt: 0,
  rev: 0,
  ...(filePath ? { filePath } : {}),
});

// A window's share of a round over a real draft map and a scripted editor and library.
function windowWorld(
  options: { session?: boolean; documents?: DocumentEntry[]; tabs?: string[]; shown?: string | null } = {},
) {
  const drafts = createDraftMap();
  const documents = options.documents ?? [entry("a", "/d/a.md"), entry("b", "/d/b.md"), entry("new")];
  const workset: Workset = {
    slots: (options.tabs ?? ["a"]).map((key) => ({ key, pinned: false })),
    activeKey: null,
    recentClosed: [],
  };
  const files = new Map<string, string>([
    ["a", "A"],
    ["b", "B"],
  ]);
  let editorText: string | null = options.shown === undefined ? null : options.shown;
  const suspended = new Set<string>();
  const session: WindowQuitSession = {
    waitForDocumentActions: vi.fn(async () => undefined),
    materializeDocument: vi.fn(async () => false),
    closeDocument: vi.fn(async () => undefined),
  };
  const notices: string[] = [];
  const deps: ParticipationDeps = {
    session: () => (options.session === false ? null : session),
    state: () => ({ activeDocId: options.shown === undefined ? null : "a", documents, workset }),
    drafts,
    editor: {
      renderedDocId: () => (editorText === null ? null : "a"),
      hasEditor: () => editorText !== null,
      waitReady: async () => true,
      markdown: () => editorText,
      isDirty: () => editorText !== null && editorText !== files.get("a"),
      runPersistence: (_id, job) => job(),
      requestSave: async (id) => {
        if (suspended.has(id)) return false;
        files.set(id, editorText!);
        drafts.dropDraftIfContent(id, editorText!);
        return true;
      },
    },
    flushMirror: vi.fn(async () => true),
    suspendWrites: (ids) => {
      for (const id of ids) suspended.add(id);
      return () => ids.forEach((id) => suspended.delete(id));
    },
    sealSession: vi.fn(),
    baselineHash: () => null,
    diskGate: async () => "clean",
    store: {
      getDocPath: async (id) => documents.find((d) => d.id === id)?.filePath ?? null,
      getDocumentContent: async (id) => files.get(id) ?? null,
      setDocumentContent: vi.fn(async (id: string, text: string) => void files.set(id, text)),
      removeFromList: vi.fn(async (ids: readonly string[]) => ({ removed: [...ids], failed: [] })),
    },
    runBeforeLeaveHooks: async () => undefined,
    afterQuitCleanup: vi.fn(),
    nameOf: (id) => `name-${id}`,
    notices: {
      mirrorFailed: () => void notices.push("mirror"),
      discardIndexFailed: () => void notices.push("index"),
      saveFailed: (names) => void notices.push(`save ${names}`),
      keptUntitled: (count) => void notices.push(`kept ${count}`),
    },
  };
  return {
    drafts,
    files,
    deps,
    session,
    notices,
    suspended,
    part: createParticipation(deps),
    type: (t: string) => (editorText = t),
  };
}

describe("a window's share of a quit round", () => {
  it("settles the editor's unsaved text into a draft and holds writes until the round ends", async () => {
    const w = windowWorld({ shown: "A typed" });
    const settled = await w.part.settleLocal(true);
    expect(settled).toMatchObject({ ok: true, draftIds: ["a"], openIds: ["a"] });
    expect(w.drafts.getDraft("a")?.content).toBe("A typed");
    expect(w.suspended.has("a")).toBe(true);
    w.part.abort([]);
    expect(w.suspended.has("a")).toBe(false);
    // No resolved ids: nothing is dropped.
    expect(w.drafts.getDraft("a")?.content).toBe("A typed");
  });

  it("answers at once when none of its ids holds a draft", async () => {
    const w = windowWorld();
    expect(await w.part.executeLocal("save", [], true)).toEqual({
      ok: true,
      failedIds: [],
      keptIds: [],
      changed: false,
    });
    expect(await w.part.executeLocal("discard", ["b"], true)).toEqual({
      ok: true,
      failedIds: [],
      keptIds: [],
      changed: false,
    });
  });

  it("saves through the editor for the shown document and directly for the others", async () => {
    const w = windowWorld({ shown: "A typed" });
    await w.part.settleLocal(true);
    w.drafts.stashDraft("b", "B typed");
    const result = await w.part.executeLocal("save", ["a", "b"], true);
    expect(result).toEqual({ ok: true, failedIds: [], keptIds: [], changed: false });
    expect(w.files.get("a")).toBe("A typed");
    expect(w.files.get("b")).toBe("B typed");
    expect(w.drafts.getDrafts().size).toBe(0);
  });

  it("saves the shown document once the editor has loaded it, never taking what the editor held before", async () => {
    const w = windowWorld({ shown: "A typed" });
    await w.part.settleLocal(true);
    // The editor takes the document in anew: until it is ready it still holds nothing of it.
    let ready = false;
    const text = w.deps.editor.markdown;
    w.deps.editor.markdown = (id) => (ready ? text(id) : "");
    w.deps.editor.waitReady = () => new Promise((resolve) => setTimeout(() => resolve((ready = true)), 0));
    expect(await w.part.executeLocal("save", ["a"], true)).toEqual({
      ok: true,
      failedIds: [],
      keptIds: [],
      changed: false,
    });
    expect(w.files.get("a")).toBe("A typed");
    expect(w.drafts.getDraft("a")).toBeUndefined();
  });

  it("a document the editor takes in while the round writes its draft is saved once and leaves no draft", async () => {
    const w = windowWorld({ tabs: ["a", "b"] });
    w.drafts.stashDraft("b", "B typed");
    // The editor shows b from the moment its file is written, having read the file before: it counts its text as unsaved.
    let shown: string | null = null;
    Object.assign(w.deps.editor, {
      renderedDocId: () => shown,
      hasEditor: () => shown !== null,
      markdown: (id: string) => (id === shown ? "B typed" : null),
      isDirty: () => shown !== null,
    });
    const write = w.deps.store.setDocumentContent;
    w.deps.store.setDocumentContent = async (id, text) => {
      await write(id, text);
      shown = id;
    };
    expect(await w.part.executeLocal("save", ["b"], true)).toEqual({
      ok: true,
      failedIds: [],
      keptIds: [],
      changed: false,
    });
    expect(w.files.get("b")).toBe("B typed");
    expect(w.drafts.getDraft("b")).toBeUndefined();
  });

  it("keeps an unsaved new document whose location was not chosen, and fails a text that changed", async () => {
    const w = windowWorld({ shown: "A typed" });
    await w.part.settleLocal(true);
    w.drafts.stashDraft("new", "fresh");
    w.type("A typed more");
    const result = await w.part.executeLocal("save", ["a", "new"], true);
    expect(result).toEqual({ ok: false, failedIds: ["a"], keptIds: ["new"], changed: false });
    // The newer text is the draft now, and nothing older was written.
    expect(w.drafts.getDraft("a")?.content).toBe("A typed more");
    expect(w.files.get("a")).toBe("A");
    expect(w.notices).toEqual(["save name-a"]);
  });

  it("discards drafts, removes documents that never had a file, and seals their sessions", async () => {
    const w = windowWorld({ tabs: ["a", "new"] });
    w.drafts.stashDraft("a", "A typed");
    w.drafts.stashDraft("new", "fresh");
    const result = await w.part.executeLocal("discard", ["a", "new"], true);
    expect(result).toEqual({ ok: true, failedIds: [], keptIds: [], changed: false });
    expect(w.drafts.getDrafts().size).toBe(0);
    expect(w.deps.store.removeFromList).toHaveBeenCalledWith(["new"]);
    expect(w.deps.sealSession).toHaveBeenCalledTimes(2);
    expect(w.files.get("a")).toBe("A");
  });

  it("puts the drafts back when the discard cannot reach the mirror", async () => {
    const w = windowWorld();
    w.drafts.stashDraft("a", "A typed");
    vi.mocked(w.deps.flushMirror).mockResolvedValue(false);
    expect(await w.part.executeLocal("discard", ["a"], true)).toEqual({
      ok: false,
      failedIds: ["a"],
      keptIds: [],
      changed: false,
    });
    expect(w.drafts.getDraft("a")?.content).toBe("A typed");
    expect(w.notices).toEqual(["mirror"]);
  });

  it("drops a resolved draft at the end of the round only while it holds what was settled", async () => {
    const w = windowWorld({ tabs: [] });
    w.drafts.stashDraft("b", "B v1");
    w.drafts.stashDraft("c", "C v1");
    // Neither is open here: the asking window settles them from the mirror.
    expect(await w.part.settleLocal(true)).toMatchObject({ draftIds: ["b", "c"], openIds: [] });
    w.drafts.stashDraft("c", "C typed meanwhile");
    w.part.abort(["b", "c", "other"]);
    expect(w.drafts.getDraft("b")).toBeUndefined();
    expect(w.drafts.getDraft("c")?.content).toBe("C typed meanwhile");
  });

  it("without its frame still answers: the mirror is flushed and its drafts are reported as open nowhere", async () => {
    const w = windowWorld({ session: false, tabs: ["a"] });
    w.drafts.stashDraft("a", "A typed");
    expect(await w.part.settleLocal(true)).toEqual({ ok: true, draftIds: ["a"], openIds: [] });
    expect(w.deps.flushMirror).toHaveBeenCalled();
    expect(w.session.waitForDocumentActions).not.toHaveBeenCalled();
  });
});

describe("the quit events from outside the page", () => {
  it("take only lists of texts as ids and only save or discard as a choice", async () => {
    const handlers = new Map<string, (e: { payload: unknown }) => void>();
    const executeLocal = vi.fn(async (_c: string, ids: string[]) => ({
      ok: true,
      failedIds: [],
      keptIds: ids,
      changed: false,
    }));
    const acks: unknown[][] = [];
    const abort = vi.fn();
    await registerQuitListeners({
      listen: async (event, handler) => void handlers.set(event, handler),
      requestQuit: async () => undefined,
      handleCloseRequest: async () => undefined,
      settleLocal: async () => ({ ok: true, draftIds: [], openIds: [] }),
      executeLocal,
      abort,
      ackSettle: async () => undefined,
      ackExecute: async (...args) => void acks.push(args),
    });
    const execute = async (payload: unknown) => {
      handlers.get("app-quit-execute")!({ payload });
      await vi.waitFor(() => expect(acks.length).toBeGreaterThan(0));
      return acks.splice(0)[0];
    };
    expect(await execute({ choice: "save", ids: ["a"] })).toEqual([true, [], ["a"], false]);
    expect(await execute({ choice: "save" })).toEqual([true, [], [], false]);
    expect(await execute({ choice: "save", ids: "a" })).toEqual([false, [], [], false]);
    expect(await execute({ choice: "save", ids: ["a", 5] })).toEqual([false, [], [], false]);
    expect(await execute({ choice: "SAVE", ids: ["a"] })).toEqual([false, [], [], false]);
    expect(await execute(null)).toEqual([false, [], [], false]);
    expect(executeLocal).toHaveBeenCalledTimes(2);

    handlers.get("app-quit-abort")!({ payload: { resolved: ["a", {}] } });
    handlers.get("app-quit-abort")!({ payload: {} });
    expect(abort.mock.calls).toEqual([[[]], [[]]]);
    expect(idsOf({ resolved: ["x"] }, "resolved")).toEqual(["x"]);
  });
});

describe("closing and quitting a window", () => {
  function services(other: boolean, consult = true) {
    const guards = createLeaveGuards();
    guards.addGuard(() => consult, { last: true });
    const deps = {
      guards,
      quitApp: vi.fn(async () => undefined),
      hasOtherEditorWindows: async () => other,
      hideWindow: vi.fn(async () => undefined),
      destroyWindow: vi.fn(async () => undefined),
    };
    return { deps, s: createQuitServices(deps) };
  }

  it("closes one of several windows once its drafts are safe, without asking how", async () => {
    const { deps, s } = services(true);
    const provider = vi.fn(async () => "quit" as const);
    s.setCloseChoiceProvider(provider);
    s.setOtherWindowsCloseHandler(async () => false);
    await s.handleCloseRequest();
    expect(deps.destroyWindow).not.toHaveBeenCalled();
    s.setOtherWindowsCloseHandler(async () => true);
    await s.handleCloseRequest();
    expect(deps.destroyWindow).toHaveBeenCalledTimes(1);
    expect(provider).not.toHaveBeenCalled();
  });

  it("follows the close action for the last window, asking only when there is none", async () => {
    const stored: string[] = [];
    const ask = createCloseAskController({ setPreference: (a) => void stored.push(a) });
    const detach = ask.attachView();
    const { deps, s } = services(false);
    let preference: "minimizeToTray" | "quit" | undefined = "minimizeToTray";
    s.setCloseChoiceProvider(() => ask.request(preference));
    await s.handleCloseRequest();
    expect(deps.hideWindow).toHaveBeenCalledTimes(1);
    expect(ask.state.get().open).toBe(false);

    preference = undefined;
    const closing = s.handleCloseRequest();
    await vi.waitFor(() => expect(ask.state.get()).toEqual({ open: true, remember: true }));
    ask.answer("cancel");
    await closing;
    expect(stored).toEqual([]);
    expect(deps.destroyWindow).not.toHaveBeenCalled();

    const again = s.handleCloseRequest();
    await vi.waitFor(() => expect(ask.state.get().open).toBe(true));
    ask.answer("quit");
    await again;
    expect(stored).toEqual(["quit"]);
    expect(deps.destroyWindow).toHaveBeenCalledTimes(1);
    detach();
  });

  it("a refused quit keeps the last window, and a quit asked meanwhile runs after it", async () => {
    const { deps, s } = services(false, false);
    let release!: () => void;
    s.addBeforeLeaveHook(() => new Promise<void>((r) => (release = r)));
    const first = s.requestQuit();
    const second = s.requestQuit();
    await s.handleCloseRequest(); // refused while an attempt runs
    release();
    await first;
    await second;
    await vi.waitFor(() => expect(s.isBusy()).toBe(true));
    release();
    await vi.waitFor(() => expect(s.isBusy()).toBe(false));
    expect(deps.quitApp).not.toHaveBeenCalled();
    expect(deps.destroyWindow).not.toHaveBeenCalled();
  });

  it("without a dialog on screen, unsaved work is never decided over the user's head", async () => {
    const dirty = createDirtyAskController();
    expect(await dirty.ask([{ id: "a", name: "a", unmaterialized: false }])).toBe("cancel");
    const detach = dirty.attachView();
    const asked = dirty.ask([{ id: "a", name: "a", unmaterialized: false }]);
    expect(await dirty.ask([])).toBe("cancel");
    detach();
    expect(await asked).toBe("cancel");
    const ask = createCloseAskController({ setPreference: () => undefined });
    await expect(ask.request(undefined)).rejects.toThrow();
  });
});
