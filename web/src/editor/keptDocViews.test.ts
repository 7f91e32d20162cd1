// @vitest-environment jsdom
import { afterEach, describe, expect, it } from "vitest";
import { Schema } from "prosemirror-model";
import { EditorState } from "prosemirror-state";
import { EditorView } from "prosemirror-view";
import { KeptDocViews } from "./keptDocViews";

const schema = new Schema({
  nodes: {
    doc: { content: "block+" },
    paragraph: { group: "block", content: "text*", toDOM: () => ["p", 0] },
    text: {},
  },
});
const docOf = (...texts: string[]) =>
  schema.node(
    "doc",
    null,
    texts.map((t) => schema.node("paragraph", null, t ? schema.text(t) : [])),
  );
const nextTask = () => new Promise((resolve) => setTimeout(resolve, 0));

describe("blocks taken out of the view", () => {
  let view: EditorView | null = null;
  afterEach(() => {
    view?.destroy();
    view = null;
  });

  // The paragraphs' views note when they end.
  function viewOf(doc: ReturnType<typeof docOf>, ended: string[]): EditorView {
    const made = new EditorView(document.createElement("div"), {
      state: EditorState.create({ doc }),
      nodeViews: {
        paragraph: (node) => {
          const dom = document.createElement("p");
          return { dom, contentDOM: dom, destroy: () => void ended.push(node.textContent) };
        },
      },
    });
    view = made;
    return made;
  }

  it("go from the page at once and end their views after the task, the document that follows drawn whole", async () => {
    const ended: string[] = [];
    const texts = Array.from({ length: 300 }, (_, i) => `block ${i}`);
    const shown = viewOf(docOf(...texts), ended);
    const next = docOf("other");
    new KeptDocViews().swap(shown, next, false, 0, true);
    expect(shown.dom.childNodes.length).toBe(0);
    shown.updateState(EditorState.create({ doc: next }));
    expect(shown.dom.textContent).toBe("other");
    expect(ended).toEqual([]);
    for (let i = 0; i < 20 && ended.length < texts.length; i++) await nextTask();
    expect([...ended].sort()).toEqual([...texts].sort());
    expect(shown.dom.textContent).toBe("other");
  });

  it("kept for a document end at once when all kept ones are let go", () => {
    const ended: string[] = [];
    const shown = viewOf(docOf("a", "b"), ended);
    const kept = new KeptDocViews();
    const next = docOf("c");
    kept.swap(shown, next, true, 2);
    shown.updateState(EditorState.create({ doc: next }));
    expect(ended).toEqual([]);
    kept.clear();
    expect([...ended].sort()).toEqual(["a", "b"]);
  });
});
