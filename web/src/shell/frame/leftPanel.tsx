// The left panel's tabs: the documents list, and the contributed tabs of the
// side-panel registry (outline, cheatsheet, shortcuts). The workspace and
// search tabs stay empty until the workspace panels land.
import type { ComponentType, ReactNode } from "react";
import type { DocumentListProps } from "../../ports/documents";
import { listSiderPanels } from "../dialogs/registries";
import { filterByFeature } from "../platform/featurePolicy";
import { LEFT_SIDER_TABS, type LeftTab } from "./panelState";

export interface LeftPanelItem {
  key: LeftTab;
  label: ReactNode;
  children: ReactNode;
}

export function leftPanelItems(
  t: (key: string) => string,
  leftTab: LeftTab,
  panelVisible: boolean,
  DocumentList: ComponentType<DocumentListProps> | null,
  documentListProps: DocumentListProps,
): LeftPanelItem[] {
  const registered = new Map(listSiderPanels().map((panel) => [panel.key, panel]));
  return filterByFeature(LEFT_SIDER_TABS).map(({ tab, labelKey }) => {
    const active = panelVisible && leftTab === tab;
    const panel = registered.get(tab);
    let children: ReactNode = null;
    if (tab === "documents") children = DocumentList ? <DocumentList {...documentListProps} /> : null;
    else if (panel) children = panel.render({ active, reveal: null });
    const label = panel ? t(panel.labelKey) || panel.labelKey : t(labelKey);
    return { key: tab, label, children };
  });
}
