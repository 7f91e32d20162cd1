// The open documents of this window, the active one highlighted; a mark
// shows which ones hold text that is not in their file yet.
import { useTranslation } from "react-i18next";
import type { DocumentIndexEntry } from "../../documents/documentIndex";

export interface DocumentTabsProps {
  tabs: readonly DocumentIndexEntry[];
  activeId: string | null;
  nameOf(entry: DocumentIndexEntry): string;
  isUnsaved(id: string): boolean;
  onSelect(id: string): void;
}

export function DocumentTabs({ tabs, activeId, nameOf, isUnsaved, onSelect }: DocumentTabsProps) {
  const { t } = useTranslation("documents");
  if (tabs.length === 0) return null;
  return (
    <nav className="plain-tabs" aria-label={t("openDocuments")}>
      <ul role="tablist" className="plain-tabs__list">
        {tabs.map((tab) => {
          const active = tab.id === activeId;
          const unsaved = isUnsaved(tab.id);
          return (
            <li key={tab.id} role="presentation">
              <button
                type="button"
                role="tab"
                aria-selected={active}
                data-doc-id={tab.id}
                className={active ? "plain-tabs__tab plain-tabs__tab--active" : "plain-tabs__tab"}
                title={tab.filePath ?? nameOf(tab)}
                onClick={() => onSelect(tab.id)}
              >
                {nameOf(tab)}
                {unsaved ? (
                  <span className="plain-tabs__unsaved" title={t("tabUnsaved")} aria-label={t("tabUnsaved")}>
                    ●
                  </span>
                ) : null}
              </button>
            </li>
          );
        })}
      </ul>
    </nav>
  );
}
