import { describe, expect, it, vi } from "vitest";
import { createEditorManager } from "./editorManager";

describe("editor manager", () => {
  it("tells listeners once per microtask after any number of sets", async () => {
    const manager = createEditorManager();
    const listener = vi.fn();
    manager.subscribe(listener);
    manager.setCommands(null);
    manager.setSelectionState(null);
    expect(listener).not.toHaveBeenCalled();
    await Promise.resolve();
    expect(listener).toHaveBeenCalledTimes(1);
  });

  it("runs a document's persistence jobs in order, a failing job not breaking the chain", async () => {
    const manager = createEditorManager();
    const order: string[] = [];
    const failing = manager.runPersistence("d", async () => {
      order.push("first");
      throw new Error("write failed");
    });
    const next = manager.runPersistence("d", async () => {
      order.push("second");
      return 2;
    });
    await expect(failing).rejects.toThrow("write failed");
    expect(await next).toBe(2);
    await manager.waitForPersistence("d");
    expect(order).toEqual(["first", "second"]);
  });

  it("answers the safe defaults while no editor is mounted", async () => {
    const manager = createEditorManager(10);
    expect(await manager.requestSave("d")).toBe(false);
    expect(await manager.waitForDocumentReady("d")).toBe(false);
    expect(await manager.flushBeforeLeave("aside")).toBe(true);
    expect(await manager.ensureSavedLocation("d")).toBe(true);
    expect(manager.isEditorDirty()).toBe(false);
    expect(manager.getCurrentMarkdown("d")).toBeNull();
  });

  it("a document that never becomes ready makes an explicit save answer false", async () => {
    vi.useFakeTimers();
    const manager = createEditorManager();
    const save = vi.fn(async () => true);
    manager.setSaveNowHandler(save);
    manager.setDocumentReadyProvider(() => new Promise(() => undefined));
    const answer = manager.requestSave("d");
    await vi.advanceTimersByTimeAsync(5000);
    expect(await answer).toBe(false);
    expect(save).not.toHaveBeenCalled();
    vi.useRealTimers();
  });
});
