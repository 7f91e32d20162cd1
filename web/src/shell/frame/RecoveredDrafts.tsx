// Drafts an earlier run left unsaved, offered back until the user restores
// them; they stay in the recovery file meanwhile.
import { Button } from "antd";
import { useTranslation } from "react-i18next";
import type { RecoveredDraft } from "./recoveredDrafts";

const SNIPPET_LENGTH = 80;

function snippetOf(content: string): string {
  const line = content.split("\n").find((l) => l.trim() !== "") ?? "";
  return line.length > SNIPPET_LENGTH ? `${line.slice(0, SNIPPET_LENGTH)}…` : line;
}

export interface RecoveredDraftsProps {
  drafts: readonly RecoveredDraft[];
  onRestore(id: string): void;
  onDismiss(): void;
}

export function RecoveredDrafts({ drafts, onRestore, onDismiss }: RecoveredDraftsProps) {
  const { t } = useTranslation("documents");
  if (drafts.length === 0) return null;
  return (
    <section className="recovered-drafts" data-testid="recovered-drafts">
      <Button
        className="recovered-drafts__close"
        type="text"
        size="small"
        data-action="dismiss"
        aria-label={t("recoveredDrafts.dismiss")}
        title={t("recoveredDrafts.dismiss")}
        onClick={onDismiss}
      >
        ×
      </Button>
      <h2 className="recovered-drafts__title">{t("recoveredDrafts.title")}</h2>
      <p className="recovered-drafts__desc">{t("recoveredDrafts.desc")}</p>
      <ul className="recovered-drafts__list">
        {drafts.map((draft) => (
          <li key={draft.id} className="recovered-drafts__item" data-doc-id={draft.id}>
            <strong>{draft.name}</strong>
            <span className="recovered-drafts__snippet">{snippetOf(draft.content)}</span>
            <Button size="small" type="primary" data-action="restore" onClick={() => onRestore(draft.id)}>
              {t("recoveredDrafts.restore")}
            </Button>
          </li>
        ))}
      </ul>
    </section>
  );
}
