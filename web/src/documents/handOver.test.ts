import { describe, expect, it, vi } from "vitest";
import { createObservable } from "../base/observable";
import { EMPTY_SESSION_STATE, type DocumentSessionState } from "../ports/documents";
import { FRAME_HOLD_MS, followHandOvers, subscribeFrame } from "./handOver";

const shown = (id: string, text: string, rest: Partial<DocumentSessionState> = {}): Partial<DocumentSessionState> => ({
  activeDocId: id,
  activeDocContent: text,
  workset: { slots: [{ key: id, pinned: false }], activeKey: id, recentClosed: [] },
  ...rest,
});

describe("the documents handed to the editor", () => {
  it.each<[string, Partial<DocumentSessionState>, Array<[string, string, number]>]>([
    ["another document", shown("b", "beta\n"), [["b", "beta\n", 0]]],
    ["another document at its revision", shown("b", "beta\n", { contentRevisions: { b: 3 } }), [["b", "beta\n", 3]]],
    ["a new text of the same document (a reload)", shown("a", "again\n", { contentRevisions: { a: 1 } }), []],
    ["no document", { activeDocId: null, activeDocContent: "" }, []],
    [
      "a document whose tab is not the active one",
      shown("b", "beta\n", { workset: { slots: [], activeKey: "resource:/p.png", recentClosed: [] } }),
      [],
    ],
    ["a document before the session has loaded", shown("b", "beta\n", { isLoaded: false }), []],
  ])("%s", (_name, change, told) => {
    const store = createObservable<DocumentSessionState>({
      ...EMPTY_SESSION_STATE,
      ...shown("a", "alpha\n"),
      isLoaded: true,
    });
    const seen: Array<[string, string, number]> = [];
    const stop = followHandOvers(store, (...args) => void seen.push(args));
    store.set((s) => ({ ...s, ...change }));
    // Later changes that keep the document are not hand-overs.
    store.set((s) => ({ ...s, documents: [] }));
    stop();
    store.set((s) => ({ ...s, ...shown("c", "gamma\n") }));
    expect(seen).toEqual(told);
  });
});

describe("the frame's renders of the session", () => {
  const loaded = () =>
    createObservable<DocumentSessionState>({ ...EMPTY_SESSION_STATE, ...shown("a", "alpha\n"), isLoaded: true });
  const settlement = () => {
    let settle = () => {};
    const promise = new Promise<void>((resolve) => (settle = resolve));
    return { promise, settle };
  };
  const tasks = () => new Promise((resolve) => setTimeout(resolve, 0));

  it("are told every change at once while no editor follows the hand-overs", () => {
    const store = loaded();
    let told = 0;
    const stop = subscribeFrame(store, () => void told++);
    store.set((s) => ({ ...s, documents: [] }));
    store.set((s) => ({ ...s, ...shown("b", "beta\n") }));
    expect(told).toBe(2);
    stop();
  });

  it.each<[string, boolean]>([
    ["after the editor's first paint of the handed document", true],
    ["a microtask after the changes when the editor paints nothing ahead", false],
  ])("are told, for a hand-over that follows another change in its task, once and %s", async (_name, painting) => {
    const store = loaded();
    const painted = settlement();
    const stopFollow = followHandOvers(store, () => (painting ? painted.promise : null));
    let told = 0;
    const stop = subscribeFrame(store, () => void told++);
    // The new document's entry, then its hand-over, in one task.
    store.set((s) => ({ ...s, documents: [] }));
    store.set((s) => ({ ...s, ...shown("b", "beta\n") }));
    expect(told).toBe(0);
    await Promise.resolve();
    await tasks();
    if (painting) {
      expect(told).toBe(0);
      // A change meanwhile is told with the hand-over.
      store.set((s) => ({ ...s, documents: [] }));
      await tasks();
      expect(told).toBe(0);
      painted.settle();
      await tasks();
    }
    expect(told).toBe(1);
    stop();
    stopFollow();
  });

  it("wait no longer than the cap for a paint that never comes, and are not told once unsubscribed", async () => {
    vi.useFakeTimers();
    try {
      const store = loaded();
      const stopFollow = followHandOvers(store, () => new Promise<void>(() => {}));
      const told: string[] = [];
      const stopA = subscribeFrame(store, () => void told.push("a"));
      const stopB = subscribeFrame(store, () => void told.push("b"));
      store.set((s) => ({ ...s, ...shown("b", "beta\n") }));
      await vi.advanceTimersByTimeAsync(FRAME_HOLD_MS - 1);
      expect(told).toEqual([]);
      stopB();
      await vi.advanceTimersByTimeAsync(1);
      expect(told).toEqual(["a"]);
      stopA();
      stopFollow();
    } finally {
      vi.useRealTimers();
    }
  });
});
