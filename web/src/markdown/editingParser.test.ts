// @vitest-environment jsdom
import { afterEach, expect, test } from "vitest";
import { EditorState } from "prosemirror-state";
import { EditorView } from "prosemirror-view";
import { editingDomParser } from "./editingParser";
import { defaultMarkdownContext, parseMarkdownSync } from "./parse";
import { serializeDocumentResult } from "./serialize";

const context = defaultMarkdownContext();
let view: EditorView | null = null;
afterEach(() => {
  view?.destroy();
  view = null;
});

/** Changes the paragraph's text node as the browser does when a key is typed, and lets the view read it back. */
function typeInDom(v: EditorView, paragraph: number, edit: (text: string) => string): void {
  const text = v.dom.querySelectorAll("p")[paragraph].firstChild as Text;
  text.nodeValue = edit(text.nodeValue ?? "");
  (v as unknown as { domObserver: { flush(): void } }).domObserver.flush();
}

test.each([
  ["a word appended to the last line", (t: string) => t + " now", "for three lines. now"],
  [
    "a word inserted in the middle line",
    (t: string) => t.replace("goes on", "goes right on"),
    "paragraph that goes right on",
  ],
])("%s of a three-line paragraph changes that line only", (_name, edit, changedLine) => {
  const raw = "# Notes\n\nFirst line of a wrapped\nparagraph that goes on\nfor three lines.\n\nAfter.\n";
  const parsed = parseMarkdownSync(raw, { context });
  const host = document.body.appendChild(document.createElement("div"));
  view = new EditorView(host, {
    state: EditorState.create({ doc: parsed.doc }),
    domParser: editingDomParser(parsed.doc.type.schema),
  });
  typeInDom(view, 0, edit);
  const out = serializeDocumentResult(view.state.doc, {}, undefined, context, parsed.getFidelity()).markdown;
  const before = raw.split("\n");
  const after = out.split("\n");
  expect(after).toHaveLength(before.length);
  const changed = after.filter((line, i) => line !== before[i]);
  expect(changed).toEqual([changedLine]);
});
