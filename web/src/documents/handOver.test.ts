import { describe, expect, it } from "vitest";
import { createObservable } from "../base/observable";
import { EMPTY_SESSION_STATE, type DocumentSessionState } from "../ports/documents";
import { followHandOvers } from "./handOver";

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
