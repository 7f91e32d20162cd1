// The workspace's left-panel tabs and its quick-open host as the shell's
// registries take them. Their code loads on first showing, and with it the
// workspace port.
import { lazy, Suspense } from "react";
import type { DialogRegistration, SiderPanelRegistration } from "../shell/dialogs/registries";

const page = () => import("./page");
const WorkspaceTabLazy = lazy(async () => ({ default: (await page()).WorkspaceTab }));
const SearchTabLazy = lazy(async () => ({ default: (await page()).SearchTab }));
const QuickOpenLazy = lazy(async () => ({ default: (await page()).QuickOpenHost }));

export const workspaceSiderPanels: SiderPanelRegistration[] = [
  {
    key: "workspace",
    labelKey: "layout:sider.tabs.workspace",
    render: ({ active, reveal }) => (
      <Suspense fallback={null}>
        <WorkspaceTabLazy active={active} reveal={reveal} />
      </Suspense>
    ),
  },
  {
    key: "search",
    labelKey: "layout:sider.tabs.search",
    render: ({ active }) => (
      <Suspense fallback={null}>
        <SearchTabLazy active={active} />
      </Suspense>
    ),
  },
];

export const workspaceDialogs: DialogRegistration[] = [
  {
    key: "workspace-quick-open",
    order: 60,
    Component: () => (
      <Suspense fallback={null}>
        <QuickOpenLazy />
      </Suspense>
    ),
  },
];
