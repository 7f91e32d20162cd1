// The emoji picker: a search over the shortcodes, the recent emoji and the
// eight categories; arrows move over what is shown, Enter inserts. Opened
// from the toolbar it has a search field of its own; opened by a typed ":"
// it shows what was typed after the colon, and the editor keeps the keys.
import { useEffect, useMemo, useRef, useState, type KeyboardEvent } from "react";
import { Button, Input, type InputRef } from "antd";
import { useTranslation } from "react-i18next";
import { useStore } from "../overlays/useEditorView";
import type { EmojiEntry } from "./emojiTable";
import { clearRecents, emojiRecents, refreshRecents, shownEmoji } from "./emojiStore";
import "../completion/completion.css";

export interface EmojiPickerProps {
  onPick(entry: EmojiEntry): void;
  onClose(): void;
  /** Given: the query typed in the document and the highlighted emoji (the editor moves it). */
  typed?: { query: string; active: number };
}

export function EmojiPicker({ onPick, onClose, typed }: EmojiPickerProps) {
  const { t } = useTranslation("editor");
  const [ownQuery, setOwnQuery] = useState("");
  const [ownActive, setOwnActive] = useState(0);
  const input = useRef<InputRef>(null);
  const body = useRef<HTMLDivElement>(null);
  const recents = useStore(emojiRecents);
  const query = typed ? typed.query : ownQuery;
  useEffect(() => {
    refreshRecents();
    if (!typed) input.current?.focus();
    // The focus is taken once, when the picker opens.
  }, []);

  const groups = useMemo(() => shownEmoji(query, recents), [query, recents]);
  const flat = groups.flatMap((g) => g.items);
  const current = Math.min(typed ? typed.active : ownActive, Math.max(0, flat.length - 1));
  useEffect(() => {
    body.current?.querySelector(".emoji-picker__emoji--active")?.scrollIntoView({ block: "nearest" });
  }, [current, query]);

  const onKey = (e: KeyboardEvent) => {
    if (typed) return;
    if (e.key === "ArrowDown" || e.key === "ArrowUp") {
      e.preventDefault();
      if (flat.length) setOwnActive((current + (e.key === "ArrowDown" ? 1 : -1) + flat.length) % flat.length);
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
    <div className={`emoji-picker${typed ? " editor-floating" : ""}`} data-testid="emoji-picker" onKeyDown={onKey}>
      <Input
        ref={input}
        size="small"
        value={query}
        readOnly={!!typed}
        placeholder={t("emoji.searchPlaceholder")}
        onChange={(e) => {
          setOwnQuery(e.target.value);
          setOwnActive(0);
        }}
      />
      <div ref={body} className="emoji-picker__body">
        {groups.length === 0 ? <div className="emoji-picker__empty">{t("emoji.empty")}</div> : null}
        {groups.map((g) => (
          <section key={g.key}>
            <div className="emoji-picker__group-title">
              <span>{t(g.title, { count: g.count })}</span>
              {g.clearable ? (
                <Button size="small" type="link" onMouseDown={(e) => e.preventDefault()} onClick={() => clearRecents()}>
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
