import { describe, expect, it, vi } from "vitest";
import { openUnderWay } from "./openActivity";
import { page, world, type World } from "./testing/sessionTestWorld";

const DIR = "/home/u/notes";
const A = `${DIR}/a.md`;
const B = `${DIR}/b.md`;
const C = `${DIR}/c.md`;

function files(w: World, ...paths: string[]) {
  for (const p of paths) w.files.put(p, `text of ${p}\n`);
}

/** A main window that opened A, B and C (C active) and went away. */
async function earlierRun(w: World) {
  files(w, A, B, C);
  const first = page(w);
  await first.start();
  for (const p of [A, B, C]) expect(await first.api.openFileByPath(p)).toBe("opened");
  return first;
}

describe("the action queue", () => {
  it("of two quick switches only the later one shows; the earlier ends stale", async () => {
    const w = world();
    const first = await earlierRun(w);
    const a = first.idOf("a")!;
    const b = first.idOf("b")!;
    const [one, two] = await Promise.all([first.api.switchDocument(a), first.api.switchDocument(b)]);
    expect([one, two]).toEqual(["stale", "opened"]);
    expect(first.activeName()).toBe("b");
    expect(first.state().activeDocContent).toBe(`text of ${B}\n`);
  });

  it("a newer opening makes a running import end stale without showing it", async () => {
    const w = world();
    const first = await earlierRun(w);
    w.files.put(`${DIR}/late.md`, "late\n");
    const opening = first.api.openFileByPath(`${DIR}/late.md`);
    const switching = first.api.switchDocument(first.idOf("a")!);
    expect(await opening).toBe("stale");
    expect(await switching).toBe("opened");
    expect(first.activeName()).toBe("a");
    expect(first.tabs()).not.toContain(first.idOf("late"));
  });

  it("a failing action does not stop the ones queued after it", async () => {
    const w = world();
    const first = await earlierRun(w);
    const failing = first.api.runDocumentAction(async () => {
      throw new Error("boom");
    });
    const next = first.api.switchDocument(first.idOf("a")!);
    await expect(failing).rejects.toThrow("boom");
    expect(await next).toBe("opened");
    await first.api.waitForDocumentActions();
  });
});

describe("an open under way", () => {
  it("lasts from its request until the editor shows the document, and ends with an open that shows nothing", async () => {
    const w = world();
    files(w, A);
    const shown: Array<{ id: string; done: (ok: boolean) => void }> = [];
    const p = page(w, {
      editor: (standIn) => ({
        ...standIn,
        whenShown: (id) => new Promise<boolean>((done) => shown.push({ id, done })),
      }),
    });
    await p.start();
    shown.splice(0).forEach((s) => s.done(true));
    expect(openUnderWay()).toBe(false);
    const opening = p.api.openFileByPath(A);
    expect(openUnderWay()).toBe(true);
    expect(await opening).toBe("opened");
    // Opened, not yet shown by the editor.
    expect(openUnderWay()).toBe(true);
    expect(shown.map((s) => s.id)).toEqual([p.idOf("a")]);
    shown[0].done(false);
    await Promise.resolve();
    expect(openUnderWay()).toBe(false);
    // An open that finds nothing to show ends with it, and a stale one waits for no editor.
    expect(await p.api.openFileByPath(`${DIR}/missing.md`)).toBe("missing-location");
    expect(openUnderWay()).toBe(false);
    files(w, B);
    const [stale] = await Promise.all([p.api.openFileByPath(B), p.api.switchDocument(p.idOf("a")!)]);
    expect(stale).toBe("stale");
    // The switch that won waits for the editor like any other.
    expect(openUnderWay()).toBe(true);
    shown.splice(0).forEach((s) => s.done(true));
    await Promise.resolve();
    expect(openUnderWay()).toBe(false);
  });

  it("tells of the file it took in only after the editor has shown it", async () => {
    const w = world();
    files(w, A);
    const shown: Array<(ok: boolean) => void> = [];
    const p = page(w, {
      editor: (standIn) => ({ ...standIn, whenShown: () => new Promise<boolean>((done) => shown.push(done)) }),
    });
    await p.start();
    shown.splice(0).forEach((done) => done(true));
    const imported = () => p.messages.filter((m) => m.startsWith("success documents:imported"));
    expect(await p.api.openFileByPath(A)).toBe("opened");
    expect(imported()).toEqual([]);
    shown.splice(0).forEach((done) => done(true));
    await vi.waitFor(() => expect(imported()).toHaveLength(1));
  });
});

describe("going back to a file opened by its path", () => {
  // [a change of a.md, made at its first read (just before the text is read)
  // or while b.md is shown; the text shown on going back; reads of a.md]
  const cases: Array<[string, "at first read" | "while away" | null, string, number]> = [
    ["unchanged: its text is not read again", null, "one\n", 1],
    ["changed on disk meanwhile: read again", "while away", "two\n", 2],
    ["changed after its metadata was seen, before its first read: read again", "at first read", "two\n", 2],
  ];
  it.each(cases)("%s", async (_name, when, shown, reads) => {
    const w = world();
    w.files.put(A, "one\n");
    files(w, B);
    const p = page(w);
    await p.start();
    const read = w.files.readText.bind(w.files);
    if (when === "at first read")
      vi.spyOn(w.files, "readText").mockImplementationOnce(async (path) => {
        w.files.put(A, "two\n");
        return read(path);
      });
    expect(await p.api.openFileByPath(A)).toBe("opened");
    expect(await p.api.openFileByPath(B)).toBe("opened");
    if (when === "while away") w.files.put(A, "two\n");
    expect(await p.api.switchDocument(p.idOf("a")!)).toBe("opened");
    expect(p.state().activeDocContent).toBe(shown);
    expect(w.files.log.filter((line) => line === `readText ${A}`)).toHaveLength(reads);
  });
});

describe("changes of the session while opening", () => {
  it("a new file comes in with its entry, tab and text in one change, and no re-reading of the list renders before it", async () => {
    const w = world();
    const first = await earlierRun(w);
    w.files.put(`${DIR}/d.md`, "d\n");
    const listBefore = first.state().documents;
    const seen: Array<{ list: unknown; names: string[]; tabs: string[]; active: string | null }> = [];
    // Like the frame: changes made in one go are rendered once, in the next microtask.
    let queued = false;
    const stop = first.session.store.subscribe(() => {
      if (queued) return;
      queued = true;
      queueMicrotask(() => {
        queued = false;
        const s = first.state();
        seen.push({
          list: s.documents,
          names: s.documents.map((d) => first.store.displayName(d)),
          tabs: s.workset.slots.map((t) => t.key),
          active: s.activeDocId,
        });
      });
    });
    expect(await first.api.openFileByPath(`${DIR}/d.md`)).toBe("opened");
    const d = first.idOf("d");
    // Every state the frame renders holds the new document whole, or the list it had before.
    for (const s of seen) {
      if (s.names.includes("d")) expect([s.tabs.includes(d!), s.active]).toEqual([true, d]);
      else expect(s.list).toBe(listBefore);
    }
    expect(seen.some((s) => s.names.includes("d"))).toBe(true);
    stop();
  });
});

describe("start-up restore", () => {
  it("the window main gets its tabs back after a restart, with the active one shown", async () => {
    const w = world();
    const before = await earlierRun(w);
    await before.api.switchDocument(before.idOf("b")!);
    const after = page(w);
    await after.start();
    expect(after.tabs()).toEqual(before.tabs());
    expect(after.activeName()).toBe("b");
    expect(after.state().activeDocContent).toBe(`text of ${B}\n`);
    expect(after.state().isLoaded).toBe(true);
  });

  it("another window does not get its tabs back after a restart", async () => {
    const w = world();
    files(w, A, B);
    const other = page(w, { label: "w-3" });
    await other.start();
    await other.api.openFileByPath(A);
    await other.api.openFileByPath(B);
    const again = page(w, { label: "w-3" });
    await again.start();
    // Nothing is stored for this window: it shows only the document opened last.
    expect(again.tabs()).toEqual([again.idOf("b")]);
    expect(again.activeName()).toBe("b");
  });

  it("a tab whose file was deleted is dropped and the next one in slot order opens", async () => {
    const w = world();
    const before = await earlierRun(w);
    const [a, , c] = before.tabs();
    await before.api.switchDocument(before.idOf("b")!);
    w.files.files.delete(B);
    const after = page(w);
    await after.start();
    expect(after.tabs()).toEqual([a, c]);
    expect(after.activeName()).toBe("a");
    // The document stays in the library, marked as gone.
    expect(after.baselines.isUnreachable(before.idOf("b")!)).toBe(true);
  });

  it("tabs the user closed all stay closed and nothing opens", async () => {
    const w = world();
    const before = await earlierRun(w);
    await before.api.closeDocuments(before.tabs().map((id) => ({ id, disposition: "aside", save: false })));
    const after = page(w);
    await after.start();
    expect(after.tabs()).toEqual([]);
    expect(after.state().activeDocId).toBeNull();
    expect(await after.store.getLastOpenedId()).toBeNull();
  });

  it("two boot paths open only the last, which stays active beside the tabs put back", async () => {
    const w = world();
    const before = await earlierRun(w);
    files(w, `${DIR}/x.md`, `${DIR}/y.md`);
    const after = page(w);
    await after.start([`${DIR}/x.md`, `${DIR}/y.md`]);
    expect(after.activeName()).toBe("y");
    expect(after.tabs()).toEqual([...before.tabs(), after.idOf("y")]);
    expect(after.idOf("x")).toBeNull();
  });

  it("is loaded without waiting for a frame after the file it was handed, whose note goes once one is drawn", async () => {
    const frames: Array<() => void> = [];
    vi.stubGlobal("requestAnimationFrame", (run: () => void) => frames.push(run));
    try {
      const w = world();
      files(w, A);
      const guard = { unfinished: () => null, begin: vi.fn(), finish: vi.fn() };
      const after = page(w, { openGuard: guard });
      await after.start([A]);
      expect(after.state()).toMatchObject({ isLoaded: true, activeDocContent: `text of ${A}\n` });
      expect(guard.begin).toHaveBeenCalledWith({ path: A });
      // The note an earlier start left is cleared at once; this open's waits for the frame.
      const finishedAtStart = guard.finish.mock.calls.length;
      for (const run of frames.splice(0)) run();
      await vi.waitFor(() => expect(guard.finish).toHaveBeenCalledTimes(finishedAtStart + 1));
    } finally {
      vi.unstubAllGlobals();
    }
  });

  it("a boot path that cannot be opened falls back to the stored tabs", async () => {
    const w = world();
    const before = await earlierRun(w);
    const after = page(w);
    await after.start([`${DIR}/missing.md`]);
    expect(after.tabs()).toEqual(before.tabs());
    expect(after.activeName()).toBe("c");
    expect(after.messages).toContain("warning documents:fileNotOpenable");
  });

  it("an empty library opens nothing", async () => {
    const after = page(world());
    await after.start();
    expect(after.state()).toMatchObject({ isLoaded: true, activeDocId: null, initError: null });
  });

  it("files handed in before the list was read open afterwards, in order", async () => {
    const w = world();
    files(w, A, B);
    const p = page(w);
    const handed = p.session.openPaths([A, B]);
    await p.start();
    await handed;
    await p.api.waitForDocumentActions();
    expect(p.tabs().map((id) => p.state().documents.find((d) => d.id === id)?.filePath)).toEqual([A, B]);
    expect(p.activeName()).toBe("b");
  });

  it("brings back the window's drafts and keeps other windows' drafts in the mirror", async () => {
    const w = world();
    const before = await earlierRun(w);
    const c = before.idOf("c")!;
    before.drafts.stashDraft(c, "typed before the restart", before.baselines.getBaselineHash(c));
    expect(await before.mirror.flushMirror()).toBe(true);
    const after = page(w);
    await after.start();
    expect(after.state().activeDocId).toBe(c);
    expect(after.drafts.getDraftContent(c)).toBe("typed before the restart");
  });
});

describe("two windows", () => {
  it("opening a document another window holds leaves this window as it was and activates it there", async () => {
    const w = world();
    const main = await earlierRun(w);
    await main.api.switchDocument(main.idOf("a")!);
    const second = page(w, { label: "w-1" });
    await second.start();
    files(w, `${DIR}/own.md`);
    await second.api.openFileByPath(`${DIR}/own.md`);
    const before = { tabs: second.tabs(), active: second.state().activeDocId };

    expect(await second.api.openFileByPath(C)).toBe("held-elsewhere");
    expect({ tabs: second.tabs(), active: second.state().activeDocId }).toEqual(before);
    await main.api.waitForDocumentActions();
    expect(main.activeName()).toBe("c");
  });
});

describe("library actions", () => {
  it("importing a file already in the library opens that entry", async () => {
    const w = world();
    const p = await earlierRun(w);
    const count = p.state().documents.length;
    expect(await p.session.importFromResult({ name: "a.md", content: "ignored", nativePath: A })).toBe("opened");
    expect(p.state().documents).toHaveLength(count);
    expect(p.activeName()).toBe("a");
  });

  it("creating two documents with the same name gives N and N(1); the content becomes a draft", async () => {
    const p = page(world());
    await p.start();
    const one = await p.api.createDocument({ name: "N" });
    const two = await p.api.createDocument({ name: "N", content: "body" });
    expect([one, two].map((id) => p.store.displayName(p.state().documents.find((d) => d.id === id)!))).toEqual([
      "N",
      "N(1)",
    ]);
    expect(p.drafts.getDraftContent(two)).toBe("body");
    expect(p.state().activeDocId).toBe(two);
    expect(p.state().activeDocContent).toBe("");
  });

  it.each([
    ["a.md", `${DIR}/a.md`],
    ["a.MD", `${DIR}/a.md`],
    ["renamed", `${DIR}/renamed.md`],
    // Names no file may have change nothing.
    ["", `${DIR}/x.md`],
    ["   ", `${DIR}/x.md`],
    [".hidden", `${DIR}/x.md`],
    ["a/b", `${DIR}/x.md`],
    ["trailing.", `${DIR}/x.md`],
  ])("renaming x.md to %j leaves the file at %s", async (typed, expected) => {
    const w = world();
    w.files.put(`${DIR}/x.md`, "x\n");
    const p = page(w);
    await p.start();
    await p.api.openFileByPath(`${DIR}/x.md`);
    await p.api.renameDocument(p.state().activeDocId!, typed);
    expect(p.state().documents[0]!.filePath).toBe(expected);
    expect(w.files.text(expected)).toBe("x\n");
  });

  it("removing the active document from the library opens the next tab's document and keeps the file", async () => {
    const w = world();
    const p = await earlierRun(w);
    const [a, b, c] = p.tabs();
    await p.api.switchDocument(b!);
    p.drafts.stashDraft(b!, "unsaved");
    expect(await p.api.removeDocumentsFromList([b!])).toEqual({ ok: [b], failed: [] });
    expect(p.tabs()).toEqual([a, c]);
    expect(p.state().activeDocId).toBe(c);
    expect(p.drafts.getDraft(b!)).toBeUndefined();
    expect(w.files.text(B)).toBe(`text of ${B}\n`);
  });
});

describe("closing", () => {
  it("discarding a document without a file takes it out of the library", async () => {
    const p = page(world());
    await p.start();
    const id = await p.api.createDocument({ content: "scratch" });
    await p.api.closeDocument(id, "discard");
    expect(p.state().documents).toEqual([]);
    expect(p.drafts.getDraft(id)).toBeUndefined();
    expect(p.editor.calls).toContain("leave discard");
  });

  it("a document that could not be saved keeps its tab and is reported", async () => {
    const w = world();
    const p = await earlierRun(w);
    const [a, b, c] = p.tabs();
    p.editor.link.saves = false;
    const result = await p.api.closeDocuments([
      { id: a!, disposition: "aside", save: true },
      { id: b!, disposition: "aside", save: false },
    ]);
    expect(result).toEqual({ failed: [a] });
    expect(p.tabs()).toEqual([a, c]);
  });

  it("reopening closed tabs skips one whose file is gone and brings back the next in its place", async () => {
    const w = world();
    const p = await earlierRun(w);
    const [a, b, c] = p.tabs();
    await p.api.closeDocument(a!);
    await p.api.closeDocument(b!);
    w.files.files.delete(B);
    await p.api.reopenClosedTab();
    expect(p.tabs()).toEqual([a, c]);
    expect(p.state().activeDocId).toBe(a);
    expect(p.state().workset.recentClosed).toEqual([]);
  });
});

describe("files that cannot be shown", () => {
  it("a file that is not UTF-8 says so in its own words, is never written, and does not stop the start", async () => {
    const w = world();
    const before = await earlierRun(w);
    const c = before.idOf("c")!;
    w.files.failOn("readText", C, new Error(`file is not valid UTF-8: ${C}`), 10);
    const writes = () => w.files.log.filter((l) => l.startsWith("writeText") || l.startsWith("rename")).length;
    const written = writes();
    const after = page(w);
    await after.start();
    expect(after.state().initError).toBeNull();
    expect(after.messages).toContain(`warning documents:fileNotUtf8 {"name":"c"}`);
    expect(after.messages.join("\n")).not.toContain("fileNotOpenable");
    // The tab stays; another one is shown instead.
    expect(after.tabs()).toContain(c);
    expect(after.state().activeDocId).not.toBe(c);
    expect(after.baselines.isUnreachable(c)).toBe(false);
    expect(await after.api.switchDocument(c)).toBe("unreadable");
    expect(writes()).toBe(written);
  });

  it("opening a path that is not UTF-8 takes nothing into the library", async () => {
    const w = world();
    w.files.put(`${DIR}/gbk.md`, "?");
    w.files.failOn("readText", `${DIR}/gbk.md`, new Error("file is not valid UTF-8: gbk.md"));
    const p = page(w);
    await p.start();
    expect(await p.api.openFileByPath(`${DIR}/gbk.md`)).toBe("unreadable");
    expect(p.state().documents).toEqual([]);
    expect(p.messages).toEqual([`warning documents:fileNotUtf8 {"name":"gbk.md"}`]);
  });

  it("a document whose file vanished while shown keeps its text as a draft, through closing and reopening", async () => {
    const w = world();
    const p = await earlierRun(w);
    const c = p.idOf("c")!;
    w.files.files.delete(C);
    p.baselines.markUnreachable(c);
    await vi.waitFor(() => expect(p.drafts.getDraftContent(c)).toBe(`text of ${C}\n`));
    await p.api.closeDocument(c);
    expect(p.drafts.getDraftContent(c)).toBe(`text of ${C}\n`);
    expect(await p.mirror.flushMirror()).toBe(true);

    const after = page(w);
    await after.start();
    expect(await after.api.switchDocument(c)).toBe("opened");
    expect(after.drafts.getDraftContent(c)).toBe(`text of ${C}\n`);
    expect(after.unreachable).toEqual([c]);
    // Save-as still reaches the text.
    expect(await after.api.getContentSnapshot(c)).toBe(`text of ${C}\n`);
  });

  it("a vanished file without unsaved text does not open", async () => {
    const w = world();
    const p = await earlierRun(w);
    const a = p.idOf("a")!;
    w.files.files.delete(A);
    expect(await p.api.switchDocument(a)).toBe("missing-location");
    expect(p.activeName()).toBe("c");
  });
});

describe("reload and previous versions", () => {
  it("reload takes the file's text, drops the draft and rebuilds the editor; an unreadable file keeps both", async () => {
    const w = world();
    const p = await earlierRun(w);
    const c = p.idOf("c")!;
    p.drafts.stashDraft(c, "mine");
    w.files.put(C, "theirs\n");
    const token = p.state().editorRebuildToken;
    await p.api.reloadDocument(c);
    expect(p.state()).toMatchObject({ activeDocContent: "theirs\n", editorRebuildToken: token + 1 });
    expect(p.state().contentRevisions[c]).toBe(1);
    expect(p.drafts.getDraft(c)).toBeUndefined();

    p.drafts.stashDraft(c, "mine again");
    w.files.files.delete(C);
    await p.api.reloadDocument(c);
    expect(p.messages).toContain("warning documents:reloadFailedKeepContent");
    expect(p.drafts.getDraftContent(c)).toBe("mine again");
  });

  it("restoring the previous version writes it back and clears the suspect mark when it reads back", async () => {
    const w = world();
    const p = await earlierRun(w);
    const c = p.idOf("c")!;
    await p.store.setDocumentContent(c, "second\n");
    p.marks.suspects.set(c, "fenced-blocks-lost-in-round-trip");
    expect(await p.api.hasPreviousVersion(c)).toBe(true);
    await p.api.restorePreviousVersion(c);
    expect(w.files.text(C)).toBe(`text of ${C}\n`);
    expect(p.marks.suspects.get(c)).toBeNull();
    expect(p.messages).toContain("success documents:restorePreviousVersionDone");
  });
});

describe("export as Markdown", () => {
  it("writes the active document's current text to the picked file and names it in the notice", async () => {
    const w = world();
    const p = page(w, { savePath: "/home/u/out/c copy.md" });
    files(w, C);
    await p.start([C]);
    p.editor.link.text = "as shown in the editor\n";
    expect(await p.api.exportMarkdownById(p.state().activeDocId!)).toBe(true);
    expect(w.files.text("/home/u/out/c copy.md")).toBe("as shown in the editor\n");
    expect(p.notices).toEqual([expect.objectContaining({ level: "success", description: "/home/u/out/c copy.md" })]);
  });

  it("a cancelled dialog ends quietly; a document gone from the list says so", async () => {
    const w = world();
    files(w, C);
    const p = page(w, { savePath: null });
    await p.start([C]);
    expect(await p.api.exportMarkdownById(p.state().activeDocId!)).toBe(false);
    expect(await p.api.exportMarkdownById("nope")).toBe(false);
    expect(p.notices).toEqual([]);
    expect(p.messages).toEqual(["info documents:exportGoneFromList"]);
  });
});

describe("a document without a file", () => {
  it("gets its location when the editor asks for one on save; a cancelled choice keeps it unsaved", async () => {
    const w = world();
    const cancelled = page(w, { savePath: null });
    await cancelled.start();
    const id = await cancelled.api.createDocument({ content: "text" });
    expect(await cancelled.editor.link.requestSave(id)).toBe(false);
    expect(cancelled.state().documents[0]!.filePath).toBeUndefined();

    const chosen = page(w, { savePath: "/home/u/new.md" });
    await chosen.start();
    expect(await chosen.editor.link.requestSave(chosen.state().activeDocId!)).toBe(true);
    expect(chosen.state().documents[0]).toMatchObject({ filePath: "/home/u/new.md", firstWritePending: true });
  });
});
