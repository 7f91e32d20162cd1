// @vitest-environment jsdom
import { describe, expect, test } from "vitest";
import { DOMSerializer } from "prosemirror-model";
import { parseMarkdownSync } from "./parse";
import { parseInWorker } from "./workerParse";
import { firstScreenOf, firstScreenText } from "./firstScreen";

const screenOf = (md: string) => firstScreenOf(parseInWorker(md, null, true).tree);

/** The editor's markup of the whole text, from its schema (a divider is drawn not editable). */
function editorMarkup(md: string): string {
  const doc = parseMarkdownSync(md).doc;
  const box = document.createElement("div");
  box.appendChild(DOMSerializer.fromSchema(doc.type.schema).serializeFragment(doc.content));
  for (const hr of Array.from(box.querySelectorAll("hr"))) hr.setAttribute("contenteditable", "false");
  return box.innerHTML;
}

describe("first screen markup", () => {
  test.each([
    ["headings and marks", "# Title\n\n## Sub *it* **bold** `code`\n\n#### Four ~~gone~~"],
    ["marks nested either way", '***both*** and **a *b* c** and *a **b** c* and [**in** link](https://e.x "t")'],
    ["marks across a link", "**bold [link *em*](u) after**"],
    ["lists", "- one\n- two\n\n1. a\n2. b\n\n7) seven\n8) eight"],
    ["a loose list", "- one\n\n  more\n- two"],
    ["a quote and a divider", "> said\n>\n> again\n\n---\n\nend"],
    ["breaks and entities", "line  \nnext\\\nlast &amp; &lt;b&gt; &copy;"],
    ["text that looks like markup", "a &lt;script&gt;alert(1)&lt;/script&gt; `<img src=x onerror=alert(1)>` \"q\" 'a'"],
  ])("%s: as the editor draws them", (_, md) => {
    expect(screenOf(md)?.html).toBe(editorMarkup(md));
  });

  test.each([
    ["a code block", "# T\n\n```js\nx\n```\n\nafter", "<h1"],
    ["an image", "para\n\n![a](b.png)\n\nafter", '<p data-editor="paragraph">para</p>'],
    ["inline HTML", "# T\n\nsome <b>html</b>", "<h1"],
    ["an HTML block", "# T\n\n<div>x</div>", "<h1"],
    ["a table", "# T\n\n| a |\n|---|\n| b |", "<h1"],
    ["a task list", "# T\n\n- [ ] todo", "<h1"],
    ["a nested list", "# T\n\n- a\n  - b", "<h1"],
    ["a formula", "# T\n\n$$\nx\n$$", "<h1"],
    ["a fifth-level heading", "# T\n\n##### Five", "<h1"],
  ])("stops before %s", (_, md, starts) => {
    const screen = screenOf(md)!;
    expect(screen.blocks).toBe(1);
    expect(screen.html.startsWith(starts)).toBe(true);
  });

  test("answers nothing when the first block is drawn by a view of its own", () => {
    expect(screenOf("```\ncode\n```\n\n# After")).toBeNull();
    expect(screenOf("---\ntitle: x\n---\n\n# After")).toBeNull();
  });

  test("marks bare addresses as the editor's view decorates them, outside links only", () => {
    const deco = (href: string, text: string) =>
      `<span data-editor="link" data-href="${href}" data-editor-decoration="true" class="md-autolink">${text}</span>`;
    expect(
      screenOf(
        "See (https://e.x/a_b). and **www.e.x** or `a@e.x`, [https://e.x](https://e.x) &lt;https://e.x/?q=&quot;&gt;",
      )?.html,
    ).toBe(
      '<p data-editor="paragraph">See (' +
        deco("https://e.x/a_b)", "https://e.x/a_b)") +
        ". and " +
        `<strong data-editor="bold">${deco("http://www.e.x", "www.e.x")}</strong> or ` +
        `<code data-editor="inline-code">${deco("mailto:a@e.x", "a@e.x")}</code>, ` +
        '<a data-editor="link" href="https://e.x">https://e.x</a> &lt;' +
        deco("https://e.x/?q=", "https://e.x/?q=") +
        '"&gt;</p>',
    );
  });

  test("leaves an unsafe link address out", () => {
    expect(screenOf("[x](javascript:alert(1))")?.html).toBe(
      '<p data-editor="paragraph"><a data-editor="link">x</a></p>',
    );
  });

  test("cuts a long text where its blocks read as in the whole, and not where a definition may change them", () => {
    const para = "Some words in a paragraph of text.\n\n";
    const long = "# Title\n\n" + para.repeat(400);
    const head = firstScreenText(long)!;
    expect(head.length).toBeLessThan(long.length);
    expect(long.startsWith(head)).toBe(true);
    expect(head.endsWith("\n\n")).toBe(true);
    expect(firstScreenText(long + "[a]: https://e.x\n")).toBeNull();
    expect(firstScreenText("# Short\n")).toBe("# Short\n");
  });
});
