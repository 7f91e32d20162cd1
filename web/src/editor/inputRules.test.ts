// @vitest-environment jsdom
import { afterEach, describe, expect, it } from "vitest";
import type { EditorSession } from "./editorSession";
import { sessionWith, type } from "./testing/testSession";

let session: EditorSession | null = null;
afterEach(() => {
  session?.destroy();
  session = null;
});

async function typed(text: string, options: { rulesOn?: boolean } = {}) {
  session = await sessionWith("", {
    preferences: {
      inputRulesEnabled: () => options.rulesOn !== false,
      spellcheck: () => false,
      subscribe: () => () => undefined,
    },
  });
  type(session.view, text);
  return session;
}

const firstBlock = (s: EditorSession) => s.view.state.doc.firstChild!;

describe("typed Markdown becomes formatting", () => {
  it.each([
    ["bold, then plain typing", "**bold**x", "**bold**x\n"],
    ["italic", "an *word* here", "an *word* here\n"],
    ["inline code", "run `ls` now", "run `ls` now\n"],
    ["strikethrough", "~~gone~~ ok", "~~gone~~ ok\n"],
    [
      "a link keeps its text linked to the target",
      "see [docs](https://example.com/a) now",
      "see [docs](https://example.com/a) now\n",
    ],
    ["highlight", "==key==", "<mark>key</mark>\n"],
    ["superscript", "x<sup>2</sup>", "x<sup>2</sup>\n"],
  ])("%s", async (_name, input, markdown) => {
    const s = await typed(input);
    expect(s.getMarkdown()).toBe(markdown);
  });

  it.each([
    ["italic", "https://example.com/_a_ x"],
    ["strikethrough", "http://a.io/~~x~~ y"],
    ["bold", "see http://a.io/**x** y"],
  ])("a web address does not set off %s", async (_name, input) => {
    const s = await typed(input);
    expect(firstBlock(s).textContent).toBe(input);
    expect(firstBlock(s).childCount).toBe(1);
    expect(firstBlock(s).firstChild!.marks).toEqual([]);
  });

  it("the character typed after a bold word is not bold", async () => {
    const s = await typed("**b**c");
    const para = firstBlock(s);
    expect(para.child(0).marks.map((m) => m.type.name)).toEqual(["strong"]);
    expect(para.child(1).text).toBe("c");
    expect(para.child(1).marks).toEqual([]);
  });

  it("an image rule makes an image, not a link", async () => {
    // After text, so that the image stays inline (alone in its paragraph it becomes a block image).
    const s = await typed("see ![cat](c.png)");
    const node = firstBlock(s).lastChild!;
    expect(node.type.name).toBe("image");
    expect(node.attrs).toMatchObject({ src: "c.png", alt: "cat" });
  });
});

describe("typed Markdown makes blocks", () => {
  it.each([
    ["# ", "heading", { level: 1 }],
    ["####### ", "heading", { level: 6 }],
    ["```js ", "code_block", { params: "js" }],
    ["``` ", "code_block", { params: "" }],
    ["- ", "bullet_list", {}],
    ["3. ", "ordered_list", { order: 3 }],
    ["> ", "blockquote", {}],
    ["---", "hr", {}],
  ])("%j makes a %s", async (input, typeName, attrs) => {
    const s = await typed(input);
    expect(firstBlock(s).type.name).toBe(typeName);
    expect(firstBlock(s).attrs).toMatchObject(attrs);
  });

  it("upper-case letters in a fence language do not set the rule off", async () => {
    const s = await typed("```JS ");
    expect(firstBlock(s).type.name).toBe("paragraph");
    expect(firstBlock(s).textContent).toBe("```JS ");
  });

  it.each([
    ["- [x] ", true],
    ["- [ ] ", false],
  ])("%j in a list item sets checked %s and removes the typed text", async (input, checked) => {
    const s = await typed(input + "task");
    const item = firstBlock(s).firstChild!;
    expect(item.attrs.checked).toBe(checked);
    expect(item.textContent).toBe("task");
  });

  it("with input rules switched off, # and a blank stay as typed", async () => {
    const s = await typed("# **b** ", { rulesOn: false });
    expect(firstBlock(s).type.name).toBe("paragraph");
    expect(firstBlock(s).textContent).toBe("# **b** ");
  });

  it("block rules do nothing over inline code", async () => {
    const s = await typed("`x` and `");
    type(s.view, "");
    const code = s.view.state.schema.marks.code;
    // The cursor sits after inline code; "- " there is plain text.
    s.view.dispatch(s.view.state.tr.insertText("- ", 1).addMark(1, 3, code.create()));
    expect(firstBlock(s).type.name).toBe("paragraph");
  });
});
