import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { DiskBaselines } from "./diskState";
import { createDraftMap } from "./draftMap";
import { createDraftMirror, type MirrorEntry } from "./draftMirror";

// A stand-in of the two native mirror commands over one shared list; merges
// can be made to fail.
function nativeMirror(initial: MirrorEntry[] | null = null) {
  let file: MirrorEntry[] | null = initial;
  const merges: Array<{ at: number; upserts: MirrorEntry[]; deletes: string[] }> = [];
  let failMerges = 0;
  let failReads = 0;
  const invoke = vi.fn(async (cmd: string, args: Record<string, unknown> = {}) => {
    if (cmd === "read_draft_mirror") {
      if (failReads > 0) {
        failReads--;
        throw "读取失败";
      }
      return file === null ? null : structuredClone(file);
    }
    if (cmd === "merge_draft_mirror") {
      const upserts = args.upserts as MirrorEntry[];
      const deletes = args.deletes as string[];
      merges.push({ at: Date.now(), upserts, deletes });
      if (failMerges > 0) {
        failMerges--;
        throw "磁盘已满";
      }
      const list = (file ?? []).filter((e) => !deletes.includes(e.id));
      for (const u of upserts) {
        const i = list.findIndex((e) => e.id === u.id);
        if (i >= 0) list[i] = u;
        else list.push(u);
      }
      file = list.sort((a, b) => (a.id < b.id ? -1 : a.id > b.id ? 1 : 0));
      return null;
    }
    throw new Error(`unexpected ${cmd}`);
  });
  return {
    invoke,
    merges,
    entries: () => file,
    failNextMerges: (n: number) => (failMerges = n),
    failNextReads: (n: number) => (failReads = n),
  };
}

function makeWindow(
  mirror: ReturnType<typeof nativeMirror>,
  label = "main",
  opts: { rebuilt?: boolean; recover?: (e: MirrorEntry[]) => Promise<string[]> } = {},
) {
  const drafts = createDraftMap();
  const baselines = new DiskBaselines();
  const client = createDraftMirror({
    drafts,
    baselines,
    invoke: mirror.invoke,
    windowLabel: () => label,
    indexWasRebuilt: () => opts.rebuilt ?? false,
    recoverOrphans: opts.recover,
    now: () => Date.now(),
  });
  return { drafts, baselines, client };
}

const entry = (id: string, content = `text of ${id}`, baselineHash: string | null = null): MirrorEntry => ({
  id,
  content,
  baselineHash,
});
const ids = (...list: string[]) => new Set(list);

beforeEach(() => vi.useFakeTimers({ now: 0 }));
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

async function started(mirror: ReturnType<typeof nativeMirror>, label = "main") {
  const w = makeWindow(mirror, label);
  await w.client.resetDraftMirrorAtStart({ knownIds: ids("a", "b"), ownIds: ids("a", "b") });
  await vi.advanceTimersByTimeAsync(0);
  mirror.merges.length = 0;
  return w;
}

describe("mirror schedule", () => {
  it("mirrors a single change 100 ms after it", async () => {
    const mirror = nativeMirror();
    const { drafts } = await started(mirror);
    drafts.stashDraft("a", "hello", "0000abcd");
    await vi.advanceTimersByTimeAsync(99);
    expect(mirror.merges).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(mirror.merges).toEqual([{ at: 100, upserts: [entry("a", "hello", "0000abcd")], deletes: [] }]);
  });

  it("typing without pause for 5 s merges every 2.4 s, then once after the last key", async () => {
    const mirror = nativeMirror();
    const { drafts } = await started(mirror);
    for (let t = 0; t <= 5000; t += 50) {
      drafts.stashDraft("a", `typed ${t}`);
      await vi.advanceTimersByTimeAsync(50);
    }
    await vi.advanceTimersByTimeAsync(1000);
    expect(mirror.merges.map((m) => m.at)).toEqual([2400, 4800, 5100]);
    expect(mirror.entries()).toEqual([entry("a", "typed 5000")]);
  });

  it("stashing the same text and hash again sends nothing", async () => {
    const mirror = nativeMirror();
    const { drafts } = await started(mirror);
    drafts.stashDraft("a", "same", "h");
    await vi.advanceTimersByTimeAsync(1000);
    drafts.stashDraft("a", "same", "h");
    await vi.advanceTimersByTimeAsync(3000);
    expect(mirror.merges).toHaveLength(1);
  });

  it("sends only the changes since the last merge, deletes sorted by id", async () => {
    const mirror = nativeMirror();
    const { drafts } = await started(mirror);
    drafts.stashDraft("b", "1");
    drafts.stashDraft("a", "1");
    await vi.advanceTimersByTimeAsync(600);
    drafts.stashDraft("a", "2");
    drafts.dropDraft("b");
    await vi.advanceTimersByTimeAsync(600);
    expect(mirror.merges.map(({ upserts, deletes }) => ({ upserts, deletes }))).toEqual([
      { upserts: [entry("a", "1"), entry("b", "1")], deletes: [] },
      { upserts: [entry("a", "2")], deletes: ["b"] },
    ]);
  });
});

describe("flushing before leaving", () => {
  it("a failed merge with no later change is retried by flushMirror, which then answers true", async () => {
    vi.spyOn(console, "warn").mockImplementation(() => undefined);
    const mirror = nativeMirror();
    const { drafts, client } = await started(mirror);
    mirror.failNextMerges(1);
    drafts.stashDraft("a", "unsaved");
    await vi.advanceTimersByTimeAsync(600);
    expect(mirror.entries()).toBeNull();
    await expect(client.flushMirror()).resolves.toBe(true);
    expect(mirror.entries()).toEqual([entry("a", "unsaved")]);
  });

  it("answers false while merges keep failing, without waiting for the timer", async () => {
    vi.spyOn(console, "warn").mockImplementation(() => undefined);
    const mirror = nativeMirror();
    const { drafts, client } = await started(mirror);
    drafts.stashDraft("a", "x");
    mirror.failNextMerges(5);
    await expect(client.flushMirror()).resolves.toBe(false);
  });
});

describe("start-up reset", () => {
  it("restores this window's drafts, leaves other windows' entries, and only main removes orphans", async () => {
    const file = [entry("gone"), entry("mine", "draft", "12345678"), entry("theirs")];
    for (const [label, orphanKept] of [
      ["main", false],
      ["w-2", true],
    ] as const) {
      const mirror = nativeMirror(structuredClone(file));
      const { drafts, baselines, client } = makeWindow(mirror, label);
      await client.resetDraftMirrorAtStart({ knownIds: ids("mine", "theirs"), ownIds: ids("mine") });
      expect([...drafts.getDrafts().keys()]).toEqual(["mine"]);
      expect(baselines.getBaselineHash("mine")).toBe("12345678");
      expect(mirror.entries()?.map((e) => e.id)).toEqual(orphanKept ? ["gone", "mine", "theirs"] : ["mine", "theirs"]);
      // The restored draft counts as mirrored: nothing is sent again.
      await vi.advanceTimersByTimeAsync(3000);
      expect(mirror.merges.filter((m) => m.upserts.length > 0)).toEqual([]);
    }
  });

  it.each([
    ["the index was just rebuilt", true, ids("other")],
    ["the library is empty", false, ids()],
  ])("never deletes unknown drafts when %s, and offers them back", async (_name, rebuilt, knownIds) => {
    const mirror = nativeMirror([entry("lost", "precious text")]);
    const recover = vi.fn(async (entries: MirrorEntry[]) => entries.map((e) => e.id));
    const { drafts, client } = makeWindow(mirror, "main", { rebuilt, recover });
    await client.resetDraftMirrorAtStart({ knownIds, ownIds: ids() });
    expect(mirror.entries()).toEqual([entry("lost", "precious text")]);
    expect(recover).toHaveBeenCalledWith([entry("lost", "precious text")]);
    expect(drafts.getDraftContent("lost")).toBe("precious text");
  });

  it("a failed read disables mirroring until a retry succeeds", async () => {
    vi.spyOn(console, "warn").mockImplementation(() => undefined);
    const mirror = nativeMirror([]);
    mirror.failNextReads(1);
    const { drafts, client } = makeWindow(mirror);
    await client.resetDraftMirrorAtStart({ knownIds: ids(), ownIds: ids() });
    drafts.stashDraft("a", "kept in memory");
    await vi.advanceTimersByTimeAsync(3000);
    expect(mirror.merges).toEqual([]);
    await expect(client.flushMirror()).resolves.toBe(false);
    await expect(client.retryDraftMirror({ knownIds: ids("a"), ownIds: ids("a") })).resolves.toBe(true);
    expect(mirror.entries()).toEqual([entry("a", "kept in memory")]);
  });

  it("a second reset waits for the first instead of reading again", async () => {
    const mirror = nativeMirror([]);
    const { client } = makeWindow(mirror);
    await Promise.all([
      client.resetDraftMirrorAtStart({ knownIds: ids(), ownIds: ids() }),
      client.resetDraftMirrorAtStart({ knownIds: ids(), ownIds: ids() }),
    ]);
    expect(mirror.invoke.mock.calls.filter(([cmd]) => cmd === "read_draft_mirror")).toHaveLength(1);
  });
});

describe("handing a document between windows", () => {
  it("the giving window forgets the draft without deleting the receiver's mirror entry", async () => {
    const mirror = nativeMirror();
    const a = await started(mirror, "main");
    const b = await started(mirror, "w-1");
    a.drafts.stashDraft("a", "typed in A");
    await expect(a.client.handOffDraft("a")).resolves.toBe(true);
    expect(a.drafts.getDraft("a")).toBeUndefined();
    await b.client.restoreDraftFromMirror("a");
    b.drafts.stashDraft("a", "typed in B");
    await vi.advanceTimersByTimeAsync(3000);
    expect(mirror.entries()).toEqual([entry("a", "typed in B")]);
    expect(mirror.merges.flatMap((m) => m.deletes)).toEqual([]);
  });

  it("on open the mirror entry replaces a stale local draft but not unmirrored typing", async () => {
    const mirror = nativeMirror();
    const a = await started(mirror, "main");
    a.drafts.stashDraft("a", "old");
    await a.client.flushMirror();
    // Another window edited the document meanwhile.
    await mirror.invoke("merge_draft_mirror", { upserts: [entry("a", "newer elsewhere")], deletes: [] });
    await a.client.restoreDraftFromMirror("a");
    expect(a.drafts.getDraftContent("a")).toBe("newer elsewhere");

    a.drafts.stashDraft("a", "typed here, not yet mirrored");
    await mirror.invoke("merge_draft_mirror", { upserts: [entry("a", "other")], deletes: [] });
    await a.client.restoreDraftFromMirror("a");
    expect(a.drafts.getDraftContent("a")).toBe("typed here, not yet mirrored");
  });
});
