// The emoji plugin's editing side: the full emoji table for the reader, and
// the input rule that turns a typed ":name:" of a known shortcode into an
// emoji node.
import type { InputRule } from "prosemirror-inputrules";
import type { EditorPlugin, NodeExtension } from "../../markdown";
import { guardedRule, type RuleSource } from "../inputRules";
import { emojiChar, installEmojiTable } from "./emojiTable";

function emojiRule(source: RuleSource): InputRule {
  return guardedRule(source, /:([\w+-]+):$/, (state, match, start, end) => {
    const type = state.schema.nodes.emoji;
    if (!type || !emojiChar(match[1])) return null;
    return state.tr.replaceWith(start, end, type.create({ shortcode: match[1] }));
  });
}

export function emojiEditorPlugin(part: EditorPlugin, source: RuleSource): EditorPlugin {
  installEmojiTable();
  const nodes: NodeExtension[] = (part.nodes ?? []).map((n) => (n.name === "emoji" ? { ...n, inputRules: () => [emojiRule(source)] } : n));
  return { ...part, name: "emoji", nodes };
}
