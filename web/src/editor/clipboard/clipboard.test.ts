// @vitest-environment jsdom
import { Slice } from "prosemirror-model";
import { TextSelection } from "prosemirror-state";
import type { EditorView } from "prosemirror-view";
import { afterEach, describe, expect, it, vi } from "vitest";
import { preferencesPort } from "../../ports/preferences";
import type { EditorSession } from "../editorSession";
import { sessionWith } from "../testing/testSession";
import { mergeFrontmatter } from "./frontmatterMerge";

let session: EditorSession | null = null;
afterEach(() => {
  session?.destroy();
  session = null;
  preferencesPort().setPreference("clipboardCopyFormat", "markdown");
});

function clipboard(entries: Record<string, string>) {
  const stored: Record<string, string> = { ...entries };
  return {
    types: Object.keys(stored),
    files: [] as File[],
    getData: (type: string) => stored[type] ?? "",
    setData: (type: string, value: string) => void (stored[type] = value),
    stored,
  };
}

function paste(view: EditorView, entries: Record<string, string>): boolean {
  const event = { clipboardData: clipboard(entries), preventDefault: () => undefined } as unknown as ClipboardEvent;
  return view.someProp("handlePaste", (f) => f(view, event, Slice.empty)) ?? false;
}

function copy(view: EditorView) {
  const data = clipboard({});
  const event = { clipboardData: data, preventDefault: () => undefined } as unknown as ClipboardEvent;
  const handled = view.someProp("handleDOMEvents", (handlers) => handlers.copy?.(view, event));
  return { handled, data: data.stored };
}

/** Puts the cursor (or a range) around the first occurrence of a text. */
function select(view: EditorView, text: string, length = 0) {
  let at = -1;
  view.state.doc.descendants((node, pos) => {
    if (at < 0 && node.isText && node.text!.includes(text)) at = pos + node.text!.indexOf(text);
  });
  view.dispatch(view.state.tr.setSelection(TextSelection.create(view.state.doc, at, at + length)));
}

const settled = (s: EditorSession, expected: string) => vi.waitFor(() => expect(s.getMarkdown()).toBe(expected));

describe("pasting", () => {
  it("makes a list of pasted list lines in an empty paragraph", async () => {
    session = await sessionWith("");
    expect(paste(session.view, { "text/plain": "- a\n- b" })).toBe(true);
    await settled(session, "- a\n- b\n");
  });

  it("merges one pasted line into the paragraph at the cursor", async () => {
    session = await sessionWith("hello world\n");
    select(session.view, "world", 5);
    paste(session.view, { "text/plain": "**big** planet" });
    await settled(session, "hello **big** planet\n");
    expect(session.view.state.doc.childCount).toBe(1);
  });

  it.each([
    ["a trailing blank", "INSERTED ", "INSERTED text\n"],
    ["a leading blank", " after", "text after\n"],
  ])("keeps %s of a line pasted into a paragraph", async (_, pasted, expected) => {
    session = await sessionWith("text\n");
    const at = pasted.startsWith(" ") ? 5 : 1;
    session.view.dispatch(session.view.state.tr.setSelection(TextSelection.create(session.view.state.doc, at)));
    paste(session.view, { "text/plain": pasted });
    await settled(session, expected);
  });

  it("makes a code block of a code editor's clipboard in another language", async () => {
    session = await sessionWith("intro\n");
    select(session.view, "intro", 5);
    paste(session.view, {
      "text/plain": "def f():\r\n  return 1",
      "vscode-editor-data": JSON.stringify({ mode: "python" }),
    });
    await settled(session, "```python\ndef f():\n  return 1\n```\n");
  });

  it("merges pasted front matter into the document's and pastes the rest", async () => {
    session = await sessionWith("---\ntitle: A # kept\nauthor: me\n---\n\ntext\n");
    select(session.view, "text", 4);
    paste(session.view, { "text/plain": "---\ntitle: B\ntags: [x]\n_private: 1\n---\nmore" });
    await settled(session, "---\ntitle: B\nauthor: me\ntags: [x]\n---\n\nmore\n");
  });

  it("puts pasted front matter on top of a document that has none, never where the cursor is", async () => {
    session = await sessionWith("first\n\nsecond\n");
    select(session.view, "second", 6);
    paste(session.view, { "text/plain": "---\ntitle: New\n---\n\nthird" });
    await settled(session, "---\ntitle: New\n---\n\nfirst\n\nthird\n");
  });

  it("sanitises pasted HTML and merges a front-matter block it carries into the document's", async () => {
    session = await sessionWith("---\ntitle: A\n---\n\ntext\n");
    select(session.view, "text", 4);
    paste(session.view, {
      "text/html":
        '<section data-editor="yaml" data-yaml="title: A\nextra: 1"></section><p onclick="x()"><a href="java&#10;script:alert(1)">bad</a> <a href="https://ok.example">ok</a></p>',
    });
    await settled(session, "---\ntitle: A\nextra: 1\n---\n\nbad [ok](https://ok.example)\n");
    expect(session.view.dom.innerHTML).not.toContain("onclick");
    expect(session.view.dom.querySelector("a:not([href])")?.textContent ?? "").toBe("");
  });

  it("takes pair-written mark tags by their whole name only", async () => {
    session = await sessionWith("");
    paste(session.view, { "text/plain": "a <super>x</super> <u>y</u> <use>z</use>" });
    await settled(session, "a <super>x</super> <u>y</u> <use>z</use>\n");
    expect([...session.view.dom.querySelectorAll("u")].map((u) => u.textContent)).toEqual(["y"]);
    expect(session.view.dom.querySelector("sup")).toBeNull();
  });
});

describe("copying", () => {
  it("puts Markdown (or the bare text, by preference) and a span of HTML on a text copy", async () => {
    session = await sessionWith("a **bold** word\n");
    select(session.view, "bold", 4);
    const markdown = copy(session.view);
    expect(markdown.handled).toBe(true);
    expect(markdown.data["text/plain"]).toBe("**bold**");
    expect(markdown.data["text/html"]).toMatch(/^<span><strong[^>]*>bold<\/strong><\/span>$/);
    preferencesPort().setPreference("clipboardCopyFormat", "plain");
    expect(copy(session.view).data["text/plain"]).toBe("bold");
  });

  it("copies text out of a code block as the code itself", async () => {
    session = await sessionWith("```js\nconst a = 1;\nconst b = 2;\n```\n");
    select(session.view, "a = 1;\nconst b", 14);
    expect(copy(session.view).data["text/plain"]).toBe("a = 1;\nconst b");
  });
});

describe("merging front matter", () => {
  it("refuses what it cannot write as one line and keeps the document's text otherwise", () => {
    const merged = mergeFrontmatter(
      "list:\n  - a\nname: x\n_editor: title=T|1|0|1",
      "list: [b]\nname: y\n_editor: title=U|1|0|1;name=N|1|1|1",
    );
    expect(merged.refused).toEqual(["list"]);
    expect(merged.applied).toEqual(["name", "_editor"]);
    expect(merged.text).toBe("list:\n  - a\nname: y\n_editor: title=T|1|0|1;name=N|1|1|1");
  });
});
