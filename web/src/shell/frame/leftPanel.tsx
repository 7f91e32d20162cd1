// The left panel's tabs: the three the frame builds itself (the documents
// list, the workspace tree and the search panel, each with the window's
// actions), then the tabs the side-panel registry holds for the other
// entries of the table (outline, cheatsheet, shortcuts). A reveal request
// reaches the panel it names.
import { lazy, Suspense, type ComponentType, type ReactNode } from "react";
import type { DocumentListProps } from "../../ports/documents";
import type { WorkspaceTabActions } from "../../ports/workspace";
import { listSiderPanels } from "../../ui/dialogs/registries";
import { filterByFeature } from "../../ui/platform/featurePolicy";
import { LEFT_SIDER_TABS, type LeftTab } from "./panelState";
import type { RevealRequest } from "./revealActions";

// The workspace's code, and with it the workspace port, loads on first showing.
const workspacePage = () => import("../../workspace/page");
const WorkspaceTab = lazy(async () => ({ default: (await workspacePage()).WorkspaceTab }));
const SearchTab = lazy(async () => ({ default: (await workspacePage()).SearchTab }));

export interface LeftPanelItem {
  key: LeftTab;
  label: ReactNode;
  children: ReactNode;
}

export interface LeftPanelContent {
  DocumentList: ComponentType<DocumentListProps> | null;
  documentList: DocumentListProps;
  workspace: WorkspaceTabActions;
}

export function leftPanelItems(
  t: (key: string) => string,
  leftTab: LeftTab,
  panelVisible: boolean,
  content: LeftPanelContent,
  reveal: RevealRequest | null,
): LeftPanelItem[] {
  // The request itself, not a copy: a panel reacts to each new request once.
  const documentsReveal = reveal?.panel === "documents" ? reveal : null;
  const workspaceReveal = reveal?.panel === "workspace" ? reveal : null;
  const registered = new Map(listSiderPanels().map((panel) => [panel.key, panel]));
  const builtIn = (tab: LeftTab, active: boolean): ReactNode => {
    const { DocumentList } = content;
    switch (tab) {
      case "documents":
        return DocumentList ? <DocumentList {...content.documentList} revealRequest={documentsReveal} /> : null;
      case "workspace":
        return (
          <Suspense fallback={null}>
            <WorkspaceTab active={active} reveal={workspaceReveal} actions={content.workspace} />
          </Suspense>
        );
      case "search":
        return (
          <Suspense fallback={null}>
            <SearchTab active={active} />
          </Suspense>
        );
      default:
        return undefined;
    }
  };
  return filterByFeature(LEFT_SIDER_TABS).map(({ tab, labelKey }) => {
    const active = panelVisible && leftTab === tab;
    const panel = registered.get(tab);
    let children = builtIn(tab, active);
    if (children === undefined) children = panel ? panel.render({ active, reveal: null }) : null;
    const label = panel ? t(panel.labelKey) || panel.labelKey : t(labelKey);
    return { key: tab, label, children };
  });
}
