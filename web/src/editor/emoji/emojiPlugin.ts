// The emoji plugin's editing side: the full emoji table for the reader, the
// input rule that turns a typed ":name:" of a known shortcode into an emoji
// node, and the keys of the picker opened by a typed ":" (it follows the
// text typed after the colon; arrows, Enter and Escape drive it).
import type { InputRule } from "prosemirror-inputrules";
import { Plugin, PluginKey } from "prosemirror-state";
import type { EditorPlugin, NodeExtension } from "../../markdown";
import { guardedRule, type RuleSource } from "../inputRules";
import { closeEmojiPicker, emojiPicker, emojiRecents, followEmojiTrigger, insertEmoji, shownEmoji } from "./emojiStore";
import { emojiChar, installEmojiTable } from "./emojiTable";

function emojiRule(source: RuleSource): InputRule {
  return guardedRule(source, /:([\w+-]+):$/, (state, match, start, end) => {
    const type = state.schema.nodes.emoji;
    if (!type || !emojiChar(match[1])) return null;
    return state.tr.replaceWith(start, end, type.create({ shortcode: match[1] }));
  });
}

export function emojiTriggerPlugin(): Plugin {
  return new Plugin({
    key: new PluginKey("emoji-trigger"),
    view: () => ({
      update(view) {
        const open = emojiPicker.get();
        if (open) emojiPicker.set(followEmojiTrigger(view.state, open));
      },
      destroy: closeEmojiPicker,
    }),
    props: {
      handleKeyDown(view, event) {
        const open = emojiPicker.get();
        if (!open) return false;
        const shown = shownEmoji(open.query, emojiRecents.get()).flatMap((g) => g.items);
        switch (event.key) {
          case "ArrowDown":
          case "ArrowUp": {
            if (!shown.length) return true;
            const by = event.key === "ArrowDown" ? 1 : -1;
            emojiPicker.set({
              ...open,
              active: (Math.min(open.active, shown.length - 1) + by + shown.length) % shown.length,
            });
            return true;
          }
          case "Enter": {
            const entry = shown[Math.min(open.active, shown.length - 1)];
            if (!entry) return false;
            closeEmojiPicker();
            insertEmoji(view, entry, open.triggerPos);
            return true;
          }
          case "Escape":
            closeEmojiPicker();
            return true;
        }
        return false;
      },
    },
  });
}

export function emojiEditorPlugin(part: EditorPlugin, source: RuleSource): EditorPlugin {
  installEmojiTable();
  const nodes: NodeExtension[] = (part.nodes ?? []).map((n) =>
    n.name === "emoji" ? { ...n, inputRules: () => [emojiRule(source)] } : n,
  );
  return { ...part, name: "emoji", nodes, pmPlugins: [...(part.pmPlugins ?? []), emojiTriggerPlugin()] };
}
