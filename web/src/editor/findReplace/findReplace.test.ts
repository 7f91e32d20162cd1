// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from "vitest";
import { undo } from "prosemirror-history";
import { TextSelection } from "prosemirror-state";
import type { EditorSession } from "../editorSession";
import { sessionWith, type } from "../testing/testSession";
import { matchesInText } from "./matching";
import {
  DRAW_ALL_MAX,
  drawnIndices,
  closeFindReplace,
  findNext,
  getFindReplaceState,
  openFindReplace,
  replaceAllMatches,
  replaceCurrentMatch,
  setFindCaseSensitive,
  setFindQuery,
  setFindWholeWord,
} from "./findReplacePlugin";
import { findReplaceStore } from "./findReplaceStore";
import { stripMarkdown } from "./pastedText";

let session: EditorSession | null = null;
afterEach(() => {
  session?.destroy();
  session = null;
  vi.useRealTimers();
});

const texts = (s: EditorSession) =>
  getFindReplaceState(s.view)!.matches.map((m) => s.view.state.doc.textBetween(m.from, m.to));

describe("matching", () => {
  it("never crosses a change of formatting", async () => {
    session = await sessionWith("A wo**rd** and a word.\n");
    openFindReplace("word", session.view);
    expect(getFindReplaceState(session.view)!.matches).toHaveLength(1);
    expect(session.view.dom.querySelectorAll(".find-match").length).toBe(1);
  });

  it.each([
    ["word_x", 0],
    ["wordy", 0],
    ["word。", 1],
    ["「word」", 1],
    ["x_word", 0],
    ["词word", 0],
  ] as const)("a whole-word search for word in %s finds %i", (text, count) => {
    expect(matchesInText(text, "word", { caseSensitive: false, wholeWord: true })).toHaveLength(count);
  });

  it("ignores case unless asked, and an empty query finds nothing", async () => {
    session = await sessionWith("Apple apple APPLE\n");
    openFindReplace("apple", session.view);
    expect(texts(session)).toEqual(["Apple", "apple", "APPLE"]);
    setFindCaseSensitive(true, session.view);
    expect(texts(session)).toEqual(["apple"]);
    setFindQuery("", session.view);
    expect(texts(session)).toEqual([]);
    setFindWholeWord(true, session.view);
    expect(findReplaceStore.get()).toMatchObject({
      open: true,
      query: "",
      caseSensitive: true,
      wholeWord: true,
      matchCount: 0,
      currentIndex: -1,
    });
  });

  it("closing and opening again starts with an empty query unless text is selected", async () => {
    session = await sessionWith("one two one\n");
    openFindReplace("one", session.view);
    closeFindReplace(session.view);
    openFindReplace(undefined, session.view);
    expect(getFindReplaceState(session.view)!.query).toBe("");
    closeFindReplace(session.view);
    session.view.dispatch(session.view.state.tr.setSelection(TextSelection.create(session.view.state.doc, 5, 8)));
    openFindReplace(undefined, session.view);
    expect(getFindReplaceState(session.view)!.query).toBe("two");
  });
});

describe("replacing", () => {
  it("replace all with a longer text replaces every match once and is one undo step", async () => {
    const text = "cat, cat and **cat**; concat\n";
    session = await sessionWith(text);
    const { view } = session;
    openFindReplace("cat", view);
    expect(replaceAllMatches("tiger", view)).toBe(4);
    expect(session.getMarkdown()).toBe("tiger, tiger and **tiger**; contiger\n");
    expect(getFindReplaceState(view)!.matches).toEqual([]);
    undo(view.state, view.dispatch);
    expect(session.getMarkdown()).toBe(text);
  });

  it("replacing the current match makes the next one current", async () => {
    session = await sessionWith("a1 a2 a3\n");
    const { view } = session;
    openFindReplace("a", view);
    findNext(view);
    expect(getFindReplaceState(view)!.currentIndex).toBe(1);
    replaceCurrentMatch("b", view);
    expect(session.getMarkdown()).toBe("a1 b2 a3\n");
    const state = getFindReplaceState(view)!;
    expect(
      view.state.doc.textBetween(state.matches[state.currentIndex].from, state.matches[state.currentIndex].to + 1),
    ).toBe("a3");
  });
});

describe("searching while the document changes", () => {
  const paragraph = (i: number) => `Paragraph ${i} holds some ordinary words and a needle here.`;

  it("a small document is searched again at once", async () => {
    session = await sessionWith("needle\n\nhay\n");
    openFindReplace("needle", session.view);
    session.view.dispatch(session.view.state.tr.setSelection(TextSelection.create(session.view.state.doc, 12)));
    type(session.view, " needle");
    expect(getFindReplaceState(session.view)!.matches).toHaveLength(2);
  });

  it("above 20,000 characters an edit filters the matches at once and searches again 120 ms later", async () => {
    const big = Array.from({ length: 520 }, (_, i) => paragraph(i)).join("\n\n") + "\n";
    expect(big.length).toBeGreaterThan(30000);
    session = await sessionWith(big);
    const { view } = session;
    openFindReplace("needle", view);
    expect(getFindReplaceState(view)!.matches).toHaveLength(520);
    vi.useFakeTimers();
    // An edit inside the first match drops it; a new needle is only found by the later search.
    const first = getFindReplaceState(view)!.matches[0];
    view.dispatch(view.state.tr.insertText("X", first.from + 2));
    view.dispatch(view.state.tr.insertText(" needle", view.state.doc.content.size - 1));
    expect(getFindReplaceState(view)!.matches).toHaveLength(519);
    expect(getFindReplaceState(view)!.rescanDue).toBe(true);
    vi.advanceTimersByTime(119);
    expect(getFindReplaceState(view)!.matches).toHaveLength(519);
    vi.advanceTimersByTime(1);
    expect(getFindReplaceState(view)!.matches).toHaveLength(520);
    expect(getFindReplaceState(view)!.rescanDue).toBe(false);
  });
});

describe("drawing many matches", () => {
  const matches = Array.from({ length: 5000 }, (_, i) => ({ from: i * 10, to: i * 10 + 3 }));

  it("draws every match up to the limit", () => {
    expect(drawnIndices(matches.slice(0, DRAW_ALL_MAX), 7, { from: 0, to: 5 })).toHaveLength(DRAW_ALL_MAX);
  });

  it("beyond it draws those in the drawn range and always the current one", () => {
    expect(drawnIndices(matches, 4000, { from: 100, to: 200 })).toEqual([10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 4000]);
  });

  it("without a drawn range draws the matches around the current one", () => {
    const shown = drawnIndices(matches, 3000, null);
    expect(shown).toHaveLength(DRAW_ALL_MAX);
    expect(shown).toContain(3000);
    expect(shown[0]).toBe(3000 - DRAW_ALL_MAX / 2);
  });
});

describe("pasting into the find field", () => {
  it.each([
    ["## **Bold** heading", "Bold heading"],
    ["> - [link text](https://x) and `code`", "link text and code"],
    ["1. ~~gone~~ *it* ![img](a.png)", "gone it"],
    ["snake_case_word", "snake_case_word"],
  ])("%s is pasted as %s", (pasted, expected) => {
    expect(stripMarkdown(pasted).trim()).toBe(expected);
  });
});
