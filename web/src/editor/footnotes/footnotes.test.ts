// @vitest-environment jsdom
import { afterEach, describe, expect, it } from "vitest";
import type { EditorSession } from "../editorSession";
import { selectText, sessionWith, type } from "../testing/testSession";
import {
  insertFootnoteReference,
  saveFootnoteContent,
  setFootnoteTitle,
  toggleLinkFootnotes,
} from "./footnoteCommands";
import { footnoteBubble, footnoteRefs } from "./footnoteState";

let session: EditorSession | null = null;
afterEach(() => {
  session?.destroy();
  session = null;
  footnoteBubble.set(null);
});

const cursorAfter = (s: EditorSession, text: string) => selectText(s.view, text, true);

const shown = (s: EditorSession) =>
  [...s.view.dom.querySelectorAll("sup[data-editor=footnote-sup]")].map((el) => el.textContent);

const SOURCE =
  "Intro[^note] here.\n\nMiddle[^1].\n\nLast paragraph.\n\n[^note]: A *custom* note with [a link](https://example.com).\n[^1]: Plain `code` note.\n";

describe("labels after edits", () => {
  it("an edit numbers the references in document order; the definitions keep their text and their place under the new labels", async () => {
    session = await sessionWith(SOURCE);
    cursorAfter(session, "Last paragraph");
    type(session.view, "!");
    expect(session.getMarkdown()).toBe(
      "Intro[^1] here.\n\nMiddle[^2].\n\nLast paragraph!.\n\n[^1]: A *custom* note with [a link](https://example.com).\n[^2]: Plain `code` note.\n",
    );
    expect(shown(session)).toEqual(["[1]", "[2]"]);
  });

  it("deleting the first of three footnotes renumbers the others, rewrites their labels and leaves no definition behind", async () => {
    const source = "A[^1].\n\nB[^2].\n\nC[^3].\n\nLast.\n\n[^1]: one\n[^2]: two\n[^3]: *three*\n";
    session = await sessionWith(source);
    const first = footnoteRefs(session.view.state.doc)[0];
    session.view.dispatch(session.view.state.tr.delete(first.pos, first.pos + 1));
    expect(footnoteRefs(session.view.state.doc).map((r) => [r.id, r.content])).toEqual([
      ["1", "two"],
      ["2", "three"],
    ]);
    expect(session.getMarkdown()).toBe("A.\n\nB[^1].\n\nC[^2].\n\nLast.\n\n[^1]: two\n[^2]: *three*\n");
  });

  it("a new footnote takes its place's number, the caret goes after it, and its definition follows the others", async () => {
    session = await sessionWith(SOURCE);
    cursorAfter(session, "Last paragraph");
    expect(insertFootnoteReference(session.view)).toBe(true);
    const ref = footnoteRefs(session.view.state.doc)[2];
    expect(ref.id).toBe("3");
    expect(footnoteBubble.get()).toMatchObject({ from: ref.pos, ordinal: 3, fresh: true });
    // Typing goes on after the marker.
    type(session.view, " end");
    expect(session.view.state.doc.textBetween(0, session.view.state.doc.content.size, "|", "^")).toContain(
      "Last paragraph^ end.",
    );
    saveFootnoteContent(session.view, footnoteRefs(session.view.state.doc)[2].pos, "  third  ");
    expect(session.getMarkdown()).toBe(
      "Intro[^1] here.\n\nMiddle[^2].\n\nLast paragraph[^3] end.\n\n[^1]: A *custom* note with [a link](https://example.com).\n[^2]: Plain `code` note.\n[^3]: third\n",
    );
  });

  it.each([
    ["inserted from the command", (s: EditorSession) => insertFootnoteReference(s.view)],
    [
      "pasted in a paragraph",
      (s: EditorSession) => {
        const { state } = s.view;
        const ref = state.schema.nodes.footnoteRef.create({ id: "9", content: "pasted" });
        const paragraph = state.schema.nodes.paragraph.create(null, [state.schema.text("Pasted"), ref]);
        s.view.dispatch(state.tr.replaceSelectionWith(paragraph));
      },
    ],
  ])("a document without footnotes numbers and lists its first one %s, after typing", async (_how, add) => {
    session = await sessionWith("One.\n\nTwo.\n");
    cursorAfter(session, "Two");
    type(session.view, " more");
    expect(shown(session)).toEqual([]);
    add(session);
    expect(footnoteRefs(session.view.state.doc).map((r) => r.id)).toEqual(["1"]);
    expect(shown(session)).toEqual(["[1]"]);
    expect(session.view.dom.parentElement?.querySelector(".footnote-content")).not.toBeNull();
  });

  it("a copied reference gets the next number and keeps it when its note changes; the original paragraph is not rewritten", async () => {
    session = await sessionWith("One[^1].\n\nTwo.\n\n[^1]: first\n");
    const { view } = session;
    const original = footnoteRefs(view.state.doc)[0];
    cursorAfter(session, "Two");
    view.dispatch(view.state.tr.insert(view.state.selection.from, view.state.doc.nodeAt(original.pos)!));
    const copy = footnoteRefs(view.state.doc)[1];
    expect(copy.id).toBe("2");
    saveFootnoteContent(view, copy.pos, "second");
    expect(footnoteRefs(view.state.doc).map((r) => [r.id, r.content])).toEqual([
      ["1", "first"],
      ["2", "second"],
    ]);
    const out = session.getMarkdown();
    expect(out.startsWith("One[^1].\n\n")).toBe(true);
    expect(out).toContain("Two[^2].");
    expect(out).toContain("[^1]: first");
    expect(out).toContain("[^2]: second");
    expect(out.match(/^\[\^/gm)).toHaveLength(2);
  });

  it("an unchanged note saved from the bubble changes nothing", async () => {
    session = await sessionWith(SOURCE);
    const ref = footnoteRefs(session.view.state.doc)[0];
    saveFootnoteContent(session.view, ref.pos, ref.content);
    expect(session.getMarkdown()).toBe(SOURCE);
  });

  it("an empty note deletes its reference", async () => {
    session = await sessionWith("One[^1].\n\n[^1]: first\n");
    const ref = footnoteRefs(session.view.state.doc)[0];
    saveFootnoteContent(session.view, ref.pos, "   ");
    expect(footnoteRefs(session.view.state.doc)).toEqual([]);
  });
});

describe("link footnotes", () => {
  it("adds a numbered note after every link run, and removes them again", async () => {
    session = await sessionWith("See [site](https://a.example) and [**other**](https://b.example).\n");
    const original = session.view.state.doc;
    expect(toggleLinkFootnotes(session.view)).toBe(true);
    expect(footnoteRefs(session.view.state.doc).map((r) => [r.id, r.content])).toEqual([
      ["1", "site: https://a.example"],
      ["2", "other: https://b.example"],
    ]);
    toggleLinkFootnotes(session.view);
    expect(footnoteRefs(session.view.state.doc)).toEqual([]);
    // The same content again; the edited paragraph is written in the writer's own form.
    expect(session.view.state.doc.eq(original)).toBe(true);
    expect(session.getMarkdown()).toMatch(
      /^See \[site\]\(https:\/\/a\.example\) and (\[\*\*other\*\*\]|\*\*\[other\])\(https:\/\/b\.example\)(\*\*)?\.\n$/,
    );
  });
});

describe("the footer", () => {
  it("lists the notes in order, set as text, and the section title from the document", async () => {
    session = await sessionWith('A[^1] b[^x].\n\n<!-- @node:footnote title="Notes" -->\n\n[^1]: first\n[^x]: second\n');
    saveFootnoteContent(session.view, footnoteRefs(session.view.state.doc)[0].pos, "<img src=x onerror=alert(1)>");
    const footer = session.view.dom.querySelector("[data-editor=footnote-desc]")!;
    expect(footer.querySelector(".footnote-header")!.textContent).toBe("Notes");
    expect([...footer.querySelectorAll(".footnote-content")].map((el) => el.textContent)).toEqual([
      "<img src=x onerror=alert(1)>",
      "second",
    ]);
    expect(footer.querySelector("img")).toBeNull();
  });

  it("setting the default title removes the title directive from the file", async () => {
    session = await sessionWith('A[^1].\n\n<!-- @node:footnote title="Notes" -->\n\n[^1]: n\n');
    expect(setFootnoteTitle(session.view, "引用与注解")).toBe("reset");
    expect(session.getMarkdown()).not.toContain("@node:footnote");
    expect(setFootnoteTitle(session.view, '  "Mine"\n')).toBe("saved");
    expect(session.getMarkdown()).toContain('<!-- @node:footnote title="Mine" -->');
  });
});
