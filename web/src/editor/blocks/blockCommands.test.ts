import type { Command, EditorState } from "prosemirror-state";
import { EditorState as State } from "prosemirror-state";
import { describe, expect, it } from "vitest";
import { createMarkdownContext, parseMarkdownSync, schemaSlice, serializeDocumentResult } from "../../markdown";
import {
  canMoveBlock,
  convertBlock,
  deleteBlock,
  duplicateBlock,
  insertParagraphNear,
  moveBlock,
  type ConvertTarget,
} from "./blockCommands";

const context = createMarkdownContext();
const schema = context.get(schemaSlice);

function stateOf(markdown: string): EditorState {
  return State.create({ doc: parseMarkdownSync(markdown, { context }).doc });
}

const markdownOf = (state: EditorState) => serializeDocumentResult(state.doc, {}, undefined, context, null).markdown;

/** The position of the n-th top-level block. */
function blockPos(state: EditorState, index: number): number {
  let pos = 0;
  for (let i = 0; i < index; i++) pos += state.doc.child(i).nodeSize;
  return pos;
}

function apply(state: EditorState, command: Command): EditorState | null {
  let next: EditorState | null = null;
  const ran = command(state, (tr) => (next = state.apply(tr)));
  return ran ? next : null;
}

describe("converting a block", () => {
  const table: Array<[string, string, ConvertTarget, string | null]> = [
    ["a paragraph to a heading (level 2 by default)", "text\n", { type: "heading" }, "## text\n"],
    ["a heading to the same level: nothing", "## text\n", { type: "heading", level: 2 }, null],
    ["a heading to another level", "## text\n", { type: "heading", level: 4 }, "#### text\n"],
    ["a heading to a code block keeps its text", "# a **b**\n", { type: "code_block" }, "```\na b\n```\n"],
    ["a paragraph to a blockquote", "text\n", { type: "blockquote" }, "> text\n"],
    ["a blockquote to a blockquote becomes a paragraph", "> a\n>\n> b\n", { type: "blockquote" }, "a\\\nb\n"],
    [
      "a two-item task list to a blockquote gives two paragraphs",
      "- [ ] one\n- [x] two\n",
      { type: "blockquote" },
      "> one\n>\n> two\n",
    ],
    ["a bullet list to an ordered list changes its type", "- a\n- b\n", { type: "ordered_list" }, "1. a\n2. b\n"],
    ["a task list to a bullet list makes plain items", "- [x] a\n- [ ] b\n", { type: "bullet_list" }, "* a\n* b\n"],
    ["a bullet list to a bullet list: nothing", "- a\n- b\n", { type: "bullet_list" }, null],
    [
      "a list to a task list: every item an unchecked task",
      "1. a\n2. b\n",
      { type: "task_list" },
      "* [ ] a\n* [ ] b\n",
    ],
    ["a blockquote to a list: one item per child", "> a\n>\n> b\n", { type: "bullet_list" }, "* a\n* b\n"],
    ["a list to a paragraph gathers its text", "- a\n- b\n", { type: "paragraph" }, "a\\\nb\n"],
  ];
  for (const [name, source, target, expected] of table) {
    it(name, () => {
      const state = stateOf(source);
      const next = apply(state, convertBlock(0, target));
      expect(next ? markdownOf(next) : null).toBe(expected);
    });
  }
});

describe("the block menu", () => {
  it("deleting the last remaining block leaves one empty paragraph", () => {
    const next = apply(stateOf("# only\n"), deleteBlock(0))!;
    expect(next.doc.childCount).toBe(1);
    expect(next.doc.firstChild!.type).toBe(schema.nodes.paragraph);
    expect(next.doc.firstChild!.content.size).toBe(0);
  });

  it("cannot move the block below front matter up, nor the last block down", () => {
    const state = stateOf("---\ntitle: x\n---\n\nfirst\n\nsecond\n");
    expect(canMoveBlock(state.doc, blockPos(state, 1), "up")).toBe(false);
    expect(canMoveBlock(state.doc, blockPos(state, 2), "up")).toBe(true);
    expect(canMoveBlock(state.doc, blockPos(state, 2), "down")).toBe(false);
    expect(apply(state, moveBlock(blockPos(state, 1), "up"))).toBeNull();
  });

  it("moves, duplicates and inserts around a block, selecting what moved or was made", () => {
    const state = stateOf("a\n\nb\n\nc\n");
    const moved = apply(state, moveBlock(blockPos(state, 0), "down"))!;
    expect(markdownOf(moved)).toBe("b\n\na\n\nc\n");
    expect(moved.selection.from).toBe(blockPos(moved, 1));
    const duplicated = apply(state, duplicateBlock(blockPos(state, 2)))!;
    expect(markdownOf(duplicated)).toBe("a\n\nb\n\nc\n\nc\n");
    const inserted = apply(state, insertParagraphNear(blockPos(state, 1), "above"))!;
    expect(inserted.doc.child(1).content.size).toBe(0);
    expect(inserted.selection.$from.parent).toBe(inserted.doc.child(1));
  });
});
