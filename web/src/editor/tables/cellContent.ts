// A table cell holds paragraphs only: that is all a Markdown table line can
// say. Content of other kinds (lists, quotes, code, headings, block images,
// display formulas, diagrams) arriving in a cell is turned into paragraphs
// that keep its text, so nothing is lost silently when the table is written.
import { Fragment, type Node, type Schema } from "prosemirror-model";

function codeLines(schema: Schema, text: string): Node[] {
  const { paragraph } = schema.nodes;
  const code = schema.marks.code;
  return text
    .split("\n")
    .map((line) =>
      line ? paragraph.create(null, schema.text(line, code ? [code.create()] : [])) : paragraph.create(),
    );
}

function blockImageParagraph(schema: Schema, node: Node): Node {
  const { paragraph, image } = schema.nodes;
  if (!image) return paragraph.create(null, node.attrs.alt ? schema.text(String(node.attrs.alt)) : null);
  const attrs: Record<string, unknown> = {};
  for (const name of Object.keys(image.spec.attrs ?? {})) if (name in node.attrs) attrs[name] = node.attrs[name];
  const link = schema.marks.link;
  const marks =
    node.attrs.href && link ? [link.create({ href: node.attrs.href, title: node.attrs.linkTitle ?? null })] : [];
  return paragraph.create(null, image.create(attrs, null, marks));
}

/** The paragraphs that stand for a block inside a table cell. */
export function asCellParagraphs(node: Node, schema: Schema): Node[] {
  const { paragraph } = schema.nodes;
  if (node.type === paragraph) return [node];
  if (node.isTextblock) {
    if (node.type.spec.code) return codeLines(schema, node.textContent);
    return [paragraph.create(null, node.content)];
  }
  switch (node.type.name) {
    case "blockImage":
      return [blockImageParagraph(schema, node)];
    case "math":
      return schema.nodes.inlineMath
        ? [paragraph.create(null, schema.nodes.inlineMath.create({ formula: node.attrs.formula }))]
        : codeLines(schema, String(node.attrs.formula ?? ""));
    case "mermaid":
      return codeLines(schema, String(node.attrs.code ?? ""));
    case "yaml_frontmatter":
      return codeLines(schema, String(node.attrs.rawYaml ?? ""));
  }
  if (node.isLeaf) return [];
  const out: Node[] = [];
  node.forEach((child) => out.push(...asCellParagraphs(child, schema)));
  return out;
}

/** A cell's content made of paragraphs only, or null when it already is. */
export function normalisedCellContent(cell: Node): Fragment | null {
  const schema = cell.type.schema;
  let clean = cell.childCount > 0;
  cell.forEach((child) => {
    if (child.type !== schema.nodes.paragraph) clean = false;
  });
  if (clean) return null;
  const paragraphs: Node[] = [];
  cell.forEach((child) => paragraphs.push(...asCellParagraphs(child, schema)));
  if (paragraphs.length === 0) paragraphs.push(schema.nodes.paragraph.create());
  return Fragment.fromArray(paragraphs);
}
