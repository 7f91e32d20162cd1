// @vitest-environment jsdom
import { afterEach, describe, expect, it } from "vitest";
import type { EditorState } from "prosemirror-state";
import type { EditorSession } from "../editorSession";
import { selectText, sessionWith } from "../testing/testSession";
import { registerRichBlockInserts } from "../blocks";
import { insertActionFor, type InsertActionId } from "../insertActions";
import { slashCommands } from "../slash/slashCommands";
import { buildContextMenu, type MenuContext, type MenuNode } from "./contextMenuItems";
import { runMarkButton } from "./SelectionToolbar";
import { selectionQualifies } from "./selectionToolbarPlugin";

let session: EditorSession | null = null;
afterEach(() => {
  session?.destroy();
  session = null;
});

/** A session with `text` selected, or the cursor after it (`empty`). */
async function selecting(markdown: string, text: string, empty = false): Promise<EditorState> {
  session = await sessionWith(markdown);
  selectText(session.view, text, empty);
  return session.view.state;
}

/** The menu as keys: submenus as "key[children]", the clipboard row as "key(items)", dividers as "|". */
function shape(nodes: readonly MenuNode[]): string[] {
  return nodes.map((n) =>
    n.kind === "divider"
      ? "|"
      : n.kind === "row"
        ? `${n.key}(${n.items.map((i) => i.key).join(",")})`
        : n.children
          ? `${n.key}[${shape(n.children).join(" ")}]`
          : n.key,
  );
}

const menu = (state: EditorState, context: MenuContext) => shape(buildContextMenu(state, context));
const keys = (items: string[]) => items.join(" ");

describe("the editor's context menu", () => {
  it("in an empty paragraph offers the table and the inserts; in a non-empty one without selection it does not", async () => {
    session = await sessionWith("");
    const empty = menu(session.view.state, "empty");
    session.destroy();
    expect(keys(empty)).toContain(
      "insert-menu[convert-table insertLink insertHorizontalRule insertFootnote insertEmoji]",
    );
    const inText = menu(await selecting("some text", "some", true), "empty");
    expect(keys(inText)).not.toContain("insert-menu");
    expect(keys(inText)).not.toContain("convert-table");
    expect(inText).toEqual([
      "paste",
      "|",
      "paste-as-plain",
      "|",
      "selectAll",
      "|",
      "undo",
      "redo",
      "|",
      expect.stringMatching(/^convert\[/),
    ]);
  });

  it("for a selection offers the clipboard row, copy-as, convert, link and the selection inserts, divided once between entries", async () => {
    const items = menu(await selecting("some text", "some"), "selected");
    expect(items).toEqual([
      "clipboard(copy,cut,paste)",
      "|",
      "copy-as[copy-as-markdown copy-as-plain]",
      "|",
      "paste-as-plain",
      "|",
      "selectAll",
      "|",
      expect.stringMatching(
        /^convert\[convert-heading\[convert-h1 .*\] \| convert-blockquote convert-codeblock convert-paragraph \| convert-bullet-list/,
      ),
      "|",
      "insertLink",
      "|",
      "insert-menu-selected[insertFootnote insertEmoji]",
    ]);
  });

  it("in code offers neither conversions nor inserts", async () => {
    const items = keys(menu(await selecting("```\ncode here\n```\n", "code", true), "empty"));
    expect(items).not.toContain("convert");
    expect(items).not.toContain("insert");
    expect(items).toContain("selectAll");
  });

  it("in a list item adds indent and outdent, disabled where they cannot run", async () => {
    const nodes = buildContextMenu(await selecting("- one\n", "one", true), "empty");
    const indent = nodes.find((n) => n.kind === "item" && n.key === "indent-list") as Extract<
      MenuNode,
      { kind: "item" }
    >;
    const dedent = nodes.find((n) => n.kind === "item" && n.key === "dedent-list") as Extract<
      MenuNode,
      { kind: "item" }
    >;
    expect(indent.disabled).toBe(true);
    expect(dedent.disabled).toBe(false);
  });

  it("plugin items follow the definitions; one whose key is taken is dropped", async () => {
    const state = await selecting("some text", "some");
    const items = shape(
      buildContextMenu(state, "selected", [
        { key: "selectAll", label: "again", run: () => undefined },
        { key: "ask-ai", label: "Ask", run: () => undefined },
        { key: "only-empty", label: "x", contexts: ["empty"], run: () => undefined },
      ]),
    );
    expect(items.filter((k) => k === "selectAll")).toHaveLength(1);
    expect(items[items.length - 1]).toBe("ask-ai");
    expect(items).not.toContain("only-empty");
  });
});

describe("the selection toolbar", () => {
  it("opens for text but not for a selection inside a code block", async () => {
    expect(selectionQualifies(await selecting("plain words", "words"))).toBe(true);
    expect(selectionQualifies(await selecting("```\nsome code\n```\n", "code"))).toBe(false);
  });

  it("superscript over subscript text replaces the subscript", async () => {
    await selecting("H<sub>2</sub>O", "2");
    expect(runMarkButton(session!.view, "sup")).toBe(true);
    expect(session!.getMarkdown()).toBe("H<sup>2</sup>O\n");
  });
});

describe("the formula and diagram inserts", () => {
  it("once registered are offered by the context and slash menus, each inserting its block, and leave with their removal", async () => {
    const remove = registerRichBlockInserts();
    session = await sessionWith("");
    const { view } = session;
    const slashIds = () => slashCommands(view.state.schema).map((c) => c.id);
    try {
      expect(keys(menu(view.state, "empty"))).toContain("insertInlineMath insertDisplayMath insertMermaid]");
      expect(slashIds()).toEqual(expect.arrayContaining(["inline-math", "display-math", "mermaid"]));
      const cases: Array<[InsertActionId, string]> = [
        ["inlineMath", "inlineMath"],
        ["displayMath", "math"],
        ["mermaid", "mermaid"],
      ];
      for (const [id, node] of cases) {
        expect(insertActionFor(id)!(view)).toBe(true);
        const names: string[] = [];
        view.state.doc.descendants((n) => void names.push(n.type.name));
        expect(names, id).toContain(node);
      }
    } finally {
      remove();
    }
    expect(keys(menu(view.state, "empty"))).not.toContain("insertMermaid");
    expect(slashIds()).not.toContain("mermaid");
  });
});
