import { afterEach, describe, expect, it, vi } from "vitest";
import { createDocumentMarks, createSaveStatusStore } from "./documentMarks";
import { decideTabClose, saveViewFrom, type CloseInput } from "./saveView";

afterEach(() => vi.useRealTimers());

function saveTaking(ms: number, ok = true) {
  return () => new Promise<boolean>((resolve) => setTimeout(() => resolve(ok), ms));
}

describe("save status", () => {
  it.each([
    [200, true, ["idle", "idle", "idle"]],
    [500, true, ["idle", "saving", "idle"]],
    [500, false, ["idle", "saving", "failed"]],
  ])("a save of %i ms (ok %s) shows %j at 100 ms, 400 ms and the end", async (ms, ok, seen) => {
    vi.useFakeTimers();
    const status = createSaveStatusStore();
    const done = status.track("d", saveTaking(ms, ok));
    const at: string[] = [];
    await vi.advanceTimersByTimeAsync(100);
    at.push(status.get("d"));
    await vi.advanceTimersByTimeAsync(300);
    at.push(status.get("d"));
    await vi.advanceTimersByTimeAsync(ms);
    await done;
    at.push(status.get("d"));
    expect(at).toEqual(seen);
  });

  it("unsaved is set only from idle; a throwing save ends failed and rethrows", async () => {
    const status = createSaveStatusStore();
    await expect(status.track("d", () => Promise.reject(new Error("disk")))).rejects.toThrow("disk");
    status.markUnsaved("d");
    expect(status.get("d")).toBe("failed");
    status.markIdle("d");
    status.markUnsaved("d");
    expect(status.get("d")).toBe("unsaved");
  });

  it.each([
    [
      "a quick save",
      [
        ["saving", 100],
        ["idle", 0],
      ],
      ["idle", "idle"],
    ],
    [
      "a slow save",
      [
        ["saving", 400],
        ["idle", 0],
      ],
      ["saving", "idle"],
    ],
    [
      "a slow save that fails",
      [
        ["saving", 400],
        ["failed", 0],
      ],
      ["saving", "failed"],
    ],
    [
      "a save that ends with newer text",
      [
        ["saving", 400],
        ["unsaved", 0],
      ],
      ["saving", "unsaved"],
    ],
    [
      "typing after a failed save",
      [
        ["failed", 0],
        ["unsaved", 0],
      ],
      ["failed", "failed"],
    ],
    [
      "typing on a saved document",
      [
        ["idle", 0],
        ["unsaved", 0],
      ],
      ["idle", "unsaved"],
    ],
  ] as const)("the editor's own statuses: %s", async (_name, steps, seen) => {
    vi.useFakeTimers();
    const status = createSaveStatusStore();
    const at: string[] = [];
    for (const [reported, wait] of steps) {
      status.report("d", reported);
      await vi.advanceTimersByTimeAsync(wait);
      at.push(status.get("d"));
    }
    expect(at).toEqual(seen);
    // Nothing shows "saving" later for a save that ended.
    await vi.advanceTimersByTimeAsync(1000);
    expect(status.get("d")).toBe(seen[seen.length - 1]);
  });
});

describe("scroll place", () => {
  it("is given out once, and a document left at its top (no place) forgets the place it had", () => {
    const marks = createDocumentMarks();
    marks.rememberScroll("d", { pos: 120, offset: 4 });
    expect(marks.takeScroll("d")).toEqual({ pos: 120, offset: 4 });
    expect(marks.takeScroll("d")).toBeNull();
    marks.rememberScroll("d", { pos: 120, offset: 4 });
    marks.rememberScroll("d", null);
    expect(marks.takeScroll("d")).toBeNull();
  });
});

describe("save view and the close decision", () => {
  const file = { filePath: "/d/a.md" };
  it.each([
    ["saved file", { entry: file }, "saved", false],
    ["draft on a file", { entry: file, hasDraft: true }, "unsaved", true],
    ["dirty editor", { entry: file, editorDirty: true }, "unsaved", true],
    ["failed save wins", { entry: {}, status: "failed" as const }, "failed", true],
    ["saving", { entry: file, status: "saving" as const }, "saving", true],
    ["no file, no text", { entry: {} }, "unmaterialized", false],
    ["no file, a draft", { entry: {}, hasDraft: true }, "unmaterialized", true],
    ["first write pending", { entry: { ...file, firstWritePending: true as const } }, "first-write-pending", true],
  ])("%s", (_name, input, phase, volatile) => {
    expect(saveViewFrom({ hasDraft: false, editorDirty: false, status: "idle", ...input })).toEqual({
      phase,
      hasVolatileContent: volatile,
    });
  });

  it.each<[string, CloseInput, string]>([
    [
      "unsaved text on a file in auto mode is set aside",
      { view: { phase: "unsaved", hasVolatileContent: true }, saveMode: "auto", hasAuthoredName: false },
      "aside",
    ],
    [
      "unsaved text on a file in manual mode asks",
      { view: { phase: "unsaved", hasVolatileContent: true }, saveMode: "manual", hasAuthoredName: false },
      "ask",
    ],
    [
      "unsaved text without a file always asks",
      { view: { phase: "unmaterialized", hasVolatileContent: true }, saveMode: "auto", hasAuthoredName: true },
      "ask",
    ],
    [
      "an empty unnamed document is discarded",
      { view: { phase: "unmaterialized", hasVolatileContent: false }, saveMode: "manual", hasAuthoredName: false },
      "discard",
    ],
    [
      "an empty named document is set aside",
      { view: { phase: "unmaterialized", hasVolatileContent: false }, saveMode: "manual", hasAuthoredName: true },
      "aside",
    ],
    [
      "a saved file is set aside",
      { view: { phase: "saved", hasVolatileContent: false }, saveMode: "manual", hasAuthoredName: false },
      "aside",
    ],
  ])("%s", (_name, input, expected) => {
    expect(decideTabClose(input)).toBe(expected);
  });
});
