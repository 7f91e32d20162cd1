import { afterEach, describe, expect, it, vi } from "vitest";
import { DiskBaselines } from "./diskState";
import { createFileRepository, DiskChangedError } from "./fileRepository";
import { fnv1aHex } from "./hash";
import { MemoryFiles, type FileOp } from "./testing/memoryFiles";

const DOC = "/notes/a.md";
const KEPT = "/notes/a.md.ravlobak";

function setup(keep = false) {
  const files = new MemoryFiles();
  const baselines = new DiskBaselines();
  let keepBackups = keep;
  const repo = createFileRepository({
    files,
    baselines,
    keepBackups: () => keepBackups,
    now: () => 1700000000000,
    random: () => 0.5,
  });
  return { files, baselines, repo, setKeep: (v: boolean) => (keepBackups = v) };
}

// Only the document and its kept version remain: no temporary or aside files.
const leftovers = (files: MemoryFiles) => files.paths().filter((p) => p !== DOC && p !== KEPT);

afterEach(() => vi.restoreAllMocks());

describe("baseline hash", () => {
  it.each([
    ["", "811c9dc5"],
    ["a", "e40c292c"],
    ["foobar", "bf9cf968"],
    ["中文", "5132b5ad"],
    ["😀", "cb31c4b8"],
    ["😁", "cc31c64b"],
  ])("hashes %j over UTF-16 code units as %s", (text, hex) => {
    expect(fnv1aHex(text)).toBe(hex);
  });
});

describe("atomic write", () => {
  it("a new file gets no aside copy and no kept version", async () => {
    const { files, repo } = setup(true);
    await repo.put(DOC, { content: "new" });
    expect(files.paths()).toEqual([DOC]);
    expect(files.text(DOC)).toBe("new");
  });

  it("the kept version holds the text before the last successful write", async () => {
    const { files, repo } = setup(true);
    files.put(DOC, "v0");
    await repo.put(DOC, { content: "v1" });
    expect(files.text(KEPT)).toBe("v0");
    await repo.put(DOC, { content: "v2" });
    expect(files.text(KEPT)).toBe("v1");
    expect(leftovers(files)).toEqual([]);
    expect(await repo.get(DOC)).toEqual({ content: "v2", rev: 0, prevContent: "v1" });
  });

  it("with keeping off no kept version is made and none is read", async () => {
    const { files, repo } = setup(false);
    files.put(DOC, "v0");
    files.put(KEPT, "old");
    await repo.put(DOC, { content: "v1" });
    expect(files.text(KEPT)).toBe("old");
    expect(await repo.get(DOC)).toEqual({ content: "v1", rev: 0 });
  });

  // Every step a save takes, failing in turn: the document is always there,
  // holding the old text or the new one, and the save fails only when the new
  // text did not arrive.
  const steps: Array<[FileOp, RegExp, "fails" | "saves"]> = [
    ["grant", /a\.md$/, "saves"], // a failed grant is the grant's to log; the write still goes on
    ["exists", /a\.md$/, "saves"],
    ["grant", /\.bak$/, "saves"], // a failed grant is the grant's to log; the write still goes on
    ["copy", /a\.md$/, "saves"],
    ["writeText", /a\.md$/, "fails"],
    ["grant", /ravlobak$/, "saves"],
    ["rename", /\.bak$/, "saves"],
  ];
  it.each(steps)("a failing %s on %s: the document stays whole and the save %s", async (op, path, outcome) => {
    vi.spyOn(console, "warn").mockImplementation(() => undefined);
    const { files, repo } = setup(true);
    files.put(DOC, "old");
    files.put(KEPT, "older");
    files.failOn(op, path);
    const result = await repo.put(DOC, { content: "new" }).then(
      () => "saves",
      () => "fails",
    );
    expect(result).toBe(outcome);
    expect(files.text(DOC)).toBe(outcome === "saves" ? "new" : "old");
    // The kept version never holds the text that is current.
    expect(files.text(KEPT)).not.toBe(files.text(DOC));
    expect(files.paths().filter((p) => p.endsWith(".bak"))).toEqual([]);
  });

  it("a failed keep of the old version leaves the previous kept version alone", async () => {
    vi.spyOn(console, "warn").mockImplementation(() => undefined);
    const { files, repo } = setup(true);
    files.put(DOC, "old");
    files.put(KEPT, "older");
    files.failOn("copy", DOC);
    await repo.put(DOC, { content: "new" });
    expect(files.text(KEPT)).toBe("older");
    expect(leftovers(files)).toEqual([]);
  });

  it("writes the document in one call and names the aside copy after a stamp in the document's folder", async () => {
    const { files, repo } = setup(true);
    files.put(DOC, "old");
    await repo.put(DOC, { content: "new" });
    expect(files.log.filter((l) => l.startsWith("writeText"))).toEqual([`writeText ${DOC}`]);
    expect(files.log).toContain("grant /notes/.ravlo-md-backup-1700000000000-ssssss.bak");
  });
});

describe("reading", () => {
  it("answers null for a missing file and raises other read errors", async () => {
    const { files, repo } = setup();
    expect(await repo.get(DOC)).toBeNull();
    files.put(DOC, "x");
    files.failOn("readText", DOC, new Error("EACCES"));
    await expect(repo.get(DOC)).rejects.toThrow("EACCES");
    files.failOn("readText", DOC, new Error("EIO"));
    files.failOn("exists", DOC, new Error("no answer"));
    await expect(repo.get(DOC)).rejects.toThrow("EIO");
  });

  it("an unreadable kept version counts as none", async () => {
    const { files, repo } = setup(true);
    files.put(DOC, "x");
    files.put(KEPT, "y");
    files.failOn("readText", KEPT);
    expect(await repo.get(DOC)).toEqual({ content: "x", rev: 0 });
  });
});

describe("moving a file", () => {
  it("moves the kept version along unless the target already has one", async () => {
    const { files, repo } = setup(true);
    files.put(DOC, "x");
    files.put(KEPT, "prev");
    expect(await repo.moveFileWithBackup(DOC, "/notes/b.md")).toBe(true);
    expect(files.paths()).toEqual(["/notes/b.md", "/notes/b.md.ravlobak"]);
    files.put("/notes/c.md.ravlobak", "other");
    expect(await repo.moveFileWithBackup("/notes/b.md", "/notes/c.md")).toBe(true);
    expect(files.text("/notes/c.md.ravlobak")).toBe("other");
  });

  it("refuses an occupied target and a failed rename", async () => {
    const { files, repo } = setup();
    files.put(DOC, "x");
    files.put("/notes/b.md", "y");
    expect(await repo.moveFileWithBackup(DOC, "/notes/b.md")).toBe(false);
    files.failOn("rename", DOC);
    expect(await repo.moveFileWithBackup(DOC, "/notes/c.md")).toBe(false);
    expect(files.text("/notes/b.md")).toBe("y");
    expect(files.text(DOC)).toBe("x");
  });
});

describe("disk gate and presence", () => {
  it.each([
    ["no baseline", null, "disk", false, "clean"],
    ["equal baseline", "disk", "disk", false, "clean"],
    ["other baseline", "mine", "disk", false, "diverged"],
    ["missing file", "mine", null, false, "unreachable"],
    ["missing while moving", "mine", null, true, "clean"],
  ] as const)(
    "%s (baseline %s, disk %s, moving %s) answers %s",
    async (_name, baselineText, diskText, moving, want) => {
      const { files, baselines, repo } = setup();
      if (diskText !== null) files.put(DOC, diskText);
      if (baselineText !== null) baselines.recordBaselineFromText("d", baselineText);
      if (moving) baselines.markMoving("d");
      expect(await repo.diskGate("d", DOC)).toBe(want);
      expect(baselines.isMoving("d")).toBe(false);
    },
  );

  it("a text this page is writing right now is not an outside change", async () => {
    const { files, baselines, repo } = setup();
    baselines.recordBaselineFromText("d", "old");
    files.put(DOC, "new");
    const end = baselines.beginWrite("d", fnv1aHex("new"));
    expect(await repo.diskGate("d", DOC)).toBe("clean");
    end();
    expect(await repo.diskGate("d", DOC)).toBe("diverged");
  });

  it("a file still as this page wrote it is not read again by the save check or the watcher; any change since is", async () => {
    const { files, baselines, repo } = setup();
    files.put(DOC, "old");
    await repo.atomicWrite(DOC, "mine");
    baselines.recordBaselineFromText("d", "mine");
    const reads = () => files.log.filter((op) => op === `readText ${DOC}`).length;
    expect(await repo.readDiskGate("d", DOC)).toMatchObject({ state: "clean", seen: { text: "mine" } });
    expect(await repo.readDiskSnapshot(DOC, await files.stat(DOC))).toEqual({ hash: fnv1aHex("mine") });
    expect(reads()).toBe(0);
    // Outside, equal in size.
    files.put(DOC, "ours");
    expect(await repo.readDiskGate("d", DOC)).toMatchObject({ state: "diverged", seen: { text: "ours" } });
    expect(await repo.readDiskSnapshot(DOC, await files.stat(DOC))).toEqual({ hash: fnv1aHex("ours") });
    expect(reads()).toBe(2);
  });

  it.each([
    ["unchanged", null, ["patchText"]],
    ["rewritten outside, same size", "LINE 7", ["patchText", "stat"]],
    ["removed outside", "", ["patchText", "stat"]],
  ])(
    "the save check takes this page's own write unasked, and the write then requires it: %s",
    async (_name, outside, ops) => {
      const { files, baselines, repo } = setup();
      const text = Array.from({ length: 200 }, (_, i) => `line ${i}`).join("\n");
      await repo.atomicWrite(DOC, text);
      baselines.recordBaselineFromText("d", text);
      files.log.length = 0;
      const { state, seen } = await repo.readSaveGate("d", DOC);
      expect(state).toBe("clean");
      expect(files.log).toEqual([]);
      if (outside === "") files.files.delete(DOC);
      else if (outside !== null) files.put(DOC, text.replace("line 7", outside));
      const next = text.replace("line 100", "line 100 and more");
      const write = repo.atomicWrite(DOC, next, { existed: true, expect: seen!.ownChange });
      if (outside === null) {
        await write;
        baselines.recordBaselineFromText("d", next);
      } else await expect(write).rejects.toBeInstanceOf(DiskChangedError);
      expect(files.log.filter((op) => !op.startsWith("grant")).map((op) => op.split(" ")[0])).toEqual(ops);
      expect(files.text(DOC)).toBe(outside === null ? next : outside ? text.replace("line 7", outside) : undefined);
      // After a refusal the next check asks the file again.
      files.log.length = 0;
      await repo.readSaveGate("d", DOC);
      expect(files.log.some((op) => op.startsWith("stat"))).toBe(outside !== null);
    },
  );

  it.each([
    ["the file as this page wrote it gets only the change", false, ["patchText"]],
    ["a file changed since gets the whole text", true, ["patchText", "writeText"]],
  ])("%s", async (_name, outside, writes) => {
    const { files, repo } = setup();
    const text = Array.from({ length: 200 }, (_, i) => `line ${i}`).join("\n");
    await repo.atomicWrite(DOC, text);
    if (outside) files.put(DOC, text.replace("line 7", "LINE 7"));
    files.log.length = 0;
    const next = text.replace("line 100", "line 100 and more");
    await repo.atomicWrite(DOC, next);
    expect(files.text(DOC)).toBe(next);
    expect(files.log.filter((op) => /^(patchText|writeText) /.test(op)).map((op) => op.split(" ")[0])).toEqual(writes);
  });

  it("counts present, gone and unknown files and marks the gone ones", async () => {
    const { files, baselines, repo } = setup();
    files.put("/a.md", "");
    files.failOn("exists", "/c.md");
    baselines.markUnreachable("a");
    const count = await repo.checkPresence([
      { id: "a", filePath: "/a.md" },
      { id: "b", filePath: "/b.md" },
      { id: "c", filePath: "/c.md" },
      { id: "d" },
    ]);
    expect(count).toEqual({ present: 1, gone: 1, unknown: 1 });
    expect([...baselines.unreachableSnapshot()]).toEqual(["b"]);
  });

  it("a presence check while one runs answers zeros", async () => {
    const { files, repo } = setup();
    files.put("/a.md", "");
    const first = repo.checkPresence([{ id: "a", filePath: "/a.md" }]);
    expect(await repo.checkPresence([{ id: "a", filePath: "/a.md" }])).toEqual({ present: 0, gone: 0, unknown: 0 });
    expect(await first).toEqual({ present: 1, gone: 0, unknown: 0 });
  });
});
