import { describe, expect, it } from "vitest";
import { MemoryStorage } from "../../preferences/memoryStorage";
import { createPageStorage } from "../../preferences/pageStorage";
import { DiskBaselines } from "../../documents/diskState";
import { createDocumentIndex, type IndexLocks } from "../../documents/documentIndex";
import { createDocumentStore } from "../../documents/documentStore";
import { createDraftMap } from "../../documents/draftMap";
import { createDraftMirror, type MirrorEntry } from "../../documents/draftMirror";
import { createFileRepository } from "../../documents/fileRepository";
import { MemoryFiles } from "../../documents/memoryFiles";
import type { LeaseClaim } from "../../leases";
import { createPlainSession } from "./plainSession";

// What outlives a page: local storage, the files and the native mirror file.
function world() {
  const tails = new Map<string, Promise<unknown>>();
  const locks: IndexLocks = {
    request(name, fn) {
      const run = (tails.get(name) ?? Promise.resolve()).then(fn);
      tails.set(
        name,
        run.catch(() => undefined),
      );
      return run;
    },
  };
  let mirrorFile: MirrorEntry[] | null = null;
  const mirrorInvoke = async (cmd: string, args?: Record<string, unknown>) => {
    if (cmd === "read_draft_mirror") return mirrorFile === null ? null : structuredClone(mirrorFile);
    if (cmd === "merge_draft_mirror") {
      const { upserts, deletes } = args as { upserts: MirrorEntry[]; deletes: string[] };
      const byId = new Map((mirrorFile ?? []).map((e) => [e.id, e]));
      for (const id of deletes) byId.delete(id);
      for (const u of upserts) byId.set(u.id, u);
      mirrorFile = [...byId.values()];
      return null;
    }
    throw new Error(`unexpected ${cmd}`);
  };
  return { backing: new MemoryStorage(), files: new MemoryFiles(), locks, mirrorInvoke, mirror: () => mirrorFile };
}

type World = ReturnType<typeof world>;

// One page of one window over the world: its own library objects and session.
function page(w: World, opts: { label?: string; held?: string[]; savePath?: string | null } = {}) {
  let n = 0;
  const baselines = new DiskBaselines();
  const drafts = createDraftMap();
  const index = createDocumentIndex({ storage: createPageStorage(() => w.backing), locks: w.locks, now: () => 1000 });
  const repository = createFileRepository({ files: w.files, baselines, keepBackups: () => false });
  const prefix = Math.random().toString(36).slice(2, 6);
  const store = createDocumentStore({
    index,
    repository,
    baselines,
    dropDraft: drafts.dropDraft,
    newId: () => `${prefix}-${++n}`,
    now: () => 1000,
    emit: () => undefined,
    untitledName: () => "未命名文档",
  });
  const mirror = createDraftMirror({
    drafts,
    baselines,
    invoke: w.mirrorInvoke,
    windowLabel: () => opts.label ?? "main",
    indexWasRebuilt: () => false,
  });
  const leaseCalls: string[] = [];
  const claim = async (id: string): Promise<LeaseClaim> => {
    leaseCalls.push(`claim ${id}`);
    return opts.held?.includes(id) ? "held-elsewhere" : "acquired";
  };
  const release = async (id: string) => {
    leaseCalls.push(`release ${id}`);
  };
  const conflicts: Array<[string, string]> = [];
  const notices: string[] = [];
  const retries: Array<() => Promise<boolean>> = [];
  const session = createPlainSession({
    store,
    repository,
    baselines,
    drafts,
    mirror,
    leases: { claim, release },
    listenActivateRequests: () => () => undefined,
    windowLabel: () => opts.label ?? "main",
    pickSavePath: async () => opts.savePath ?? null,
    reportConflict: (id, reason) => conflicts.push([id, reason]),
    notices: {
      loading: () => () => undefined,
      success: (t) => notices.push(`success ${t}`),
      warning: (t) => notices.push(`warning ${t}`),
      mirrorFailed: (retry) => {
        notices.push("mirror failed");
        retries.push(retry);
      },
      mirrorRecovered: () => notices.push("mirror recovered"),
    },
    text: (key, vars) => (vars ? `${key} ${JSON.stringify(vars)}` : key),
  });
  const active = () => session.state.get().activeDocId;
  return { session, store, drafts, mirror, baselines, leaseCalls, conflicts, notices, retries, active };
}

const NOTE = "/home/u/notes/note.md";
const OTHER = "/home/u/notes/other.md";

describe("opening files", () => {
  it("imports a file once; opening its path again switches to the same entry", async () => {
    const w = world();
    w.files.put(NOTE, "# Note\n");
    w.files.put(OTHER, "other\n");
    const p = page(w);
    await p.session.start([]);
    expect(await p.session.openFileByPath(NOTE)).toBe("opened");
    const first = p.active();
    expect(await p.session.openFileByPath(OTHER)).toBe("opened");
    expect(await p.session.openFileByPath(NOTE)).toBe("opened");
    expect(p.active()).toBe(first);
    expect((await p.store.listDocuments()).map((d) => d.filePath).sort()).toEqual([OTHER, NOTE].sort());
    expect(p.session.state.get().tabs.map((t) => t.filePath)).toEqual([NOTE, OTHER]);
    expect(p.session.currentText(first!)).toBe("# Note\n");
    expect(p.notices).toEqual([
      `success documents:imported {"title":"note"}`,
      `success documents:imported {"title":"other"}`,
    ]);
  });

  it("a file that cannot be read warns and opens nothing", async () => {
    const p = page(world());
    await p.session.start([]);
    expect(await p.session.openFileByPath("/nowhere/gone.md")).toBe("missing-location");
    expect(p.notices).toEqual(["warning documents:fileNotOpenable"]);
    expect(p.session.state.get().tabs).toEqual([]);
    expect(await p.store.listDocuments()).toEqual([]);
  });

  it("a document another window holds is left to that window", async () => {
    const w = world();
    w.files.put(NOTE, "x");
    const first = page(w);
    await first.session.start([]);
    await first.session.openFileByPath(NOTE);
    const id = first.active()!;
    const second = page(w, { label: "w-1", held: [id] });
    await second.session.start([]);
    expect(await second.session.openFileByPath(NOTE)).toBe("held-elsewhere");
    expect(second.session.state.get()).toMatchObject({ tabs: [], activeDocId: null });
    expect(second.leaseCalls).toEqual([`claim ${id}`]);
  });

  it("of two quick openings only the later one shows", async () => {
    const w = world();
    w.files.put(NOTE, "a");
    w.files.put(OTHER, "b");
    const p = page(w);
    await p.session.start([]);
    const [a, b] = await Promise.all([p.session.openFileByPath(NOTE), p.session.openFileByPath(OTHER)]);
    expect([a, b]).toEqual(["stale", "opened"]);
    expect(p.session.state.get().tabs.map((t) => t.filePath)).toEqual([OTHER]);
  });

  it("opens only the last boot path, and paths handed in before loading afterwards in order", async () => {
    const w = world();
    for (const f of ["/d/1.md", "/d/2.md", "/d/3.md", "/d/4.md"]) w.files.put(f, f);
    const p = page(w);
    const starting = p.session.start(["/d/1.md", "/d/2.md"]);
    await p.session.openPaths(["/d/3.md", "/d/4.md"]);
    await starting;
    expect(p.session.state.get().tabs.map((t) => t.filePath)).toEqual(["/d/2.md", "/d/3.md", "/d/4.md"]);
    expect(p.session.state.get().tabs.find((t) => t.id === p.active())?.filePath).toBe("/d/4.md");
    // Boot paths open without the success message.
    expect(p.notices.filter((n) => n.includes("/d/2"))).toEqual([]);
  });

  it("keeps the window's leases equal to its tabs", async () => {
    const w = world();
    w.files.put(NOTE, "x");
    const p = page(w);
    const detach = p.session.attach();
    await p.session.start([NOTE]);
    await Promise.resolve();
    const id = p.active()!;
    // Once while opening, once by the tab follower (the holder's own claim succeeds).
    expect(p.leaseCalls).toEqual([`claim ${id}`, `claim ${id}`]);
    detach();
  });
});

describe("editing and saving", () => {
  async function opened(text = "on disk\n", opts: Parameters<typeof page>[1] = {}) {
    const w = world();
    w.files.put(NOTE, text);
    const p = page(w, opts);
    await p.session.start([NOTE]);
    return { w, p, id: p.active()! };
  }

  it("typing makes a draft against the disk baseline; typing the file's text back drops it", async () => {
    const { p, id } = await opened();
    p.session.editText(id, "typed");
    expect(p.drafts.getDraft(id)).toEqual({ content: "typed", baselineHash: p.baselines.getBaselineHash(id) });
    expect(p.drafts.getDraft(id)?.baselineHash).not.toBeNull();
    p.session.editText(id, "on disk\n");
    expect(p.drafts.getDraft(id)).toBeUndefined();
  });

  it("a save writes the typed text and settles the draft; text typed meanwhile stays a draft", async () => {
    const { w, p, id } = await opened();
    p.session.editText(id, "first");
    expect(await p.session.save(id)).toBe(true);
    expect(w.files.text(NOTE)).toBe("first");
    expect(p.drafts.getDraft(id)).toBeUndefined();
    expect(w.files.paths()).toEqual([NOTE]);

    p.session.editText(id, "second");
    const saving = p.session.save(id);
    p.session.editText(id, "second and more");
    expect(await saving).toBe(true);
    expect(w.files.text(NOTE)).toBe("second");
    expect(p.drafts.getDraftContent(id)).toBe("second and more");
  });

  it.each([
    ["changed outside", (w: World) => w.files.put(NOTE, "someone else"), "diverged", "someone else"],
    ["gone", (w: World) => void w.files.files.delete(NOTE), "unreachable", undefined],
  ])("a save over a file %s asks instead of writing", async (_name, change, reason, left) => {
    const { w, p, id } = await opened();
    p.session.editText(id, "mine");
    change(w);
    expect(await p.session.save(id)).toBe(false);
    expect(p.conflicts).toEqual([[id, reason]]);
    expect(w.files.text(NOTE)).toBe(left);
    expect(p.drafts.getDraftContent(id)).toBe("mine");
  });

  it("a failed write warns and keeps the draft", async () => {
    const { w, p, id } = await opened();
    p.session.editText(id, "mine");
    w.files.failOn("rename", /\.tmp$/);
    expect(await p.session.save(id)).toBe(false);
    expect(p.notices).toContain("warning editor:core.saveFailedShort");
    expect(w.files.text(NOTE)).toBe("on disk\n");
    expect(p.drafts.getDraftContent(id)).toBe("mine");
  });

  it("reload takes the file's text and drops the draft; an unreadable file keeps both", async () => {
    const { w, p, id } = await opened();
    p.session.editText(id, "mine");
    w.files.put(NOTE, "theirs");
    await p.session.reload(id);
    expect(p.session.currentText(id)).toBe("theirs");
    expect(p.drafts.getDraft(id)).toBeUndefined();

    p.session.editText(id, "mine again");
    w.files.files.delete(NOTE);
    await p.session.reload(id);
    expect(p.notices).toContain("warning documents:reloadFailedKeepContent");
    expect(p.session.currentText(id)).toBe("mine again");
  });

  it("save-as writes the text to the chosen file and leaves the document on its own file", async () => {
    const { w, p, id } = await opened("on disk\n", { savePath: "/home/u/copy.md" });
    p.session.editText(id, "mine");
    expect(await p.session.saveAs(id)).toBe(true);
    expect(w.files.text("/home/u/copy.md")).toBe("mine");
    expect(w.files.text(NOTE)).toBe("on disk\n");
    expect(await p.store.getDocPath(id)).toBe(NOTE);
  });
});

describe("drafts of an earlier run", () => {
  async function crashedWithDraft(typed: string) {
    const w = world();
    w.files.put(NOTE, "saved\n");
    const before = page(w);
    await before.session.start([NOTE]);
    const id = before.active()!;
    before.session.editText(id, typed);
    expect(await before.mirror.flushMirror()).toBe(true);
    return { w, id };
  }

  it("are offered by the window main and restored with exactly the typed text", async () => {
    const typed = "saved\nand typed — ünïcödé 🙂\n";
    const { w, id } = await crashedWithDraft(typed);
    const after = page(w);
    await after.session.start([]);
    expect(after.session.state.get().recovered).toEqual([{ id, name: "note", content: typed }]);
    expect(await after.session.switchDocument(id)).toBe("opened");
    expect(after.session.currentText(id)).toBe(typed);
    expect(after.session.state.get().recovered).toEqual([]);
    // Saving it now writes what was typed before the crash.
    expect(await after.session.save(id)).toBe(true);
    expect(w.files.text(NOTE)).toBe(typed);
  });

  it("come back when the file is opened again, and stay in the mirror while not restored", async () => {
    const { w, id } = await crashedWithDraft("typed");
    const reopened = page(w);
    await reopened.session.start([NOTE]);
    expect(reopened.session.currentText(id)).toBe("typed");

    const { w: w2, id: id2 } = await crashedWithDraft("kept");
    const ignored = page(w2);
    await ignored.session.start([]);
    await ignored.mirror.flushMirror();
    expect(w2.mirror()).toEqual([expect.objectContaining({ id: id2, content: "kept" })]);
  });

  it("whose file vanished still open, with the question what to do about the file", async () => {
    const { w, id } = await crashedWithDraft("typed");
    w.files.files.delete(NOTE);
    const after = page(w);
    await after.session.start([]);
    expect(await after.session.switchDocument(id)).toBe("opened");
    expect(after.session.currentText(id)).toBe("typed");
    expect(after.conflicts).toEqual([[id, "unreachable"]]);
    expect(after.baselines.isUnreachable(id)).toBe(true);

    // Without unsaved text a vanished file does not open.
    w.files.files.delete(NOTE);
    const plain = page(w);
    const other = await plain.store.createDocument(null, { filePath: "/home/u/never.md" });
    await plain.session.start([]);
    expect(await plain.session.switchDocument(other)).toBe("missing-location");
  });

  it("are not offered by another window", async () => {
    const { w } = await crashedWithDraft("typed");
    const other = page(w, { label: "w-2" });
    await other.session.start([]);
    expect(other.session.state.get().recovered).toEqual([]);
  });
});

describe("a draft mirror that cannot start", () => {
  it("is reported with a retry that brings mirroring back", async () => {
    const w = world();
    w.files.put(NOTE, "x");
    const real = w.mirrorInvoke;
    let unreadable = true;
    w.mirrorInvoke = async (cmd, args) => {
      if (unreadable && cmd === "read_draft_mirror") throw new Error("读取草稿镜像失败");
      return real(cmd, args);
    };
    const p = page(w);
    await p.session.start([NOTE]);
    expect(p.notices).toEqual(["mirror failed"]);
    const id = p.active()!;
    p.session.editText(id, "typed");
    expect(await p.mirror.flushMirror()).toBe(false);

    unreadable = false;
    expect(await p.retries[0]!()).toBe(true);
    expect(p.notices).toEqual(["mirror failed", "mirror recovered"]);
    // The window's open document counts as its own, so its draft is mirrored now.
    expect(w.mirror()).toEqual([expect.objectContaining({ id, content: "typed" })]);
  });
});

describe("a document without a file", () => {
  it("asks for a location on save, then writes; a cancelled choice keeps the draft", async () => {
    const w = world();
    const cancelled = page(w, { savePath: null });
    const id = await cancelled.store.createDocument("草稿");
    await cancelled.session.start([]);
    await cancelled.session.switchDocument(id);
    cancelled.session.editText(id, "text");
    expect(await cancelled.session.save(id)).toBe(false);
    expect(cancelled.drafts.getDraftContent(id)).toBe("text");

    const chosen = page(w, { savePath: "/home/u/new.md" });
    await chosen.session.start([]);
    await chosen.session.switchDocument(id);
    chosen.session.editText(id, "text");
    expect(await chosen.session.save(id)).toBe(true);
    expect(w.files.text("/home/u/new.md")).toBe("text");
    expect(chosen.session.state.get().tabs[0]?.filePath).toBe("/home/u/new.md");
    expect(chosen.conflicts).toEqual([]);
  });
});
