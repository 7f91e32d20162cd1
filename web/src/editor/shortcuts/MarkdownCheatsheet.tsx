// The Markdown cheat sheet: syntax samples, then the completion triggers
// taken from the live completion registry.
import { Tooltip } from "antd";
import { useTranslation } from "react-i18next";
import { baseSchema } from "../../markdown";
import { completionItems, completionTriggers, EMOJI_TRIGGER } from "../completion/completionItems";
import { useEditorView } from "../overlays/useEditorView";
import "./cheatsheet.css";

const SYNTAX: ReadonlyArray<{ group: string; items: string[] }> = [
  { group: "basic", items: ["heading", "bold", "italic", "link", "code", "strike", "highlight", "sup", "sub"] },
  { group: "list", items: ["ul", "ol", "task"] },
  { group: "block", items: ["quote", "codeblock", "divider"] },
  { group: "extend", items: ["image", "footnote"] },
];

export default function MarkdownCheatsheet() {
  const { t } = useTranslation("editor");
  const view = useEditorView();
  const schema = view?.state.schema ?? baseSchema;
  const items = completionItems(schema);
  return (
    <div className="cheatsheet" data-testid="markdown-cheatsheet">
      <h3 className="cheatsheet__title">{t("cheatsheet.title")}</h3>
      <h4 className="cheatsheet__section">{t("cheatsheet.syntaxTitle")}</h4>
      {SYNTAX.map((g) => (
        <section key={g.group} className="cheatsheet__group">
          <div className="cheatsheet__group-title">{t(`cheatsheet.group.${g.group}`)}</div>
          {g.items.map((item) => (
            <div key={item} className="cheatsheet__row">
              <code>{t(`cheatsheet.syntax.${item}`)}</code>
              <span>{t(`cheatsheet.items.${item}`)}</span>
            </div>
          ))}
        </section>
      ))}
      <h4 className="cheatsheet__section">{t("cheatsheet.autocompleteTitle")}</h4>
      {completionTriggers(schema).map((trigger) => (
        <section key={trigger} className="cheatsheet__group">
          <div className="cheatsheet__group-title">
            <kbd>{trigger}</kbd>
          </div>
          {items
            .filter((i) => i.trigger === trigger)
            .map((i) => (
              <div key={i.match} className="cheatsheet__row">
                <code>{i.match}</code>
                <span>
                  {t(i.label)}
                  {i.blockLevel ? (
                    <Tooltip title={t("cheatsheet.acBlockBadge")}>
                      <span className="cheatsheet__badge"> ⚡</span>
                    </Tooltip>
                  ) : null}
                </span>
              </div>
            ))}
        </section>
      ))}
      <section className="cheatsheet__group">
        <div className="cheatsheet__group-title">
          <kbd>{EMOJI_TRIGGER}</kbd>
          <Tooltip title={t("cheatsheet.acSpecialBadge")}>
            <span className="cheatsheet__badge"> 🪄</span>
          </Tooltip>
        </div>
        <div className="cheatsheet__row">
          <code>{EMOJI_TRIGGER}</code>
          <span>{t("autocomplete.emoji")}</span>
        </div>
      </section>
      <p className="cheatsheet__hint">{t("cheatsheet.autocompleteHint")}</p>
      <p className="cheatsheet__hint">{t("cheatsheet.hint")}</p>
    </div>
  );
}
