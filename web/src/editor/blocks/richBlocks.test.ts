// @vitest-environment jsdom
import { afterEach, describe, expect, test, vi } from "vitest";
import { NodeSelection, TextSelection } from "prosemirror-state";
import type { EditorSession } from "../editorSession";
import { sessionWith, type } from "../testing/testSession";
import { detectKey } from "../code/toolbarState";
import { defaultDiagram } from "../diagram/plugin";
import { injectFrontmatterDates, setFrontmatterEditorSource } from "../frontMatter/blockState";

let session: EditorSession | null = null;
afterEach(() => {
  session?.destroy();
  session = null;
  setFrontmatterEditorSource(() => null);
  vi.restoreAllMocks();
});

const quiet = () => {
  vi.spyOn(console, "info").mockImplementation(() => undefined);
  vi.spyOn(console, "warn").mockImplementation(() => undefined);
};

const until = async (check: () => boolean) => {
  for (let i = 0; i < 100 && !check(); i++) await new Promise((r) => setTimeout(r, 10));
  expect(check()).toBe(true);
};

describe("code blocks", () => {
  test("a guessed language labels the block but is never written into it", async () => {
    quiet();
    const md = 'Intro\n\n```\nfn main() { println!("hi"); }\n```\n';
    session = await sessionWith(md);
    const view = session.view;
    let codePos = -1;
    view.state.doc.forEach((n, pos) => {
      if (n.type.name === "code_block") codePos = pos;
    });
    view.dispatch(view.state.tr.setSelection(TextSelection.create(view.state.doc, codePos + 2)));
    await until(() => (detectKey.getState(view.state)?.find().length ?? 0) > 0);
    expect(view.state.doc.nodeAt(codePos)!.attrs.params).toBe("");
    expect(view.dom.querySelector('[data-editor="code-block"] .code-block-lang')?.textContent).toBe("plaintext");
    expect(session.getMarkdown()).toBe(md);
  });

  test("the block view keeps the language attributes and the header", async () => {
    quiet();
    session = await sessionWith("<!-- @node:codeBlock showLang=false -->\n```js\nx\n```\n\n```py\ny\n```\n");
    const [hidden, shown] = [...session.view.dom.querySelectorAll<HTMLElement>('section[data-editor="code-block"]')];
    expect(hidden.dataset).toMatchObject({ language: "js", showLang: "false" });
    expect(hidden.querySelector<HTMLElement>(".code-block-header")!.hidden).toBe(true);
    expect(shown.querySelector(".code-block-lang")?.textContent).toBe("py");
    expect(shown.querySelector("pre.hljs.code-block-pre > code")?.textContent).toBe("y");
  });
});

describe("formulas typed as Markdown", () => {
  test("$a$ becomes an inline formula and $$a$$ a block formula", async () => {
    quiet();
    session = await sessionWith("");
    type(session.view, "x $a$");
    const para = session.view.state.doc.firstChild!;
    expect(para.child(1).type.name).toBe("inlineMath");
    expect(para.child(1).attrs.formula).toBe("a");
    session.view.dispatch(session.view.state.tr.setSelection(TextSelection.atEnd(session.view.state.doc)));
    session.view.dispatch(session.view.state.tr.split(session.view.state.selection.from));
    type(session.view, "$$b$$");
    const names: string[] = [];
    session.view.state.doc.forEach((n) => names.push(n.type.name));
    expect(names).toContain("math");
    expect(names.filter((n) => n === "inlineMath")).toEqual([]);
  });
});

describe("table of contents", () => {
  test("lists the headings and follows them as they change", async () => {
    quiet();
    session = await sessionWith("<!-- @node:toc -->\n\n# One\n\n## Two\n");
    const items = () =>
      [...session!.view.dom.querySelectorAll(".toc-node-item")].map((li) => [
        li.getAttribute("aria-label"),
        li.textContent,
      ]);
    expect(items().map((i) => i[1])).toEqual(["One", "Two"]);
    const view = session.view;
    const headingEnd = view.state.doc.child(0).nodeSize + 1 + "One".length;
    view.dispatch(view.state.tr.insertText(" more", headingEnd));
    expect(items().map((i) => i[1])).toEqual(["One more", "Two"]);
  });
});

describe("front matter", () => {
  test("text typed while the block is selected lands after it, and the block stays first", async () => {
    quiet();
    session = await sessionWith("---\ntitle: T\n---\n\nBody\n");
    const view = session.view;
    view.dispatch(view.state.tr.setSelection(NodeSelection.create(view.state.doc, 0)));
    type(view, "X");
    expect(view.state.doc.firstChild!.type.name).toBe("yaml_frontmatter");
    expect(view.state.doc.child(1).textContent).toBe("XBody");
    const block = view.state.doc.firstChild!;
    const tr = view.state.tr.delete(0, block.nodeSize);
    tr.insert(tr.doc.content.size, block);
    view.dispatch(tr);
    expect(view.state.doc.firstChild!.type.name).toBe("yaml_frontmatter");
  });

  test("a save's date stamp is written into the editor too, so the editor and the file agree", async () => {
    quiet();
    const md = "---\ntitle: T\nupdated: 2020-01-01 00:00:00\n---\n\nBody edited\n";
    session = await sessionWith(md);
    setFrontmatterEditorSource(() => session!.view);
    const stamped = injectFrontmatterDates(md, { previousContent: md.replace(" edited", "") });
    expect(stamped).not.toBe(md);
    expect(stamped).toMatch(/^---\ntitle: T\nupdated: \d{4}-\d\d-\d\d \d\d:\d\d:\d\d\n---\n\nBody edited\n$/);
    expect(session.getMarkdown()).toBe(stamped);
  });
});

describe("insert commands", () => {
  test("the registry offers the rich blocks' inserts", async () => {
    quiet();
    session = await sessionWith("");
    expect(session.protocols.commands.list()).toEqual(
      expect.arrayContaining(["insertMermaid", "insertDisplayMath", "insertInlineMath", "insertToc"]),
    );
    expect(session.protocols.commands.execute("insertMermaid")).toBe(true);
    expect(session.view.state.doc.firstChild!.attrs.code).toBe(defaultDiagram());
  });
});
