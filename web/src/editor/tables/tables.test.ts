// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from "vitest";
import { Slice } from "prosemirror-model";
import { TextSelection } from "prosemirror-state";
import type { EditorSession } from "../editorSession";
import { selectText, sessionWith, type } from "../testing/testSession";
import { cutTable } from "./tableClipboard";
import { addColumnAfter, addRowBefore, deleteRow, insertTable, setAlign } from "./tableCommands";

// The window's action runner without its notifications (they would render after the test DOM is gone).
vi.mock("../../ui/actions", () => ({
  runExclusive: async (_options: unknown, body: (ctx: unknown) => Promise<unknown>) =>
    body({ isCancelled: () => false, setProgress: () => undefined }),
  showNotice: () => undefined,
}));

let session: EditorSession | null = null;
afterEach(() => {
  session?.destroy();
  session = null;
  vi.unstubAllGlobals();
});

const TABLE = "| h1 | h2 |\n| --- | --- |\n| a | b |\n| c | d |\n";

/** A session over the Markdown with the cursor in the cell holding `text`. */
async function inCell(markdown: string, text: string): Promise<EditorSession> {
  session = await sessionWith(markdown);
  selectText(session.view, text, true);
  return session;
}

const cellTypes = (s: EditorSession) => {
  const rows: string[][] = [];
  s.view.state.doc.firstChild!.forEach((row) => {
    const cells: string[] = [];
    row.forEach((cell) => cells.push(`${cell.type.name === "table_header" ? "th" : "td"}:${cell.textContent}`));
    rows.push(cells);
  });
  return rows;
};

describe("the header row", () => {
  it("a row added above the header becomes the empty header and the old header the first body row", async () => {
    const s = await inCell(TABLE, "h1");
    expect(addRowBefore(s.view)).toBe(true);
    expect(cellTypes(s)).toEqual([
      ["th:", "th:"],
      ["td:h1", "td:h2"],
      ["td:a", "td:b"],
      ["td:c", "td:d"],
    ]);
    expect(s.getMarkdown()).toBe("|    |    |\n| -- | -- |\n| h1 | h2 |\n| a  | b  |\n| c  | d  |\n");
  });

  it("deleting the header row promotes the next row and the Markdown keeps a header", async () => {
    const s = await inCell(TABLE, "h2");
    expect(deleteRow(s.view)).toBe(true);
    expect(cellTypes(s)).toEqual([
      ["th:a", "th:b"],
      ["td:c", "td:d"],
    ]);
    expect(s.getMarkdown()).toBe("| a | b |\n| - | - |\n| c | d |\n");
  });

  it("a column added to a body row gets a header cell in the first row", async () => {
    const s = await inCell(TABLE, "b");
    expect(addColumnAfter(s.view)).toBe(true);
    expect(cellTypes(s).map((row) => row[2])).toEqual(["th:", "td:", "td:"]);
  });
});

describe("writing cells", () => {
  it("two paragraphs in a cell are one line with <br> and read back as two paragraphs", async () => {
    const s = await inCell(TABLE, "a");
    s.view.dispatch(s.view.state.tr.split(s.view.state.selection.from));
    type(s.view, "x");
    const written = s.getMarkdown();
    expect(written).toContain("| a<br>x | b  |");
    const again = await sessionWith(written);
    const cell = again.view.state.doc.firstChild!.child(1).child(0);
    expect(cell.childCount).toBe(2);
    expect([cell.child(0).textContent, cell.child(1).textContent]).toEqual(["a", "x"]);
    again.destroy();
  });

  it.each([
    ["left", "| h1 | h2 |\n| -- | -- |"],
    ["center", "| h1 | h2 |\n| :-: | -- |"],
    ["right", "| h1 | h2 |\n| -: | -- |"],
  ] as const)("a column aligned %s is written with its delimiter", async (align, head) => {
    const s = await inCell(TABLE, "a");
    expect(setAlign(s.view, align)).toBe(true);
    expect(s.getMarkdown().split("\n").slice(0, 2).join("\n").replace(/ +/g, " ").replace(/-+/g, "-")).toBe(
      head.replace(/ +/g, " ").replace(/-+/g, "-"),
    );
    expect(setAlign(s.view, align)).toBe(false);
  });

  it("a list and a code block pasted into a cell become paragraphs that keep their text", async () => {
    const s = await inCell(TABLE, "a");
    const pasted = await s.parseDetached("- one\n- two\n\n```\nx = 1\n```\n");
    s.view.dispatch(s.view.state.tr.replaceSelection(new Slice(pasted.doc.content, 0, 0)));
    const cell = s.view.state.doc.firstChild!.child(1).child(0);
    const kinds: string[] = [];
    cell.forEach((child) => kinds.push(child.type.name));
    expect(new Set(kinds)).toEqual(new Set(["paragraph"]));
    const line = s.getMarkdown().split("\n")[2];
    expect(line).toMatch(/one<br>two<br>`x = 1`/);
  });
});

describe("inserting a table", () => {
  it("with a range selected, goes after the block holding the selection's end and takes the cursor", async () => {
    session = await sessionWith("first\n\nsecond\n");
    const s = session;
    s.view.dispatch(s.view.state.tr.setSelection(TextSelection.create(s.view.state.doc, 1, 4)));
    expect(insertTable(s.view, 2, 2)).toBe(true);
    expect(s.view.state.doc.child(1).type.name).toBe("table");
    expect(s.view.state.selection.$from.parent.type.name).toBe("paragraph");
    expect(s.view.state.selection.$from.node(-1).type.name).toBe("table_header");
    expect(s.getMarkdown()).toBe("first\n\n|   |   |\n| - | - |\n|   |   |\n\nsecond\n");
  });
});

describe("cutting a table", () => {
  const COPIED = "| h1 | h2 |\n| -- | -- |\n| a  | b  |\n| c  | d  |\n";
  /** A clipboard that runs `during` while it writes. */
  const clipboardDoing = (during: () => void) => {
    const written: string[] = [];
    vi.stubGlobal("navigator", {
      ...navigator,
      clipboard: {
        writeText: async (text: string) => {
          during();
          written.push(text);
        },
      },
    });
    return written;
  };

  it("copies the table as Markdown and deletes it", async () => {
    const s = await inCell("before\n\n" + TABLE, "a");
    const written = clipboardDoing(() => undefined);
    expect(await cutTable(s.view)).toBe(true);
    expect(written).toEqual([COPIED]);
    expect(s.getMarkdown()).toBe("before\n");
  });

  it("only copies when the cursor moved while copying", async () => {
    const s = await inCell("before\n\n" + TABLE, "a");
    const written = clipboardDoing(() =>
      s.view.dispatch(s.view.state.tr.setSelection(TextSelection.create(s.view.state.doc, 2))),
    );
    expect(await cutTable(s.view)).toBe(false);
    expect(written).toEqual([COPIED]);
    expect(s.getMarkdown()).toBe("before\n\n" + TABLE);
  });
});
