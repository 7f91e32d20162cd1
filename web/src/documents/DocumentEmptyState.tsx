// The editor area when no document is open: what to do next, and the
// welcome guide for a library that is still empty.
import { Button } from "antd";
import { useTranslation } from "react-i18next";
import type { DocumentEmptyStateProps } from "../ports/documents";
import "./documents.css";

export function DocumentEmptyState({ onCreate, onImport, onLoadSample, hasDocuments }: DocumentEmptyStateProps) {
  const { t } = useTranslation("documents");
  return (
    <section className="document-empty" data-testid="empty-state">
      <h2 className="document-empty__title">{t(hasDocuments ? "emptyClosedTitle" : "emptyTitle")}</h2>
      <p>{t(hasDocuments ? "emptyClosedDesc" : "emptyDesc")}</p>
      <div className="document-empty__actions">
        <Button type="primary" onClick={onCreate} data-action="new-document">
          {t("newDoc")}
        </Button>
        <Button onClick={onImport} data-action="import-document">
          {t("importMd")}
        </Button>
      </div>
      {hasDocuments ? null : (
        <Button type="link" onClick={onLoadSample} data-action="load-sample">
          {t("emptySampleLink")}
        </Button>
      )}
      <p className="document-empty__hint">
        {t("emptyShortcutLabel")} <kbd>Ctrl</kbd> + <kbd>Shift</kbd> + <kbd>N</kbd>
      </p>
    </section>
  );
}
