// The documents the block window's tests draw: numbered paragraphs, as many as asked.
import { Schema, type Node } from "prosemirror-model";

export const schema = new Schema({
  nodes: {
    doc: { content: "block+" },
    paragraph: { group: "block", content: "text*", toDOM: () => ["p", 0] },
    text: {},
  },
  marks: { em: { toDOM: () => ["em", 0] } },
});

export const blocks = (count: number): Node[] =>
  Array.from({ length: count }, (_, i) => schema.node("paragraph", null, [schema.text(`block ${i}`)]));

export const doc = (count: number): Node => schema.node("doc", null, blocks(count));
