// The parser the editor reads its own DOM back with after the browser
// changed it (typing, deleting). A text block's line breaks are part of its
// text (the soft line breaks of the file, shown by the editor's pre-wrap
// white space): read inside a text block, text keeps its white space as the
// DOM holds it, where the stock reading would turn every line break of the
// changed text node into a blank and so join the block's lines.
import { DOMParser, type Node, type ParseOptions, type Schema } from "prosemirror-model";

class EditingDomParser extends DOMParser {
  override parse(dom: globalThis.Node, options: ParseOptions = {}): Node {
    return super.parse(dom, keepTextBlockWhitespace(options));
  }
}

function keepTextBlockWhitespace(options: ParseOptions): ParseOptions {
  if (options.preserveWhitespace !== true || !options.topNode?.type.inlineContent) return options;
  return { ...options, preserveWhitespace: "full" };
}

const parsers = new WeakMap<Schema, DOMParser>();

export function editingDomParser(schema: Schema): DOMParser {
  let parser = parsers.get(schema);
  if (!parser) {
    const stock = DOMParser.fromSchema(schema);
    parser = new EditingDomParser(schema, stock.rules);
    parsers.set(schema, parser);
  }
  return parser;
}
