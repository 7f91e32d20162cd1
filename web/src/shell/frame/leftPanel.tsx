// The left panel's tabs: the three the frame builds itself (the documents
// list, the workspace tree and the search panel, each with the window's
// actions), then the tabs the side-panel registry holds for the other
// entries of the table (outline, cheatsheet, shortcuts). A reveal request
// reaches the panel it names: each of the two panels subscribes to the
// requests itself, so that a reveal renders that panel and not the frame.
import { lazy, Suspense, useSyncExternalStore, type ComponentType, type ReactNode } from "react";
import type { DocumentListProps } from "../../ports/documents";
import type { WorkspaceTabActions } from "../../ports/workspace";
import { listSiderPanels } from "../../ui/dialogs/registries";
import { filterByFeature } from "../../ui/platform/featurePolicy";
import { LEFT_SIDER_TABS, type LeftTab } from "./panelState";
import type { RevealRequest, RevealRequests } from "./revealActions";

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
  reveals: RevealRequests;
}

function useReveal<P extends RevealRequest["panel"]>(
  reveals: RevealRequests,
  panel: P,
): Extract<RevealRequest, { panel: P }> | null {
  const reveal = useSyncExternalStore(reveals.subscribe, reveals.get, reveals.get);
  // The request itself, not a copy: a panel reacts to each new request once.
  return reveal?.panel === panel ? (reveal as Extract<RevealRequest, { panel: P }>) : null;
}

function DocumentsPane({
  content,
}: {
  content: LeftPanelContent & { DocumentList: ComponentType<DocumentListProps> };
}) {
  const { DocumentList } = content;
  return <DocumentList {...content.documentList} revealRequest={useReveal(content.reveals, "documents")} />;
}

function WorkspacePane({ active, content }: { active: boolean; content: LeftPanelContent }) {
  return <WorkspaceTab active={active} reveal={useReveal(content.reveals, "workspace")} actions={content.workspace} />;
}

export function leftPanelItems(
  t: (key: string) => string,
  leftTab: LeftTab,
  panelVisible: boolean,
  content: LeftPanelContent,
): LeftPanelItem[] {
  const registered = new Map(listSiderPanels().map((panel) => [panel.key, panel]));
  const builtIn = (tab: LeftTab, active: boolean): ReactNode => {
    const { DocumentList } = content;
    switch (tab) {
      case "documents":
        return DocumentList ? <DocumentsPane content={{ ...content, DocumentList }} /> : null;
      case "workspace":
        return (
          <Suspense fallback={null}>
            <WorkspacePane active={active} content={content} />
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
