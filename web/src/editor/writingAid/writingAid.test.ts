// @vitest-environment jsdom
import { afterEach, describe, expect, it } from "vitest";
import { NodeSelection, TextSelection } from "prosemirror-state";
import type { EditorSession } from "../editorSession";
import { sessionWith } from "../testing/testSession";
import {
  activeBlockRange,
  alphaOf,
  clampTypewriterAnchor,
  featherOf,
  filmAlpha,
  focusColourOf,
  focusEdges,
  typewriterStep,
  veilColour,
  washAlpha,
} from "./writingAidRules";

let session: EditorSession | null = null;
afterEach(() => {
  session?.destroy();
  session = null;
});

describe("writing-aid settings are kept in range", () => {
  it.each([
    [clampTypewriterAnchor, 5, 10],
    [clampTypewriterAnchor, 95, 90],
    [clampTypewriterAnchor, "x", 38],
    [filmAlpha, 150, 1],
    [filmAlpha, undefined, 0.75],
    [washAlpha, -3, 0],
    [washAlpha, 40, 0.4],
    [featherOf, 12.6, 13],
    [featherOf, 99, 60],
    [featherOf, null, 0],
  ] as Array<[(v: unknown) => number, unknown, number]>)("%o(%o) is %o", (f, input, want) =>
    expect(f(input)).toBe(want),
  );

  it("falls back to the text colour for auto and for colours that are not hex", () => {
    expect(focusColourOf("#2bae85")).toBe("#2bae85");
    expect(focusColourOf("#abc")).toBe("#abc");
    for (const c of ["auto", "red", "#12345", "rgb(1,2,3)"]) expect(focusColourOf(c)).toBe("var(--color-text)");
  });

  it("veils with the paper, or the container background when the paper is see-through", () => {
    expect(alphaOf("transparent")).toBe(0);
    expect(alphaOf("rgba(1, 2, 3, 0.5)")).toBe(0.5);
    expect(alphaOf("rgb(1 2 3 / 40%)")).toBe(0.4);
    expect(alphaOf("#fff")).toBe(1);
    expect(veilColour("rgb(255, 255, 255)", 0.75)).toBe("color-mix(in srgb, rgb(255, 255, 255) 75%, transparent)");
    expect(veilColour("rgba(255, 255, 255, 0.1)", 0.5)).toBe(
      "color-mix(in srgb, var(--color-bg-container) 50%, transparent)",
    );
    expect(veilColour("#fff", 0)).toBeNull();
    expect(focusEdges(100, 180, 0, 1000)).toEqual({ top: 100, bottom: 180, fadeTop: 100, fadeBottom: 180 });
    expect(focusEdges(20, 980, 60, 1000)).toEqual({ top: 20, bottom: 980, fadeTop: 0, fadeBottom: 1000 });
  });

  it("scrolls the caret line to the anchor, within the scroller's range", () => {
    expect(typewriterStep(500, 0, 1000, 38, 200, 2000)).toBe(120);
    expect(typewriterStep(380, 0, 1000, 38, 200, 2000)).toBe(0);
    expect(typewriterStep(100, 0, 1000, 90, 50, 2000)).toBe(-50);
  });
});

describe("the active block range", () => {
  const doc = "Block 0\n\nBlock 1\n\nBlock 2\n\nBlock 3\n\nBlock 4\n\nBlock 5\n";
  const startOf = (s: EditorSession, index: number) => {
    let pos = 0;
    for (let i = 0; i < index; i++) pos += s.view.state.doc.child(i).nodeSize;
    return pos;
  };

  it("covers the top-level blocks from the selection's start to its end", async () => {
    session = await sessionWith(doc);
    const { view } = session;
    view.dispatch(
      view.state.tr.setSelection(
        TextSelection.create(view.state.doc, startOf(session, 2) + 3, startOf(session, 5) + 3),
      ),
    );
    expect(activeBlockRange(view.state)).toEqual({ startIndex: 2, endIndex: 5 });
    view.dispatch(view.state.tr.setSelection(TextSelection.create(view.state.doc, startOf(session, 1) + 2)));
    expect(activeBlockRange(view.state)).toEqual({ startIndex: 1, endIndex: 1 });
  });

  it("a node selection of one block makes only that block active", async () => {
    session = await sessionWith(doc);
    const { view } = session;
    view.dispatch(view.state.tr.setSelection(NodeSelection.create(view.state.doc, startOf(session, 3))));
    expect(activeBlockRange(view.state)).toEqual({ startIndex: 3, endIndex: 3 });
  });
});
