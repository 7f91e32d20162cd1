import { describe, expect, it, vi } from "vitest";
import { createDiskAlertStore, type DiskAlertActions } from "./diskAlertStore";
import { DiskBaselines } from "./diskState";

function setup(
  overrides: Partial<DiskAlertActions> = {},
  setContent: (id: string, t: string) => Promise<unknown> = async (id) => ({ id }),
) {
  const baselines = new DiskBaselines();
  const actions: DiskAlertActions = {
    reload: vi.fn(async () => undefined),
    saveAs: vi.fn(async () => true),
    editorHasUnsavedChanges: () => false,
    saveEditor: vi.fn(async () => true),
    currentText: () => "my text",
    warn: vi.fn(),
    ...overrides,
  };
  const accept = vi.fn(async () => undefined);
  const setDocumentContent = vi.fn(setContent);
  const store = createDiskAlertStore({
    baselines,
    getDocPath: async () => "/d/a.md",
    acceptDiskAsKnown: accept,
    setDocumentContent,
    actions,
    saveFailedText: () => "保存失败",
  });
  return { store, baselines, actions, accept, setDocumentContent };
}

describe("outside-change answers", () => {
  it("tracks the unreachable mark by report and keeps the disk as known on keep mine", async () => {
    const { store, baselines, accept } = setup();
    store.report("d", "unreachable");
    expect(baselines.isUnreachable("d")).toBe(true);
    store.report("d", "diverged");
    expect(baselines.isUnreachable("d")).toBe(false);
    expect(store.snapshot()).toEqual({ docId: "d", reason: "diverged" });
    await store.keepMine();
    expect(accept).toHaveBeenCalledWith("d", "/d/a.md");
    expect(store.snapshot()).toBeNull();
  });

  it("stays open when save-as wrote nothing", async () => {
    const { store } = setup({ saveAs: async () => false });
    store.report("d", "diverged");
    await store.saveAs();
    expect(store.snapshot()).not.toBeNull();
  });

  const createHereCases: Array<
    [string, Partial<DiskAlertActions>, ((id: string, t: string) => Promise<unknown>) | undefined, boolean]
  > = [
    ["the editor saves its unsaved text", { editorHasUnsavedChanges: () => true }, undefined, false],
    [
      "the editor's save fails",
      { editorHasUnsavedChanges: () => true, saveEditor: async () => false },
      undefined,
      true,
    ],
    ["the current text is written", {}, undefined, false],
    ["the write throws", {}, async () => Promise.reject(new Error("EACCES")), true],
  ];
  it.each(createHereCases)("create here: %s", async (_name, actions, setContent, warned) => {
    const { store, baselines, actions: a } = setup(actions, setContent);
    store.report("d", "unreachable");
    await store.createHere();
    expect(store.snapshot()).toBeNull();
    expect(a.warn).toHaveBeenCalledTimes(warned ? 1 : 0);
    expect(baselines.isUnreachable("d")).toBe(warned);
    expect(baselines.isMoving("d")).toBe(false);
  });

  it("turns the editor's save conflicts into reports", () => {
    const { store } = setup();
    const target = new EventTarget();
    const off = store.listenSaveConflicts(target);
    target.dispatchEvent(new CustomEvent("rvmd-doc-save-conflict", { detail: { docId: "d", reason: "unreachable" } }));
    expect(store.snapshot()).toEqual({ docId: "d", reason: "unreachable" });
    off();
  });
});
