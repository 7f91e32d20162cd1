// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from "vitest";
import { documentMarks } from "../documents/documentMarks";
import { createDraftMap } from "../documents/draftMap";
import { editorLinkFrom } from "../documents/editorLink";
import { createSessionRegistry } from "../documents/sessionRegistry";
import { createEditorController, type ControllerDeps, type NoticeKind, type SaveMode } from "./editorController";
import { createEditorManager } from "./editorManager";
import type { EditorSession, EditorSessionOptions } from "./editorSession";
import { sessionWith, toEndOfFirstBlock, type } from "./testing/testSession";

interface Page {
  files: Map<string, string>;
  previous: Map<string, string>;
  writes: Array<[string, string]>;
  notices: NoticeKind[];
  drafts: ReturnType<typeof createDraftMap>;
  manager: ReturnType<typeof createEditorManager>;
  controller: ReturnType<typeof createEditorController>;
  session: EditorSession;
  mode: { value: SaveMode };
}

let page: Page | null = null;
afterEach(() => {
  page?.session.destroy();
  page = null;
  vi.useRealTimers();
});

/** A controller over in-memory files (path = id), attached to a real session. */
async function editorOver(
  files: Record<string, string>,
  mode: SaveMode = "auto",
  overrides: Partial<ControllerDeps> = {},
  sessionOptions: Partial<EditorSessionOptions> = {},
): Promise<Page> {
  const store = new Map(Object.entries(files));
  const previous = new Map<string, string>();
  const writes: Array<[string, string]> = [];
  const notices: NoticeKind[] = [];
  const drafts = createDraftMap();
  const manager = createEditorManager(1000);
  const modeRef = { value: mode };
  const controller = createEditorController({
    manager,
    store: {
      getDocPath: async (id) => (store.has(id) ? id : null),
      setDocumentContent: async (id, text) => {
        previous.set(id, store.get(id) ?? "");
        store.set(id, text);
        writes.push([id, text]);
        return { updatedAt: 1 };
      },
      getPreviousContent: async (id) => previous.get(id) ?? null,
      restorePreviousContent: async (id) => {
        if (!previous.has(id)) return false;
        store.set(id, previous.get(id)!);
        return true;
      },
    },
    drafts,
    baselines: { getBaselineHash: () => null, recordBaselineHash: () => undefined },
    registry: createSessionRegistry(),
    diskGate: async () => ({ state: "clean", seen: null }),
    saveMode: () => modeRef.value,
    setSaveStatus: () => undefined,
    notify: (kind) => notices.push(kind),
    emit: () => undefined,
    onContentChange: () => undefined,
    timeStage: (_name, body) => body(),
    now: () => 0,
    ...overrides,
  });
  const session = await sessionWith("", {
    ...sessionOptions,
    onChange: (md, info) => controller.onSessionChange(md, info),
    onParseFallback: (text) => controller.onParseFallback(text),
  });
  controller.attach(session);
  page = { files: store, previous, writes, notices, drafts, manager, controller, session, mode: modeRef };
  return page;
}

async function show(p: Page, id: string) {
  await p.controller.show(id, p.files.get(id) ?? "", 0);
}

function typeAtEnd(p: Page, text: string) {
  toEndOfFirstBlock(p.session.view);
  type(p.session.view, text);
}

describe("saving", () => {
  it("autosave writes 150 ms after the last emitted change, only the edited block changing", async () => {
    const p = await editorOver({ a: "# Title\n\nbody\n" });
    await show(p, "a");
    vi.useFakeTimers();
    typeAtEnd(p, " more");
    await vi.advanceTimersByTimeAsync(100 + 140);
    expect(p.writes).toEqual([]);
    await vi.advanceTimersByTimeAsync(20);
    await p.manager.waitForPersistence("a");
    expect(p.writes).toEqual([["a", "# Title more\n\nbody\n"]]);
    expect(p.drafts.getDraft("a")).toBeUndefined();
  });

  it("in manual mode typing never writes: the text becomes a draft, and an explicit save writes it", async () => {
    const p = await editorOver({ a: "note\n" }, "manual");
    await show(p, "a");
    vi.useFakeTimers();
    typeAtEnd(p, "s");
    await vi.advanceTimersByTimeAsync(1000);
    await p.manager.waitForPersistence("a");
    expect(p.writes).toEqual([]);
    expect(p.drafts.getDraft("a")?.content).toBe("notes\n");
    vi.useRealTimers();
    expect(await p.manager.requestSave("a")).toBe(true);
    expect(p.writes).toEqual([["a", "notes\n"]]);
    expect(p.drafts.getDraft("a")).toBeUndefined();
  });

  it("an explicit save of a document that is not shown answers false", async () => {
    const p = await editorOver({ a: "a\n", b: "b\n" }, "manual");
    await show(p, "a");
    expect(await p.manager.requestSave("b")).toBe(false);
  });

  it("a file that changed outside holds the write and keeps the text as a draft", async () => {
    const emitted: string[] = [];
    const p = await editorOver({ a: "x\n" }, "auto", {
      diskGate: async () => ({ state: "diverged", seen: null }),
      emit: (name) => emitted.push(name),
    });
    await show(p, "a");
    typeAtEnd(p, "y");
    expect(await p.manager.requestSave("a")).toBe(false);
    expect(p.writes).toEqual([]);
    expect(p.drafts.getDraft("a")?.content).toBe("xy\n");
    expect(emitted).toContain("rvmd-doc-save-conflict");
  });
});

describe("the persistence gate", () => {
  it("a saved text that does not read back is rolled back and writing stops", async () => {
    const p = await editorOver({ a: "first\n" });
    await show(p, "a");
    typeAtEnd(p, " edit");
    const check = vi
      .spyOn(p.session, "verifyPersistable")
      .mockResolvedValue({ corrupt: true, detail: "fenced-blocks-lost-in-round-trip" });
    vi.useFakeTimers();
    expect(await p.manager.requestSave("a")).toBe(true);
    await vi.advanceTimersByTimeAsync(1300);
    await p.manager.waitForPersistence("a");
    expect(check).toHaveBeenCalledWith("first edit\n", expect.anything());
    expect(p.files.get("a")).toBe("first\n");
    expect(p.controller.blockedState()).toEqual({ original: "first\n", kind: "gate" });
    expect(p.notices).toEqual(["gate-rolled-back"]);
    typeAtEnd(p, " more");
    await vi.advanceTimersByTimeAsync(1000);
    await p.manager.waitForPersistence("a");
    expect(p.writes.length).toBe(1);
  });

  it("a save does not wait for the check after the previous save", async () => {
    const p = await editorOver({ a: "first\n" });
    await show(p, "a");
    typeAtEnd(p, " one");
    let answer: (v: { corrupt: boolean; detail: string }) => void = () => undefined;
    const check = vi
      .spyOn(p.session, "verifyPersistable")
      .mockImplementation(() => new Promise((resolve) => (answer = resolve)));
    vi.useFakeTimers();
    expect(await p.manager.requestSave("a")).toBe(true);
    await vi.advanceTimersByTimeAsync(1300);
    expect(check).toHaveBeenCalledTimes(1);
    typeAtEnd(p, " two");
    expect(await p.manager.requestSave("a")).toBe(true);
    expect(p.files.get("a")).toBe("first one two\n");
    answer({ corrupt: false, detail: "ok" });
    await vi.advanceTimersByTimeAsync(1300);
    await p.manager.waitForPersistence("a");
    expect(p.controller.blockedState()).toBeNull();
  });

  it("a damaged text found after a later save replaced it: the stored text is judged, and is never rolled back onto the damaged one", async () => {
    for (const laterCorrupt of [false, true]) {
      const p = await editorOver({ a: "first\n" });
      await show(p, "a");
      typeAtEnd(p, " one");
      const answers: Array<() => void> = [];
      vi.spyOn(p.session, "verifyPersistable").mockImplementation(
        (text) =>
          new Promise((resolve) => {
            const corrupt = text.includes("two") ? laterCorrupt : true;
            answers.push(() => resolve({ corrupt, detail: corrupt ? "content-lost-in-round-trip" : "ok" }));
          }),
      );
      vi.useFakeTimers();
      await p.manager.requestSave("a");
      await vi.advanceTimersByTimeAsync(1300);
      typeAtEnd(p, " two");
      await p.manager.requestSave("a");
      answers[0]();
      await vi.advanceTimersByTimeAsync(0);
      answers[1]?.();
      await p.manager.waitForPersistence("a");
      expect(p.files.get("a")).toBe("first one two\n");
      expect(p.controller.blockedState()).toEqual(laterCorrupt ? { original: "first one two\n", kind: "gate" } : null);
      expect(p.notices).toEqual(laterCorrupt ? ["gate-no-rollback"] : []);
      vi.useRealTimers();
      // The last page is destroyed after the test.
      if (!laterCorrupt) p.session.destroy();
    }
  });

  it("an unverifiable check passes with one warning", async () => {
    const p = await editorOver({ a: "first\n" });
    await show(p, "a");
    typeAtEnd(p, "!");
    vi.spyOn(p.session, "verifyPersistable").mockRejectedValue(new Error("no worker"));
    vi.useFakeTimers();
    await p.manager.requestSave("a");
    await vi.advanceTimersByTimeAsync(1300);
    await p.manager.waitForPersistence("a");
    expect(p.controller.blockedState()).toBeNull();
    expect(p.notices).toEqual(["gate-unverifiable"]);
  });

  it("leaving a document writes only content that passes the gate", async () => {
    const p = await editorOver({ a: "first\n" }, "auto");
    await show(p, "a");
    typeAtEnd(p, "!");
    vi.spyOn(p.session, "verifyPersistable").mockResolvedValue({
      corrupt: true,
      detail: "read-back-differs-from-written",
    });
    expect(await p.manager.flushBeforeLeave("aside")).toBe(false);
    expect(p.writes).toEqual([]);
  });

  it("a document whose parse degrades opens blocked and is never written", async () => {
    const p = await editorOver({ a: "text\n" });
    // The parse of this document reports a degraded result.
    p.controller.onParseFallback("text\n");
    await show(p, "a");
    p.controller.onParseFallback("text\n");
    typeAtEnd(p, " typed");
    expect(await p.manager.requestSave("a")).toBe(false);
    expect(await p.manager.flushBeforeLeave("aside")).toBe(false);
    expect(p.writes).toEqual([]);
    expect(p.controller.blockedState()?.kind).toBe("parse");
  });
});

describe("switching documents", () => {
  it("a text prepared ahead is shown from its parse; a prepared text the switch does not show is passed over", async () => {
    const p = await editorOver({ a: "alpha\n", b: "beta\n" }, "manual");
    const link = editorLinkFrom(() => p.manager);
    const parse = vi.spyOn(p.session, "parseDetached");
    const load = vi.spyOn(p.session, "loadMarkdown");
    link.prepare?.("alpha\n");
    await show(p, "a");
    expect(parse).toHaveBeenCalledTimes(1);
    expect(load.mock.calls[0]![2]).toBe(parse.mock.results[0]!.value);
    expect(p.session.getMarkdown()).toBe("alpha\n");
    // b holds a draft: the prepared file text is not what it shows.
    p.drafts.stashDraft("b", "beta draft\n", null);
    link.prepare?.("beta\n");
    await show(p, "b");
    expect(load.mock.calls[1]![2]).toBeUndefined();
    expect(p.session.getMarkdown()).toBe("beta draft\n");
  });

  it("unsaved changes of the document being left never count for the one coming in", async () => {
    const p = await editorOver({ a: "alpha\n", b: "beta\n" }, "manual");
    const link = editorLinkFrom(() => p.manager);
    await show(p, "a");
    typeAtEnd(p, "X");
    p.session.getMarkdown();
    expect([link.isEditorDirty("a"), link.isEditorDirty("b")]).toEqual([true, false]);
    const entering = show(p, "b");
    // The switch has begun: the editor holds b's id, not yet its text.
    await vi.waitFor(() => expect(p.manager.getRenderedDocId()).toBe("b"));
    expect(link.isEditorDirty("b")).toBe(false);
    await entering;
    expect(link.isEditorDirty("b")).toBe(false);
    expect(p.drafts.getDraft("a")?.content).toBe("alphaX\n");
  });

  it("switching away and back restores the cursor and the undo history without reparsing", async () => {
    const p = await editorOver({ a: "alpha\n", b: "beta\n" }, "manual");
    await show(p, "a");
    typeAtEnd(p, "X");
    const cursor = p.session.view.state.selection.from;
    await show(p, "b");
    expect(p.session.getMarkdown()).toBe("beta\n");
    await p.controller.show("a", p.files.get("a")!, 0);
    expect(p.session.getMarkdown()).toBe("alphaX\n");
    expect(p.session.view.state.selection.from).toBe(cursor);
    expect(p.session.protocols.commands.execute("toggleBold")).toBe(true);
    expect(p.manager.getState().view).toBe(p.session.view);
  });

  it("a new revision of the shown document reloads it and drops what it showed", async () => {
    const p = await editorOver({ a: "old\n" }, "manual");
    await show(p, "a");
    typeAtEnd(p, " typed");
    p.files.set("a", "from disk\n");
    p.drafts.dropDraft("a");
    await p.controller.show("a", "from disk\n", 1);
    expect(p.session.getMarkdown()).toBe("from disk\n");
    expect(p.drafts.getDraft("a")).toBeUndefined();
  });

  it("a document on its way into the editor has no text to report, never the one shown before", async () => {
    const seen: Array<[string | null, string | null]> = [];
    const p = await editorOver({ a: "alpha\n", b: "beta\n" }, "auto", {
      // Told while the document is on its way in, before its text is loaded.
      documentFolder: () =>
        void seen.push([page!.manager.getCurrentMarkdown("a"), page!.manager.getCurrentMarkdown("b")]),
    });
    await show(p, "a");
    await show(p, "b");
    expect(seen).toEqual([
      [null, null],
      [null, null],
    ]);
    expect(p.manager.getCurrentMarkdown("b")).toBe("beta\n");
  });

  it("a document handed over starts its switch in the same task, and the frame's show of it after does not switch again", async () => {
    let handOver: ((id: string, persisted: string, rev: number) => void) | null = null;
    const p = await editorOver({ a: "alpha\n", b: "beta\n" }, "auto", {
      followHandOvers: (show) => ((handOver = show), () => undefined),
    });
    await show(p, "a");
    const load = vi.spyOn(p.session, "loadMarkdown");
    handOver!("b", "beta\n", 0);
    expect(p.manager.getRenderedDocId()).toBe("b");
    await show(p, "b");
    expect(p.session.getMarkdown()).toBe("beta\n");
    expect(load).toHaveBeenCalledTimes(1);
  });

  it("a kept document handed over is back at its place in the task it was handed in, and the frame renders it after its paint", async () => {
    let handOver: ((id: string, persisted: string, rev: number) => Promise<void> | null) | null = null;
    const p = await editorOver({ a: "alpha\n", b: "beta\n" }, "auto", {
      followHandOvers: (show) => ((handOver = show), () => undefined),
    });
    await show(p, "a");
    // Loaded anew with no first part shown ahead: the frame renders it without waiting.
    expect(handOver!("b", "beta\n", 0)).toBeNull();
    await show(p, "b");
    documentMarks.rememberScroll("a", { pos: 0, offset: 0 });
    const painted = handOver!("a", "alpha\n", 0);
    // The remembered place was taken (and gone back to) before the frame's render.
    expect([p.controller.view.get().ready, p.session.getMarkdown(), documentMarks.takeScroll("a")]).toEqual([
      true,
      "alpha\n",
      null,
    ]);
    expect(painted).toBeInstanceOf(Promise);
    await painted;
  });

  it("a kept document long enough to load in runs is rendered by the frame in the task it is handed in, at its place", async () => {
    let handOver: ((id: string, persisted: string, rev: number) => Promise<void> | null) | null = null;
    const long = Array.from({ length: 2000 }, (_, i) => `Paragraph ${i}.`).join("\n\n") + "\n";
    const p = await editorOver(
      { a: long, b: "beta\n" },
      "auto",
      { followHandOvers: (show) => ((handOver = show), () => undefined) },
      { windowed: true },
    );
    await show(p, "a");
    await show(p, "b");
    documentMarks.rememberScroll("a", { pos: 0, offset: 0 });
    expect(handOver!("a", long, 0)).toBeNull();
    expect([p.controller.view.get().ready, p.session.getMarkdown() === long, documentMarks.takeScroll("a")]).toEqual([
      true,
      true,
      null,
    ]);
  });

  it("a kept document comes back at once in its old folder, then in the one its file moved to meanwhile", async () => {
    const paths = new Map([
      ["a", "/one/a.md"],
      ["b", "/two/b.md"],
    ]);
    const folders: Array<string | null> = [];
    const p = await editorOver({ a: "alpha\n", b: "beta\n" }, "manual", {
      store: {
        getDocPath: async (id) => paths.get(id) ?? null,
        setDocumentContent: async () => ({ updatedAt: 1 }),
        getPreviousContent: async () => null,
        restorePreviousContent: async () => false,
      },
      documentFolder: (folder) => void folders.push(folder),
    });
    await show(p, "a");
    await show(p, "b");
    paths.set("a", "/three/a.md");
    const back = show(p, "a");
    // Back and ready in the task that asked for it.
    expect([folders.at(-1), p.controller.view.get().ready]).toEqual(["/one", true]);
    await back;
    await vi.waitFor(() => expect(folders).toEqual(["/one", "/two", "/one", "/three"]));
    expect(p.controller.persistState().filePath).toBe("/three/a.md");
  });

  it("a document the window's list holds starts loading at once from its listed path, then takes the path its file moved to", async () => {
    const reads: string[] = [];
    const folders: Array<string | null> = [];
    const p = await editorOver({ a: "alpha\n" }, "manual", {
      store: {
        getDocPath: async (id) => (reads.push(id), "/moved/a.md"),
        setDocumentContent: async () => ({ updatedAt: 1 }),
        getPreviousContent: async () => null,
        restorePreviousContent: async () => false,
      },
      documentFolder: (folder) => void folders.push(folder),
      listedPath: (id) => (id === "a" ? "/listed/a.md" : undefined),
    });
    const load = vi.spyOn(p.session, "loadMarkdown");
    const shown = show(p, "a");
    // In the task that asked for it, before any read of the path.
    expect([load.mock.calls.length, reads, folders]).toEqual([1, [], ["/listed"]]);
    await shown;
    expect(p.session.getMarkdown()).toBe("alpha\n");
    await vi.waitFor(() => expect(p.controller.persistState().filePath).toBe("/moved/a.md"));
    expect(folders).toEqual(["/listed", "/moved"]);
    expect(reads).toEqual(["a"]);
  });

  it("waiting for a document that is not shown answers false once another is shown", async () => {
    const p = await editorOver({ a: "a\n", b: "b\n" });
    const waiting = p.manager.waitForDocumentReady("b");
    await show(p, "a");
    expect(await waiting).toBe(false);
    expect(await p.manager.waitForDocumentReady("a")).toBe(true);
  });
});
