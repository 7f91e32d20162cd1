// Shared shapes of the Markdown engine: plugin records and the two converter
// states the node and mark extensions work against.

import type { Mark, MarkSpec, MarkType, Node, NodeSpec, NodeType, Schema, Attrs } from "prosemirror-model";
import type { Nodes as MdNode, Root, Definition } from "mdast";
import type { Plugin as PmPlugin } from "prosemirror-state";
import type { InputRule } from "prosemirror-inputrules";
import type { EditorContext } from "./context";

/** A transform over the syntax tree, run after parsing (remark "syntax plugin"). */
export type SyntaxTransform = (tree: Root) => void;
/** A unified attacher; the math syntax is one, the tree transforms are wrapped as one. */
// eslint-disable-next-line @typescript-eslint/no-explicit-any
export type SyntaxPlugin = (this: any, ...args: any[]) => any;

export interface Issue {
  reason: string;
  nodeType: string;
  error?: unknown;
}

export interface ParserState {
  readonly schema: Schema;
  /** Link definitions of the root by lower-cased identifier. */
  readonly definitions: Map<string, { url: string; title: string | null }>;
  openNode(type: NodeType, attrs?: Attrs | null): void;
  closeNode(): Node | null;
  addNode(type: NodeType, attrs?: Attrs | null, content?: readonly Node[]): Node | null;
  addText(text: string): void;
  openMark(type: MarkType, attrs?: Attrs | null): void;
  closeMark(type: MarkType): void;
  /** Converts tree nodes into the current container. */
  next(nodes: MdNode | readonly MdNode[] | undefined): void;
  /** Whether the current container holds inline content. */
  inTextblock(): boolean;
  issue(reason: string, nodeType: string, error?: unknown): void;
}

export interface SerializerState {
  readonly schema: Schema;
  readonly linkStyle: "inline" | "reference";
  /** Block children of a node, converted. */
  blocks(node: Node): MdNode[];
  /** Inline children of a node, converted with their marks. */
  phrasing(node: Node): MdNode[];
  addFootnoteDefinition(identifier: string, content: string): void;
  addDefinition(definition: Definition): void;
}

export interface NodeParser {
  match: (node: MdNode) => boolean;
  runner: (state: ParserState, node: MdNode, type: NodeType) => void;
}

export interface NodeExtension {
  name: string;
  remarkType?: string;
  schema: NodeSpec;
  parser?: NodeParser;
  serializer?: (node: Node, state: SerializerState) => MdNode | MdNode[] | null | undefined;
  nodeView?: unknown;
  inputRules?: (schema: Schema) => InputRule[];
  autocomplete?: unknown;
  preprocessor?: (markdown: string) => string;
}

export interface MarkParser {
  match: (node: MdNode) => boolean;
  runner: (state: ParserState, node: MdNode, type: MarkType) => void;
}

export interface MarkExtension {
  name: string;
  remarkType?: string;
  schema: MarkSpec;
  parser?: MarkParser;
  serializer?: (mark: Mark, children: MdNode[], state: SerializerState) => MdNode | null | undefined;
  md?: { kind: "htmlTag"; tag: string };
  inputRules?: (schema: Schema) => InputRule[];
  preprocessor?: (markdown: string) => string;
  markView?: unknown;
  toolbar?: { icon: string; tooltip: string };
  slashCommand?: { category: string; label: string; description: string; preview?: string; keywords?: string[] };
}

export interface TableCellAttr {
  default: unknown;
  getFromDOM?: (dom: HTMLElement) => unknown;
  setDOMAttr?: (value: unknown, attrs: Record<string, unknown>) => void;
}

export interface EditorPlugin {
  name: string;
  nodes?: NodeExtension[];
  marks?: MarkExtension[];
  remarkPlugins?: SyntaxPlugin[];
  pmPlugins?: PmPlugin[];
  tableCellAttrs?: Record<string, TableCellAttr>;
  nodeViewOverrides?: Record<string, unknown>;
  onInit?: (context: EditorContext) => void;
}

/** Writing habits of a document, applied when blocks are written normalised. */
export interface MarkdownStyle {
  bullet?: "-" | "*" | "+";
  thematicBreak?: "-" | "*" | "_";
  linkStyle?: "reference";
  fence?: "~";
  emphasis?: "_";
  strong?: "_";
  incrementListMarker?: false;
  hardBreak?: "spaces" | "html";
  headingStyle?: "setext";
  atxClosing?: true;
  orderedDelimiter?: ")";
}
