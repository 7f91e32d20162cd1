// The left panel's tabs: the documents list, and the tabs the side-panel
// registry holds for the other entries of the table (the workspace's and
// search panels, outline, cheatsheet, shortcuts). A reveal request reaches
// the panel it names.
import type { ComponentType, ReactNode } from "react";
import type { DocumentListProps } from "../../ports/documents";
import { listSiderPanels } from "../dialogs/registries";
import { filterByFeature } from "../platform/featurePolicy";
import { LEFT_SIDER_TABS, type LeftTab } from "./panelState";
import type { RevealRequest } from "./revealActions";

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
  reveal: RevealRequest | null,
): LeftPanelItem[] {
  // The request itself, not a copy: a panel reacts to each new request once.
  const revealFor = (tab: LeftTab) => (reveal && reveal.panel === tab ? reveal : null);
  const documentsReveal = reveal?.panel === "documents" ? reveal : null;
  const registered = new Map(listSiderPanels().map((panel) => [panel.key, panel]));
  return filterByFeature(LEFT_SIDER_TABS).map(({ tab, labelKey }) => {
    const active = panelVisible && leftTab === tab;
    const panel = registered.get(tab);
    let children: ReactNode = null;
    if (tab === "documents") children = DocumentList ? <DocumentList {...documentListProps} revealRequest={documentsReveal} /> : null;
    else if (panel) children = panel.render({ active, reveal: revealFor(tab) });
    const label = panel ? t(panel.labelKey) || panel.labelKey : t(labelKey);
    return { key: tab, label, children };
  });
}
