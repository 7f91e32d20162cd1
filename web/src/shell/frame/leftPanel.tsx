// The left panel's tabs: the three the frame builds itself (the documents
// list, the workspace tree and the search panel, each with the window's
// actions), then the tabs the side-panel registry holds for the other
// entries of the table (outline, cheatsheet, shortcuts). A reveal request
// reaches the panel it names: each of the two panels subscribes to the
// requests itself, so that a reveal renders that panel and not the frame.
// While the session loads, the panel shows its waiting note, the tabs held
// out of sight under it.
import { lazy, Suspense, useEffect, useState, useSyncExternalStore, type ComponentType, type ReactNode } from "react";
import { flushSync } from "react-dom";
import { afterPaint } from "../../base/paint";
import { SiderTabs, type SiderTabsProps } from "../../ui/chrome/SiderTabs";
import { WaitingBlock } from "../../ui/chrome/Waiting";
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

/** How long the held tabs wait for the frame's first painted frame (none comes while the window is hidden). */
const HELD_TABS_PAINT_MS = 1000;

export interface LeftPanelBodyProps extends SiderTabsProps {
  /** Whether the session has loaded: the panes show only then. */
  loaded: boolean;
  waitingLabel: string;
}

/**
 * The waiting note until the session has loaded, then the tabs. The tab
 * strip measures its tabs as it mounts, in the commit, which makes the
 * engine style and lay out the whole page there: mounted with the loaded
 * session, that was inside the commit that hands the first document over
 * (50-80 ms of it under the stored copy of the frame). So the tabs mount,
 * without their panes and out of sight, once the frame has painted, when
 * only they are left to lay out, and the load only shows them.
 */
export function LeftPanelBody({ loaded, waitingLabel, className, items, ...tabs }: LeftPanelBodyProps) {
  const [held, setHeld] = useState(false);
  useEffect(() => {
    if (loaded || held) return;
    let live = true;
    // Rendered on their own, in a task of their own after the one that
    // follows the paint: a frame's render waiting at that moment would
    // otherwise be done in the same task, and the paint's end with it.
    let timer: ReturnType<typeof setTimeout> | undefined;
    void afterPaint(HELD_TABS_PAINT_MS).then(() => {
      if (live) timer = setTimeout(() => flushSync(() => setHeld(true)), 0);
    });
    return () => {
      live = false;
      clearTimeout(timer);
    };
  }, [loaded, held]);
  const classes = [className, loaded ? "" : "sider-tabs--held"].filter(Boolean).join(" ");
  return (
    <>
      {loaded ? null : <WaitingBlock label={waitingLabel} />}
      {loaded || held ? (
        <SiderTabs
          {...tabs}
          className={classes}
          items={loaded ? items : items.map((item) => ({ ...item, children: null }))}
        />
      ) : null}
    </>
  );
}
