// The emoji picker: a search field over the shortcodes, the recent emoji and
// the eight categories; arrows move over what is shown, Enter inserts.
import { useEffect, useMemo, useRef, useState, type KeyboardEvent } from "react";
import { Button, Input, type InputRef } from "antd";
import { useTranslation } from "react-i18next";
import { useStore } from "../overlays/useEditorView";
import { EMOJI, EMOJI_CATEGORIES, type EmojiEntry } from "./emojiTable";
import { clearRecents, emojiRecents, refreshRecents, searchEmoji } from "./emojiStore";
import "../completion/completion.css";

const byShortcode = new Map(EMOJI.map((e) => [e.shortcode, e] as const));

interface Group {
  key: string;
  title: string;
  items: EmojiEntry[];
  clearable?: boolean;
}

export function EmojiPicker({ onPick, onClose, className }: { onPick(entry: EmojiEntry): void; onClose(): void; className?: string }) {
  const { t } = useTranslation("editor");
  const [query, setQuery] = useState("");
  const [active, setActive] = useState(0);
  const input = useRef<InputRef>(null);
  const recents = useStore(emojiRecents);
  useEffect(() => {
    refreshRecents();
    input.current?.focus();
  }, []);

  const groups: Group[] = useMemo(() => {
    if (query.trim()) {
      const found = searchEmoji(query);
      return found.length ? [{ key: "search", title: t("emoji.searchResults", { count: found.length }), items: found }] : [];
    }
    const out: Group[] = [];
    const recent = recents.map((s) => byShortcode.get(s)).filter((e): e is EmojiEntry => !!e);
    if (recent.length) out.push({ key: "recent", title: t("emoji.recent"), items: recent, clearable: true });
    for (const c of EMOJI_CATEGORIES) out.push({ key: c, title: t(`emoji.category.${c}`), items: EMOJI.filter((e) => e.category === c) });
    return out;
  }, [query, recents, t]);
  const flat = groups.flatMap((g) => g.items);
  const current = Math.min(active, Math.max(0, flat.length - 1));

  const onKey = (e: KeyboardEvent) => {
    if (e.key === "ArrowDown" || e.key === "ArrowUp") {
      e.preventDefault();
      if (!flat.length) return;
      const by = e.key === "ArrowDown" ? 1 : -1;
      setActive((current + by + flat.length) % flat.length);
    } else if (e.key === "Enter") {
      e.preventDefault();
      if (flat[current]) onPick(flat[current]);
    } else if (e.key === "Escape") {
      e.preventDefault();
      e.stopPropagation();
      onClose();
    }
  };

  let index = 0;
  return (
    <div className={`emoji-picker ${className ?? ""}`} data-testid="emoji-picker" onKeyDown={onKey}>
      <Input
        ref={input}
        size="small"
        value={query}
        placeholder={t("emoji.searchPlaceholder")}
        onChange={(e) => {
          setQuery(e.target.value);
          setActive(0);
        }}
      />
      <div className="emoji-picker__body">
        {groups.length === 0 ? <div className="emoji-picker__empty">{t("emoji.empty")}</div> : null}
        {groups.map((g) => (
          <section key={g.key}>
            <div className="emoji-picker__group-title">
              <span>{g.title}</span>
              {g.clearable ? (
                <Button size="small" type="link" onClick={() => clearRecents()}>
                  {t("emoji.clearRecent")}
                </Button>
              ) : null}
            </div>
            <div className="emoji-picker__grid">
              {g.items.map((e) => {
                const i = index++;
                return (
                  <button
                    key={`${g.key}-${e.shortcode}`}
                    type="button"
                    title={e.shortcode}
                    className={`emoji-picker__emoji${i === current ? " emoji-picker__emoji--active" : ""}`}
                    onMouseDown={(ev) => ev.preventDefault()}
                    onClick={() => onPick(e)}
                  >
                    {e.char}
                  </button>
                );
              })}
            </div>
          </section>
        ))}
      </div>
    </div>
  );
}
