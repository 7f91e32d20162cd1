// The workspace tab's toolbar: recent workspaces, open a folder, and with a
// workspace open quick open, collapse all, refresh and the more menu.
import {
  CloseOutlined,
  FolderOpenOutlined,
  HistoryOutlined,
  MinusSquareOutlined,
  MoreOutlined,
  ReloadOutlined,
  SearchOutlined,
} from "@ant-design/icons";
import { Button, Dropdown, Tooltip, type MenuProps } from "antd";
import { useEffect, useState } from "react";
import { useTranslation } from "react-i18next";
import { lifecycle, recents } from "../wiring";
import { hasOpenWorkspace } from "../store";
import { usePreference, useRecentWorkspaces, useWorkspaceStore } from "./hooks";
import { openQuickOpen } from "./QuickOpen";

export function RecentWorkspacesMenu() {
  const { t } = useTranslation("shell");
  const list = useRecentWorkspaces();
  const [open, setOpen] = useState(false);
  useEffect(() => {
    void recents.loadRecentWorkspaces();
  }, []);
  const items: MenuProps["items"] =
    list.length === 0
      ? [{ key: "empty", disabled: true, label: t("workspace.recentEmpty") }]
      : list.map((r) => ({
          key: r.path,
          label: (
            <Tooltip title={r.path} placement="right">
              <span className="ws-recent">
                <span className="ws-recent__name">{r.name || r.path}</span>
                <Button
                  size="small"
                  type="text"
                  aria-label={t("workspace.recentRemove")}
                  title={t("workspace.recentRemove")}
                  icon={<CloseOutlined />}
                  onClick={(e) => {
                    e.stopPropagation();
                    void recents.removeRecentWorkspace(r.path);
                  }}
                />
              </span>
            </Tooltip>
          ),
        }));
  return (
    <Dropdown
      open={open}
      onOpenChange={setOpen}
      trigger={["click"]}
      menu={{
        items,
        onClick: ({ key }) => {
          const record = list.find((r) => r.path === key);
          setOpen(false);
          if (record) void lifecycle.openRecentWorkspace(record);
        },
      }}
    >
      <Button size="small" type="text" icon={<HistoryOutlined />}>
        {t("workspace.recent")}
      </Button>
    </Dropdown>
  );
}

export function WorkspaceToolbar({ onCollapseAll }: { onCollapseAll(): void }) {
  const { t } = useTranslation("shell");
  const state = useWorkspaceStore();
  const sort = usePreference("workspaceTreeSort") === "modified" ? "modified" : "name";
  const open = hasOpenWorkspace(state);
  const more: MenuProps["items"] = [
    { key: "openWorkspace", label: t("workspace.openWorkspace") },
    { key: "saveAs", label: t("workspace.saveAs") },
    { key: "addFolder", label: t("workspace.addFolder") },
    {
      key: "sort",
      type: "group",
      label: t("workspace.sortBy"),
      children: [
        { key: "sort:name", label: (sort === "name" ? "✓ " : "") + t("workspace.sortName") },
        { key: "sort:modified", label: (sort === "modified" ? "✓ " : "") + t("workspace.sortModified") },
      ],
    },
    { type: "divider" },
    { key: "close", danger: true, label: t("workspace.closeWorkspace") },
  ];
  const onMore: MenuProps["onClick"] = ({ key }) => {
    if (key === "openWorkspace") void lifecycle.pickWorkspaceFile();
    else if (key === "saveAs") void lifecycle.saveWorkspaceAs();
    else if (key === "addFolder") void lifecycle.addWorkspaceFolder();
    else if (key === "sort:name" || key === "sort:modified")
      void lifecycle.setWorkspaceTreeSort(key === "sort:name" ? "name" : "modified");
    else if (key === "close") void lifecycle.closeWorkspace();
  };
  return (
    <div className="ws-toolbar">
      <RecentWorkspacesMenu />
      <span className="ws-toolbar__spacer" />
      <Tooltip title={t("workspace.openFolder")}>
        <Button
          size="small"
          type="text"
          icon={<FolderOpenOutlined />}
          aria-label={t("workspace.openFolder")}
          onClick={() => void lifecycle.openWorkspaceFolder()}
        />
      </Tooltip>
      {open ? (
        <>
          <Tooltip title={`${t("workspace.quickOpen")} (Ctrl+T)`}>
            <Button
              size="small"
              type="text"
              icon={<SearchOutlined />}
              aria-label={t("workspace.quickOpen")}
              onClick={openQuickOpen}
            />
          </Tooltip>
          <Tooltip title={t("workspace.collapseAll")}>
            <Button
              size="small"
              type="text"
              icon={<MinusSquareOutlined />}
              aria-label={t("workspace.collapseAll")}
              onClick={onCollapseAll}
            />
          </Tooltip>
          <Tooltip title={t("workspace.refresh")}>
            <Button
              size="small"
              type="text"
              icon={<ReloadOutlined />}
              aria-label={t("workspace.refresh")}
              onClick={() => void lifecycle.refreshWorkspace().catch(() => undefined)}
            />
          </Tooltip>
          <Dropdown trigger={["click"]} menu={{ items: more, onClick: onMore }}>
            <Button size="small" type="text" icon={<MoreOutlined />} aria-label={t("workspace.more")} />
          </Dropdown>
        </>
      ) : (
        <Button size="small" type="text" onClick={() => void lifecycle.pickWorkspaceFile()}>
          {t("workspace.openWorkspace")}
        </Button>
      )}
    </div>
  );
}
