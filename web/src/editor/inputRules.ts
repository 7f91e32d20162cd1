// Markdown syntax typed into the rich editor turns into formatting as it is
// typed. Every rule does nothing while input rules are switched off in the
// preferences.
import { InputRule, inputRules } from "prosemirror-inputrules";
import type { MarkType, NodeType, Schema } from "prosemirror-model";
import { TextSelection, type EditorState, type Plugin, type Transaction } from "prosemirror-state";
import { findWrapping } from "prosemirror-transform";
import { findAncestor, inTable } from "./commands";

type Handler = (state: EditorState, match: RegExpMatchArray, start: number, end: number) => Transaction | null;

export interface RuleSource {
  /** Whether rules run at all (the preference); read at every match. */
  enabled(): boolean;
}

/** A rule that does nothing while input rules are off; its code flags are kept. */
export function guardedRule(
  source: RuleSource,
  match: RegExp,
  handler: Handler,
  flags: { inCode?: boolean; inCodeMark?: boolean } = {},
): InputRule {
  return new InputRule(match, (state, m, start, end) => (source.enabled() ? handler(state, m, start, end) : null), {
    inCode: flags.inCode ?? false,
    inCodeMark: flags.inCodeMark ?? false,
  });
}

// ---------------------------------------------------------------- marks

/**
 * A mark rule: the kept text (the content group) gets the mark, the
 * delimiters around it go, and the stored marks are put back so typing goes
 * on unformatted. Nothing happens for blank kept text or over code.
 */
export function markRule(
  source: RuleSource,
  pattern: RegExp,
  markOf: (schema: Schema) => MarkType | undefined,
  attrsOf: (match: RegExpMatchArray) => Record<string, unknown> | null = () => null,
  keptGroup: (match: RegExpMatchArray) => number = (m) => m.length - 1,
): InputRule {
  // Group offsets come from the match indices.
  const withIndices = pattern.flags.includes("d") ? pattern : new RegExp(pattern.source, pattern.flags + "d");
  return guardedRule(source, withIndices, (state, match, start, end) => {
    const type = markOf(state.schema);
    if (!type) return null;
    const group = keptGroup(match);
    const kept = match[group];
    const span = match.indices?.[group];
    if (!kept || !kept.trim() || !span || match.index === undefined) return null;
    const whole = match[0];
    const matchFrom = start + (whole.length - whole.trimStart().length);
    const keptFrom = start + span[0] - match.index;
    const keptTo = keptFrom + kept.length;
    const code = state.schema.marks.code;
    if (code && state.doc.rangeHasMark(matchFrom, Math.min(keptTo, end), code)) return null;
    const before = (state.storedMarks ?? state.selection.$from.marks()).filter((m) => m.type !== type);
    const tr = state.tr;
    if (keptTo < end) tr.delete(keptTo, end);
    if (matchFrom < keptFrom) tr.delete(matchFrom, keptFrom);
    tr.addMark(matchFrom, matchFrom + kept.length, type.create(attrsOf(match)));
    tr.setStoredMarks(before);
    return tr;
  });
}

export function builtInMarkRules(source: RuleSource): InputRule[] {
  return [
    markRule(source, /(?<![\w:/])(\*\*|__)(.+?)(?:\1)(?![\w/])$/, (s) => s.marks.strong),
    markRule(source, /(?<![\w:/])(?<!\*)(?!\*{2})(?<!_)(?!_{2})(\*|_)([^*_]+?)\1(?![\w/*_])$/, (s) => s.marks.em),
    markRule(source, /(?<![\w:/])`([^`]+)`$/, (s) => s.marks.code),
    markRule(source, /(?<![\w:/])(~~)(.+?)\1(?!\w|\/)$/, (s) => s.marks.strike_through),
    markRule(
      source,
      // Not after "!": that is the image rule's.
      /(?<!!)\[([^\]]+)\]\(([^)]+)\)$/,
      (s) => s.marks.link,
      (m) => ({ href: m[2] }),
      () => 1,
    ),
    guardedRule(source, /!\[([^\]]*)\]\(([^)]+)\)$/, (state, match, start, end) => {
      const image = state.schema.nodes.image;
      if (!image) return null;
      return state.tr.replaceWith(start, end, image.create({ src: match[2], alt: match[1] }));
    }),
  ];
}

/** The HTML-pair mark rules (`<sup>x</sup>` …) of the plugins that own those marks. */
export function htmlTagRule(source: RuleSource, tag: string, markName: string): InputRule {
  return markRule(source, new RegExp(`<${tag}>([^<>]+)<\\/${tag}>$`, "i"), (s) => s.marks[markName]);
}

export function highlightRules(source: RuleSource): InputRule[] {
  const mark = (s: Schema) => s.marks.highlight;
  return [markRule(source, /==(?=[^\s=])([^=]*?[^\s=])==$/, mark), markRule(source, /<mark>([^<>]+)<\/mark>$/i, mark)];
}

// ---------------------------------------------------------------- blocks

/** Block rules do nothing inside a table or over text that carries the code mark. */
function blockAllowed(state: EditorState, start: number, end: number): boolean {
  if (inTable(state)) return false;
  const code = state.schema.marks.code;
  return !(code && state.doc.rangeHasMark(start, end, code));
}

function textblockRule(
  source: RuleSource,
  pattern: RegExp,
  typeOf: (s: Schema) => NodeType | undefined,
  attrs: (m: RegExpMatchArray) => Record<string, unknown>,
): InputRule {
  return guardedRule(source, pattern, (state, match, start, end) => {
    const type = typeOf(state.schema);
    if (!type || !blockAllowed(state, start, end)) return null;
    const $start = state.doc.resolve(start);
    const index = $start.index(-1);
    if (!$start.node(-1).canReplaceWith(index, index + 1, type)) return null;
    return state.tr.delete(start, end).setBlockType(start, start, type, attrs(match));
  });
}

function wrappingRule(
  source: RuleSource,
  pattern: RegExp,
  typeOf: (s: Schema) => NodeType | undefined,
  attrs: (m: RegExpMatchArray) => Record<string, unknown> | null = () => null,
): InputRule {
  return guardedRule(source, pattern, (state, match, start, end) => {
    const type = typeOf(state.schema);
    if (!type || !blockAllowed(state, start, end)) return null;
    const tr = state.tr.delete(start, end);
    const $start = tr.doc.resolve(start);
    const range = $start.blockRange();
    const wrapping = range && findWrapping(range, type, attrs(match));
    if (!range || !wrapping) return null;
    tr.wrap(range, wrapping);
    return tr;
  });
}

export function builtInBlockRules(source: RuleSource): InputRule[] {
  return [
    wrappingRule(source, /^\s*([-+*])\s$/, (s) => s.nodes.bullet_list),
    wrappingRule(
      source,
      /^(\d+)\.\s$/,
      (s) => s.nodes.ordered_list,
      (m) => ({ order: Number(m[1]) || 1 }),
    ),
    wrappingRule(source, /^\s*>\s$/, (s) => s.nodes.blockquote),
    textblockRule(
      source,
      /^```(?<language>[a-z]*)?[\s\n]$/,
      (s) => s.nodes.code_block,
      (m) => ({ params: m.groups?.language ?? "" }),
    ),
    guardedRule(source, /^(?:---|___|\*\*\*)(?:\s|$)/, (state, _match, start, end) => {
      const { hr, paragraph } = state.schema.nodes;
      if (!hr || !blockAllowed(state, start, end)) return null;
      const $start = state.doc.resolve(start);
      if ($start.depth < 1) return null;
      const blockFrom = $start.before();
      const blockTo = $start.after();
      const block = $start.parent;
      // Only the typed text turns into the rule; text after the cursor stays.
      const rest = block.cut(end - $start.start());
      const index = $start.index(-1);
      if (!$start.node(-1).canReplaceWith(index, index + 1, hr)) return null;
      const tr = state.tr.replaceWith(blockFrom, blockTo, [hr.create(), paragraph.create(null, rest.content)]);
      tr.setSelection(TextSelection.create(tr.doc, blockFrom + 2));
      return tr;
    }),
  ];
}

export function taskRule(source: RuleSource): InputRule {
  return guardedRule(source, /^\[([ x])\]\s$/, (state, match, start, end) => {
    const item = state.schema.nodes.list_item;
    const $start = state.doc.resolve(start);
    const found = findAncestor($start, (n) => n.type === item);
    if (!found || !blockAllowed(state, start, end)) return null;
    const checked = match[1] === "x";
    if (found.node.attrs.checked === checked) return null;
    const tr = state.tr.delete(start, end);
    tr.setNodeMarkup(found.pos, undefined, { ...found.node.attrs, checked });
    tr.setSelection(TextSelection.create(tr.doc, start));
    return tr;
  });
}

export function headingRule(source: RuleSource): InputRule {
  return textblockRule(
    source,
    /^(?<hashes>#+)\s$/,
    (s) => s.nodes.heading,
    (m) => ({ level: Math.min(6, m.groups!.hashes.length) }),
  );
}

/**
 * The session's rules in order: built-in marks, built-in blocks, the task
 * rule, the heading rule, then the plugins' rules.
 */
export function buildInputRules(source: RuleSource, pluginRules: readonly InputRule[] = []): Plugin {
  return inputRules({
    rules: [
      ...builtInMarkRules(source),
      ...builtInBlockRules(source),
      taskRule(source),
      headingRule(source),
      ...pluginRules,
    ],
  });
}
