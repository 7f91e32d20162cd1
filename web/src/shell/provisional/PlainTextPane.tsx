// The active document's text as plain text. The text is only ever a value of
// the text area, never markup.
import { useTranslation } from "react-i18next";

export interface PlainTextPaneProps {
  docId: string;
  value: string;
  onChange(text: string): void;
}

export function PlainTextPane({ docId, value, onChange }: PlainTextPaneProps) {
  const { t } = useTranslation("editor");
  return (
    <textarea
      className="plain-text-pane"
      data-testid="plain-text"
      data-doc-id={docId}
      aria-label={t("core.ariaLabel")}
      placeholder={t("core.placeholder")}
      spellCheck={false}
      value={value}
      onChange={(e) => onChange(e.target.value)}
    />
  );
}
