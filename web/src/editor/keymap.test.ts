// @vitest-environment jsdom
import { afterEach, describe, expect, it } from "vitest";
import { TextSelection } from "prosemirror-state";
import { CellSelection } from "prosemirror-tables";
import type { EditorSession } from "./editorSession";
import { press, sessionWith, type } from "./testing/testSession";

let session: EditorSession | null = null;
afterEach(() => {
  session?.destroy();
  session = null;
});

/** A session showing the Markdown with the cursor at the end of the first text matching `at`. */
async function at(markdown: string, text: string): Promise<EditorSession> {
  session = await sessionWith(markdown);
  const { doc } = session.view.state;
  let pos = -1;
  doc.descendants((node, p) => {
    if (pos < 0 && node.isText && node.text!.includes(text)) pos = p + node.text!.indexOf(text) + text.length;
    return pos < 0;
  });
  if (pos < 0) throw new Error(`no ${text}`);
  session.view.dispatch(session.view.state.tr.setSelection(TextSelection.create(doc, pos)));
  return session;
}

const md = (s: EditorSession) => s.getMarkdown();

describe("Enter", () => {
  it.each([
    ["a checked task item goes on checked", "- [x] done", "done", true],
    ["an unchecked task item goes on unchecked", "- [ ] todo", "todo", false],
    ["a plain item goes on plain", "- item", "item", null],
  ])("%s", async (_name, markdown, text, checked) => {
    const s = await at(markdown, text);
    press(s.view, "Enter");
    type(s.view, "next");
    const list = s.view.state.doc.firstChild!;
    expect(list.childCount).toBe(2);
    expect(list.child(1).attrs.checked).toBe(checked);
    expect(list.child(1).textContent).toBe("next");
  });

  it("turns an empty heading into a paragraph", async () => {
    session = await sessionWith("");
    type(session.view, "## ");
    press(session.view, "Enter");
    expect(session.view.state.doc.firstChild!.type.name).toBe("paragraph");
  });

  it("at the end of a code block ending in two line breaks leaves the block", async () => {
    const s = await at("```\ncode\n```", "code");
    type(s.view, "\n\n");
    press(s.view, "Enter");
    type(s.view, "after");
    expect(md(s)).toBe("```\ncode\n```\n\nafter\n");
  });
});

describe("block keys", () => {
  it("Backspace in the only, empty paragraph of a quote replaces the quote with a paragraph", async () => {
    session = await sessionWith("");
    type(session.view, "> ");
    expect(session.view.state.doc.firstChild!.type.name).toBe("blockquote");
    press(session.view, "Backspace");
    expect(session.view.state.doc.firstChild!.type.name).toBe("paragraph");
  });

  it.each([
    ["Mod-Alt-2", "## Title\n"],
    ["Mod-Alt-0", "Title\n"],
  ])("%s sets the text block's level", async (chord, markdown) => {
    const s = await at("# Title", "Title");
    press(s.view, chord);
    expect(md(s)).toBe(markdown);
  });

  it("Mod-Alt-8 on a paragraph with text keeps the text and adds the list after it", async () => {
    const s = await at("keep me", "keep me");
    press(s.view, "Mod-Alt-8");
    type(s.view, "item");
    expect(md(s)).toBe("keep me\n\n* item\n");
  });

  it("Tab and Shift-Tab indent and outdent a code line by two blanks", async () => {
    const s = await at("```\nline\n```", "line");
    s.view.dispatch(s.view.state.tr.setSelection(TextSelection.create(s.view.state.doc, 1)));
    expect(press(s.view, "Tab")).toBe(true);
    expect(s.view.state.doc.firstChild!.textContent).toBe("  line");
    press(s.view, "Shift-Tab");
    expect(s.view.state.doc.firstChild!.textContent).toBe("line");
  });

  it("Tab outside lists and code stays in the editor", async () => {
    const s = await at("plain", "plain");
    expect(press(s.view, "Tab")).toBe(true);
    expect(md(s)).toBe("plain");
  });

  it("Mod-a in a table selects its cells first, then the whole document", async () => {
    const s = await at("intro\n\n| a | b |\n| - | - |\n| c | d |\n", "c");
    press(s.view, "Mod-a");
    expect(s.view.state.selection).toBeInstanceOf(CellSelection);
    expect((s.view.state.selection as CellSelection).ranges.length).toBe(4);
    press(s.view, "Mod-a");
    expect(s.view.state.selection.from).toBe(0);
    expect(s.view.state.selection.to).toBe(s.view.state.doc.content.size);
  });

  it("Mod-z undoes typing and Mod-y redoes it", async () => {
    const s = await at("text", "text");
    type(s.view, " more");
    press(s.view, "Mod-z");
    expect(md(s)).toBe("text\n");
    press(s.view, "Mod-y");
    expect(md(s)).toBe("text more\n");
  });
});
