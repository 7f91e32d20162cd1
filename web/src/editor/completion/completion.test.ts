// @vitest-environment jsdom
import { afterEach, beforeAll, describe, expect, it } from "vitest";
import { initI18n, translate } from "../../i18n";
import type { EditorSession } from "../editorSession";
import { emojiPicker, RECENTS_MAX, searchEmoji, withRecent } from "../emoji/emojiStore";
import { EMOJI, EMOJI_CATEGORIES } from "../emoji/emojiTable";
import { closeSlashMenu, groupSizes, moveInGrid, slashMenu } from "../slash/slashPlugin";
import { press, selectText, sessionWith, toEndOfFirstBlock, type } from "../testing/testSession";
import { closeFormatCompletion, formatCompletion } from "./autocompletePlugin";

let session: EditorSession | null = null;
// The slash filter matches the translated texts.
beforeAll(() => initI18n());
afterEach(() => {
  session?.destroy();
  session = null;
  closeFormatCompletion();
  closeSlashMenu();
  emojiPicker.set(null);
});

/** A session with the cursor at the end of the first text holding `text` (or of the first block). */
async function at(markdown: string, text?: string): Promise<EditorSession> {
  session = await sessionWith(markdown);
  if (text) selectText(session.view, text, true);
  else toEndOfFirstBlock(session.view);
  return session;
}

const offered = () => formatCompletion.get()?.items.map((i) => i.match) ?? [];
const slashIds = () => slashMenu.get()?.shown.map((c) => c.id) ?? [];

describe("format completion", () => {
  it("# at the start of a paragraph offers H1 … H6 and the paragraph item; in the middle of a line nothing", async () => {
    const s = await at("\n");
    type(s.view, "#");
    expect(offered()).toEqual(["#", "##", "###", "####", "#####", "######", "# "]);
    closeFormatCompletion();
    s.destroy();
    const t = await at("some text");
    type(t.view, " #");
    expect(formatCompletion.get()).toBeNull();
  });

  it("block items are not offered in a table cell", async () => {
    const s = await at("| a | b |\n| - | - |\n| c | d |\n", "c");
    type(s.view, " -");
    expect(formatCompletion.get()).toBeNull();
  });

  it("typing filters the items and Enter runs the exact match after removing what was typed", async () => {
    const s = await at("\n");
    type(s.view, "###");
    expect(offered()).toEqual(["###", "####", "#####", "######"]);
    expect(press(s.view, "Enter")).toBe(true);
    expect(s.view.state.doc.firstChild!.type.name).toBe("heading");
    expect(s.view.state.doc.firstChild!.attrs.level).toBe(3);
    expect(s.view.state.doc.firstChild!.textContent).toBe("");
  });

  it("$ offers the inline and the display formula; Enter on $$ puts a display formula where the dollars were", async () => {
    const s = await at("Sum");
    type(s.view, " $");
    expect(offered()).toEqual(["$", "$$"]);
    type(s.view, "$");
    expect(offered()).toEqual(["$$"]);
    expect(press(s.view, "Enter")).toBe(true);
    expect(s.view.state.doc.firstChild!.textContent).toBe("Sum ");
    expect(s.view.state.doc.child(1).type.name).toBe("math");
  });

  it(": opens the emoji picker at the colon; typing on in the document filters it and Enter inserts", async () => {
    const s = await at("say");
    type(s.view, " :");
    expect(emojiPicker.get()).toEqual({ triggerPos: 5, query: "", active: 0 });
    expect(formatCompletion.get()).toBeNull();
    type(s.view, "smi");
    expect(emojiPicker.get()).toMatchObject({ query: "smi" });
    expect(press(s.view, "ArrowDown")).toBe(true);
    expect(press(s.view, "Enter")).toBe(true);
    expect(emojiPicker.get()).toBeNull();
    expect(s.getMarkdown()).toBe(`say :${searchEmoji("smi")[1].name}:\n`);
  });

  it("a blank after the colon closes the emoji picker and the text stays as typed", async () => {
    const s = await at("Note");
    type(s.view, ": x");
    expect(emojiPicker.get()).toBeNull();
    expect(s.getMarkdown()).toBe("Note: x\n");
  });
});

describe("slash menu", () => {
  it("offers the empty-block commands in an empty paragraph, the formatting ones after text", async () => {
    const s = await at("\n");
    type(s.view, "/");
    expect(slashIds()).toEqual(
      expect.arrayContaining(["paragraph", "heading-1", "bullet-list", "table", "divider", "footnote", "emoji"]),
    );
    expect(slashIds()).not.toContain("bold");
    closeSlashMenu();
    s.destroy();
    const t = await at("some text");
    type(t.view, " /");
    expect(slashIds()).toEqual(expect.arrayContaining(["bold", "italic", "link", "footnote"]));
    expect(slashIds()).not.toContain("heading-1");
    expect(slashIds()).not.toContain("table");
  });

  it("in a list item offers the indents, with text the formatting commands, without text the paragraph", async () => {
    const s = await at("- item\n", "item");
    type(s.view, " /");
    expect(slashIds()).toEqual(expect.arrayContaining(["indent-list", "dedent-list", "bold"]));
    expect(slashIds()).not.toContain("paragraph");
    expect(slashIds()[0]).toBe("indent-list");
  });

  it("in a table drops headings, lists, code blocks, quotes and dividers", async () => {
    const s = await at("| a | b |\n| - | - |\n| c | d |\n", "c");
    type(s.view, " /");
    const ids = slashIds();
    expect(ids.length).toBeGreaterThan(0);
    for (const dropped of ["heading-1", "bullet-list", "task-list", "code-block", "blockquote", "divider"])
      expect(ids).not.toContain(dropped);
  });

  it("a filter narrows the commands, one without a match shows the empty state, deleting the slash closes the menu", async () => {
    const s = await at("\n");
    type(s.view, `/${translate("editor:slash.table.label").slice(0, 3)}`);
    expect(slashIds()).toContain("table");
    expect(slashIds()).not.toContain("heading-1");
    type(s.view, "qqq");
    expect(slashMenu.get()).not.toBeNull();
    expect(slashIds()).toEqual([]);
    s.view.dispatch(s.view.state.tr.delete(slashMenu.get()!.triggerPos, s.view.state.selection.from));
    expect(slashMenu.get()).toBeNull();
  });

  it("moves on a grid of four columns within groups and across them", () => {
    const sizes = [6, 3];
    expect(moveInGrid(sizes, 1, 1)).toBe(5);
    expect(moveInGrid(sizes, 5, 1)).toBe(7);
    expect(moveInGrid(sizes, 3, 1)).toBe(5);
    expect(moveInGrid(sizes, 7, 1)).toBe(1);
    expect(moveInGrid(sizes, 6, -1)).toBe(4);
    expect(moveInGrid(sizes, 2, -1)).toBe(8);
    expect(groupSizes({ filter: "x", shown: new Array(5).fill({}) })).toEqual([5]);
  });
});

describe("emoji", () => {
  it("has 393 shortcodes in eight categories, none twice", () => {
    expect(EMOJI).toHaveLength(393);
    expect(EMOJI_CATEGORIES).toEqual([
      "smileys",
      "people",
      "hearts",
      "animals",
      "food",
      "activities",
      "objects",
      "symbols",
    ]);
    expect(new Set(EMOJI.map((e) => e.name)).size).toBe(393);
  });

  it(":smi finds smile, smiley and smiling_imp but not grinning", () => {
    const names = searchEmoji(":smi").map((e) => e.name);
    expect(names).toEqual(expect.arrayContaining(["smile", "smiley", "smiling_imp"]));
    expect(names).not.toContain("grinning");
  });

  it("the recent list keeps at most twelve, most recent first, without repeats", () => {
    let list: string[] = [];
    for (let i = 0; i < 20; i++) list = withRecent(list, `:e${i}:`);
    list = withRecent(list, ":e10:");
    expect(list).toHaveLength(RECENTS_MAX);
    expect(list[0]).toBe(":e10:");
    expect(new Set(list).size).toBe(list.length);
  });

  it("a typed shortcode of the table becomes an emoji node, an unknown one stays text", async () => {
    const s = await at("\n");
    type(s.view, "hi :smiling_imp: :nope:");
    const names: string[] = [];
    s.view.state.doc.descendants((n) => void names.push(n.type.name));
    expect(names.filter((n) => n === "emoji")).toHaveLength(1);
    expect(s.getMarkdown()).toBe("hi :smiling_imp: :nope:\n");
  });
});
