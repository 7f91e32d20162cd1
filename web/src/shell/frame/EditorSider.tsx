// The right side panel: the content theme, the document properties, the
// writing aid, and the resource information while a resource tab is active.
import { Suspense, type ReactNode } from "react";
import { lazyWithPreload } from "../../base/lazy";
import { useTranslation } from "react-i18next";
import { mediaPort } from "../../ports/media";
import { preferencesPort } from "../../ports/preferences";
import { SiderTabs } from "../../ui/chrome/SiderTabs";
import { WaitingNote } from "../../ui/chrome/Waiting";
import { filterByFeature } from "../../ui/platform/featurePolicy";
import { RIGHT_SIDER_TABS, rightTabsToOffer, type RightTab } from "./panelState";

const ThemeSiderLazy = lazyWithPreload(async () => ({
  default: (await preferencesPort().loadThemeSider()).ThemeSider,
}));

export interface EditorSiderProps {
  activeTab: RightTab;
  onTabChange(tab: RightTab): void;
  documentState: "loading" | "active" | "none";
  documentTitle: string;
  documentCreatedAt?: number;
  getDocumentUpdatedAt(): number | undefined;
  resourceInfoPanel?: ReactNode;
}

export function EditorSider({
  activeTab,
  onTabChange,
  documentState,
  documentTitle,
  documentCreatedAt,
  getDocumentUpdatedAt,
  resourceInfoPanel,
}: EditorSiderProps) {
  const { t } = useTranslation();
  const { FrontmatterPanel, WritingAidPanel } = mediaPort();
  const offered = rightTabsToOffer(resourceInfoPanel !== undefined && resourceInfoPanel !== null);
  const content: Record<RightTab, ReactNode> = {
    theme: (
      <Suspense fallback={<WaitingNote />}>
        <ThemeSiderLazy />
      </Suspense>
    ),
    frontmatter: FrontmatterPanel ? (
      <FrontmatterPanel
        documentState={documentState}
        documentTitle={documentTitle}
        createdAt={documentCreatedAt}
        getUpdatedAt={getDocumentUpdatedAt}
      />
    ) : (
      <WaitingNote />
    ),
    writingAid: WritingAidPanel ? <WritingAidPanel /> : <WaitingNote />,
    resourceInfo: resourceInfoPanel ?? null,
  };
  const items = filterByFeature(RIGHT_SIDER_TABS.filter((tab) => offered.includes(tab.tab))).map((tab) => ({
    key: tab.tab,
    label: t(tab.labelKey),
    children: content[tab.tab],
  }));
  const active = offered.includes(activeTab) ? activeTab : (offered[0] ?? "theme");
  return (
    <SiderTabs
      className="editor-sider-tabs"
      activeKey={active}
      onChange={(key) => onTabChange(key as RightTab)}
      items={items}
    />
  );
}
