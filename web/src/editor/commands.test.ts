// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from "vitest";
import { TextSelection } from "prosemirror-state";
import type { EditorSession } from "./editorSession";
import { NodeSelection } from "prosemirror-state";
import { insertBlockNode } from "./commands";
import { DiagramView } from "./diagram/view";
import { computeSelectionState } from "./selectionState";
import { press, selectText, sessionWith, type } from "./testing/testSession";

let session: EditorSession | null = null;
afterEach(() => {
  session?.destroy();
  session = null;
  vi.useRealTimers();
});

/** A session with `text` selected (or, for an empty selection, the cursor after it). */
async function selecting(markdown: string, text: string, empty = false): Promise<EditorSession> {
  session = await sessionWith(markdown);
  selectText(session.view, text, empty);
  return session;
}

const run = (s: EditorSession, name: string) => s.protocols.commands.execute(name);

describe("superscript and subscript", () => {
  it("subscript on superscript text replaces it; toggling again removes it", async () => {
    const s = await selecting("x<sup>2</sup>", "2");
    expect(run(s, "toggleSub")).toBe(true);
    expect(s.getMarkdown()).toBe("x<sub>2</sub>\n");
    expect(run(s, "toggleSub")).toBe(true);
    expect(s.getMarkdown()).toBe("x2\n");
  });

  it("at an empty selection the stored marks never hold both", async () => {
    const s = await selecting("x", "x", true);
    run(s, "toggleSup");
    run(s, "toggleSub");
    expect(computeSelectionState(s.view.state).selection.marks).toEqual(["sub"]);
  });
});

describe("lists", () => {
  it("toggleBulletList in a task list makes its items plain and keeps the list", async () => {
    const s = await selecting("- [x] a\n- [ ] b\n", "a", true);
    run(s, "toggleBulletList");
    // The file wrote its bullets with "-": the list is written back the same way.
    expect(s.getMarkdown()).toBe("- a\n- b\n");
  });

  it("toggleTaskList on an ordered item with an empty selection makes the list a bullet list of unchecked tasks", async () => {
    const s = await selecting("1. a\n2. b\n", "a", true);
    run(s, "toggleTaskList");
    expect(s.getMarkdown()).toBe("* [ ] a\n* [ ] b\n");
  });

  it("toggleTaskList outside a list wraps the paragraph as an unchecked task", async () => {
    const s = await selecting("todo", "todo", true);
    run(s, "toggleTaskList");
    expect(s.getMarkdown()).toBe("* [ ] todo\n");
  });

  it("toggleOrderedList on a bullet list turns it into an ordered list", async () => {
    const s = await selecting("- a\n- b\n", "b", true);
    run(s, "toggleOrderedList");
    expect(s.getMarkdown()).toBe("1. a\n2. b\n");
  });
});

describe("blocks", () => {
  it("insertParagraph puts an empty paragraph after the enclosing code block", async () => {
    const s = await selecting("```\ncode\n```\n\nlast", "code", true);
    expect(run(s, "insertParagraph")).toBe(true);
    type(s.view, "between");
    expect(s.getMarkdown()).toBe("```\ncode\n```\n\nbetween\n\nlast");
  });

  it("insertParagraph outside any container answers false", async () => {
    const s = await selecting("plain", "plain", true);
    expect(run(s, "insertParagraph")).toBe(false);
  });

  it("toggleBlockquote wraps, and inside a quote lifts out", async () => {
    const s = await selecting("quote me", "quote me", true);
    run(s, "toggleBlockquote");
    expect(s.getMarkdown()).toBe("> quote me\n");
    run(s, "toggleBlockquote");
    // The paragraph is the one loaded, so its text comes back as it stood.
    expect(s.getMarkdown()).toBe("quote me");
  });
});

describe("inserting a block leaves a text cursor after it, never a selection of the next block", () => {
  const image = (s: EditorSession, src: string) => s.view.state.schema.nodes.blockImage!.create({ src });
  const diagram = (s: EditorSession) => s.view.state.schema.nodes.mermaid!.create({ code: "graph TD\n  A --> B" });

  it("two images put between a paragraph and an image keep the image after them", async () => {
    const s = await selecting("Intro text.\n\n![pic](pic.png)\n\nAfter.\n", "Intro text.", true);
    press(s.view, "Enter");
    insertBlockNode(s.view, image(s, "one.png"));
    insertBlockNode(s.view, image(s, "two.png"));
    const md = s.getMarkdown();
    expect(md).toContain("pic.png");
    expect(md.indexOf("one.png")).toBeLessThan(md.indexOf("two.png"));
    expect(md.indexOf("two.png")).toBeLessThan(md.indexOf("pic.png"));
  });

  it("text typed after a diagram put before another diagram goes into a paragraph between them", async () => {
    const s = await selecting("Alpha\n\n```mermaid\ngraph LR\n  X --> Y\n```\n", "Alpha", true);
    insertBlockNode(s.view, diagram(s));
    type(s.view, "typed");
    const md = s.getMarkdown();
    expect(md).toContain("X --> Y");
    expect(md).toContain("A --> B");
    expect(md.indexOf("A --> B")).toBeLessThan(md.indexOf("typed"));
    expect(md.indexOf("typed")).toBeLessThan(md.indexOf("X --> Y"));
  });

  it("an image put at the end of the document is followed by the cursor in a new paragraph", async () => {
    const s = await selecting("End.\n", "End.", true);
    insertBlockNode(s.view, image(s, "last.png"));
    expect(s.view.state.selection).toBeInstanceOf(TextSelection);
    type(s.view, "after");
    expect(s.getMarkdown()).toMatch(/last\.png[^\n]*\)\n\nafter\n$/);
  });
});

describe("keys on a selected diagram", () => {
  it.each(["Space", "Enter"])("%s opens its editor and leaves the document as it is", async (key) => {
    const open = vi.spyOn(DiagramView.prototype, "openEditor").mockImplementation(() => undefined);
    const s = await selecting("Alpha\n\n```mermaid\ngraph LR\n  X --> Y\n```\n", "Alpha", true);
    const before = s.getMarkdown();
    s.view.dispatch(
      s.view.state.tr.setSelection(NodeSelection.create(s.view.state.doc, s.view.state.doc.firstChild!.nodeSize)),
    );
    expect(press(s.view, key === "Space" ? " " : key)).toBe(true);
    expect(open).toHaveBeenCalledTimes(1);
    expect(s.getMarkdown()).toBe(before);
    open.mockRestore();
  });
});

describe("marks", () => {
  it("clear formatting removes every mark in the range", async () => {
    const s = await selecting("**a *b* ~~c~~**", "a");
    s.view.dispatch(
      s.view.state.tr.setSelection(
        TextSelection.create(s.view.state.doc, 1, s.view.state.doc.firstChild!.nodeSize - 1),
      ),
    );
    expect(run(s, "clearFormatting")).toBe(true);
    expect(s.getMarkdown()).toBe("a b c\n");
  });

  it("convertAutolinkToLink links the bare address under the cursor", async () => {
    const s = await selecting("go to https://example.com/x today", "example", true);
    expect(run(s, "convertAutolinkToLink")).toBe(true);
    expect(s.getMarkdown()).toBe("go to <https://example.com/x> today\n");
  });

  it("the link command removes a link the cursor stands in", async () => {
    const s = await selecting("[text](https://a.io)", "te", true);
    expect(run(s, "toggleLinkOrOpenTooltip")).toBe(true);
    expect(s.getMarkdown()).toBe("text\n");
  });
});

describe("two spaces leave a mark", () => {
  const space = (s: EditorSession) => {
    if (!press(s.view, " ")) type(s.view, " ");
  };

  it("the second space within 500 ms leaves bold and no space remains", async () => {
    vi.useFakeTimers({ toFake: ["Date"] });
    const s = await selecting("**bold**", "bold", true);
    space(s);
    vi.advanceTimersByTime(200);
    space(s);
    type(s.view, "plain");
    expect(s.getMarkdown()).toBe("**bold**plain\n");
  });

  it("two spaces more than 500 ms apart type two spaces in bold", async () => {
    vi.useFakeTimers({ toFake: ["Date"] });
    const s = await selecting("**bold**", "bold", true);
    space(s);
    vi.advanceTimersByTime(600);
    space(s);
    type(s.view, "x");
    const para = s.view.state.doc.firstChild!;
    expect(para.childCount).toBe(1);
    expect(para.textContent).toBe("bold  x");
  });
});
