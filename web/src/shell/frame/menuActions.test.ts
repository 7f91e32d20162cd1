// @vitest-environment jsdom
import { afterEach, describe, expect, it } from "vitest";
import { redo, undo } from "prosemirror-history";
import type { EditorSession } from "../../editor/editorSession";
import { sessionWith, toEndOfFirstBlock, type, unmountSession } from "../../editor/testing/testSession";
import { editorPort, type EditorManager, type EditorPort } from "../../ports/editor";
import { exportPublishPort } from "../../ports/exportPublish";
import { mediaPort } from "../../ports/media";
import { insertTable } from "../../editor/tables/tableCommands";
import { toggleLinkFootnotes } from "../../editor/footnotes/footnoteCommands";
import { createMenuActions } from "./menuActions";

let mounted: EditorSession | null = null;
afterEach(async () => {
  await unmountSession(mounted);
  mounted = null;
});

/** The menu's commands over a real editor session (or none); the editor features given are installed, the others not. */
async function actionsOver(
  markdown: string | null,
  options: { clipboard?: () => Promise<string>; frontmatter?: boolean; editor?: Partial<EditorPort> } = {},
) {
  const session = markdown === null ? null : await sessionWith(markdown);
  mounted = session;
  const pasted: string[] = [];
  const copies: string[] = [];
  const manager = {
    getState: () => ({
      view: session?.view ?? null,
      commands: session
        ? {
            undo: () => undo(session.view.state, session.view.dispatch),
            redo: () => redo(session.view.state, session.view.dispatch),
          }
        : null,
      selectionState: null,
    }),
    getInstance: () =>
      session
        ? {
            view: session.view,
            setMarkdown: (t: string) => session.setMarkdown(t),
            getMarkdown: () => session.getMarkdown(),
          }
        : null,
    setMarkdown: async (text: string) => session?.setMarkdown(text),
    requestSave: async () => false,
  } as unknown as EditorManager;
  const editor: EditorPort = {
    ...editorPort(),
    pasteClipboardText: (_view, text) => void pasted.push(text),
    markdownReference: (path, dir) => `[${path.split("/").pop()}](${dir ? path.slice(dir.length + 1) : path})`,
    activeDocumentDir: () => "/notes",
    pasteMarkdown: async (view, text) => void view.dispatch(view.state.tr.insertText(text)),
    copyToClipboardAction: async ({ label, doneTitle, payload }) => {
      copies.push(`${label}|${doneTitle}|${(await payload()).text}`);
      return true;
    },
    ...options.editor,
  };
  const actions = createMenuActions({
    manager: () => manager,
    editor: () => editor,
    media: () => ({ ...mediaPort(), isFrontmatterNodeSelection: () => options.frontmatter === true }),
    exports: exportPublishPort,
    readClipboard: options.clipboard ?? (async () => "from the clipboard"),
    text: (key, vars) => (vars ? `${key} ${JSON.stringify(vars)}` : key),
  });
  const settle = () => new Promise((r) => setTimeout(r, 0));
  return { session, actions, pasted, copies, settle };
}

describe("the menu's editing commands", () => {
  it("Clear is one undo step: typing just before it stays, Undo brings the text back whole", async () => {
    const { session, actions, settle } = await actionsOver("first line");
    const view = session!.view;
    toEndOfFirstBlock(view);
    type(view, " and more");
    expect(actions.runClear()).toBe(true);
    await settle();
    expect(session!.getMarkdown().trim()).toBe("");
    // Typing right after the clearing is a step of its own as well.
    type(view, "x");
    expect(actions.runUndo()).toBe(true);
    expect(session!.getMarkdown().trim()).toBe("");
    expect(actions.runUndo()).toBe(true);
    expect(session!.getMarkdown().trim()).toBe("first line and more");
    expect(actions.runRedo()).toBe(true);
    expect(session!.getMarkdown().trim()).toBe("");
  });

  it.each([
    "runClear",
    "runInsertImage",
    "runInsertFormula",
    "runInsertTable",
    "runInsertChart",
    "runLinkFootnotes",
    "runInsertFootnote",
  ] as const)("%s answers false without an editor and with the front matter selected", async (name) => {
    expect((await actionsOver(null)).actions[name]()).toBe(false);
    const { session, actions } = await actionsOver("text", { frontmatter: true });
    expect(actions[name]()).toBe(false);
    expect(session!.getMarkdown().trim()).toBe("text");
  });

  it("Table and Link footnotes run the editor's own commands at the cursor", async () => {
    const { session, actions } = await actionsOver("see [site](https://example.com)", {
      editor: {
        insertTable: (view, rows, columns) => insertTable(view, rows, columns),
        toggleLinkFootnotes: (view) => void toggleLinkFootnotes(view),
      },
    });
    expect(actions.runLinkFootnotes()).toBe(true);
    expect(session!.getMarkdown()).toBe("see [site](https://example.com)[^1]\n\n[^1]: site: https://example.com\n");
    toEndOfFirstBlock(session!.view);
    expect(actions.runInsertTable()).toBe(true);
    const table = session!
      .getMarkdown()
      .split("\n")
      .filter((line) => line.startsWith("|"));
    // A header row, the delimiter row and two body rows, three columns each.
    expect(table).toHaveLength(4);
    expect(table.every((line) => line.split("|").length === 5)).toBe(true);
  });

  it("Image, Formula and Chart answer false while their features are not installed", async () => {
    const { session, actions } = await actionsOver("text");
    expect([actions.runInsertImage(), actions.runInsertFormula(), actions.runInsertChart()]).toEqual([
      false,
      false,
      false,
    ]);
    expect(session!.getMarkdown().trim()).toBe("text");
  });

  it("Find and Replace without an editor change nothing and answer true; Undo and Redo without commands answer false", async () => {
    const { actions } = await actionsOver(null);
    expect([
      actions.runFind(),
      actions.runReplace(),
      actions.runUndo(),
      actions.runRedo(),
      actions.runCopyPlainText(),
    ]).toEqual([true, true, false, false, false]);
  });

  it("Paste pastes the clipboard's text, and answers false when it cannot be read or the front matter is selected", async () => {
    const ok = await actionsOver("text");
    expect(await ok.actions.runPaste()).toBe(true);
    expect(ok.pasted).toEqual(["from the clipboard"]);
    const refused = await actionsOver("text", { clipboard: () => Promise.reject(new Error("denied")) });
    expect(await refused.actions.runPaste()).toBe(false);
    const guarded = await actionsOver("text", { frontmatter: true });
    expect(await guarded.actions.runPaste()).toBe(false);
    expect([...refused.pasted, ...guarded.pasted]).toEqual([]);
  });

  it("a file reference is inserted at the cursor, refused without a document, an empty path or in the front matter", async () => {
    expect(await (await actionsOver(null)).actions.insertPathReference("/notes/a.md")).toBe("no-document");
    const { session, actions } = await actionsOver("text");
    expect(await actions.insertPathReference("")).toBe("no-document");
    toEndOfFirstBlock(session!.view);
    expect(await actions.insertPathReference("/notes/sub/a.md")).toBe("inserted");
    expect(session!.view.state.doc.textContent).toBe("text[a.md](sub/a.md)");
    expect(await (await actionsOver("text", { frontmatter: true })).actions.insertPathReference("/notes/a.md")).toBe(
      "frontmatter",
    );
  });

  it("copying references copies one per line with their count, and nothing for an empty list", async () => {
    const { actions, copies, settle } = await actionsOver(null);
    actions.copyPathReferences([]);
    actions.copyPathReferences(["/notes/a.md", "/notes/b/c.png"]);
    await settle();
    expect(copies).toEqual([
      'editor:clipboard.copying|shell:workspace.copiedReference {"count":2}|[a.md](a.md)\n[c.png](b/c.png)',
    ]);
  });
});
