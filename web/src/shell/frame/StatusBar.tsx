// The strip at the bottom of the window: on the left the shown document's
// counts, its save state and the switch to its Markdown source; in the
// middle the dock of minimised media windows; on the right the extension
// widgets, the theme, panel, zen and fullscreen switches, the update
// button, the maker's site and the notice bell.
import { Badge, Button, Divider, Dropdown, Popover, Tooltip, Typography } from "antd";
import { Fragment, memo, useEffect, useState, type ReactNode } from "react";
import { useTranslation } from "react-i18next";
import type { Node } from "prosemirror-model";
import { timeStage } from "../../diagnostics/stages";
import { siteHomeUrl } from "../../i18n";
import { APP_NAME } from "../../ports/identity";
import { documentsPort, type SaveStatus } from "../../ports/documents";
import { editorPort } from "../../ports/editor";
import { preferencesPort } from "../../ports/preferences";
import { updatesPort } from "../../ports/updates";
import { NoticeBell } from "../../ui/actions/NoticeBell";
import { IconFont } from "../../ui/chrome/IconFont";
import { Z_INDEX_POPUP_BASE } from "../../ui/overlays/zIndex";
import { isFeatureEnabled } from "../../ui/platform/featurePolicy";
import { openExternal } from "../../ui/platform/linkOpener";
import type { LayoutVisibility } from "./panelState";
import { PANEL_TOGGLES, type PanelKey } from "./panelState";
import { countDocumentUntil, NO_COUNTS, sameCounts, type TextCounts } from "./textCounts";
import { frameText } from "./texts";

export interface DockedMedia {
  id: string;
  name: string;
}

export interface StatusBarProps {
  activeDocId?: string | null;
  hasDocument?: boolean;
  sourceView?: boolean;
  onToggleSourceView?(): void;
  dockedMedia: readonly DockedMedia[];
  onRestoreMedia?(id: string): void;
  onDestroyMedia?(id: string): void;
  viewControls?: { visibility: LayoutVisibility; onTogglePanel(key: PanelKey): void; onToggleZen(): void };
  fullscreenToggle?: { active: boolean; onToggle(): void };
  themeToggle?: { isDark: boolean; onToggle(): void };
  /** Saves the shown document now. */
  onSave(): void;
}

/** The pause in typing after which the counts are updated, and the longest they wait while typing goes on. */
const COUNT_PAUSE_MS = 150;
const COUNT_MAX_WAIT_MS = 1000;
/** The longest one task counts a document that was not counted before. */
const COUNT_SLICE_MS = 8;

/**
 * The counts of the shown editor. The editor manager's notices tell of a new
 * view and of selection changes, not of every change of the text, so the
 * editor's own element is watched as well; either way the document is
 * counted again only when it is another document than the one counted last.
 */
function useTextCounts(): TextCounts {
  const [counts, setCounts] = useState<TextCounts>(NO_COUNTS);
  useEffect(() => {
    const manager = editorPort().editorManager;
    let counted: Node | null = null;
    let watched: Element | null = null;
    let timer: ReturnType<typeof setTimeout> | null = null;
    let pendingSince: number | null = null;
    let slice: ReturnType<typeof setTimeout> | null = null;
    const recount = () => {
      if (slice !== null) clearTimeout(slice);
      slice = null;
      const view = manager.getState().view;
      if (!view || view.isDestroyed) return;
      const doc = view.state.doc;
      if (doc === counted) return;
      // A long document not counted before is counted a slice per task, so no task waits for it.
      const next = timeStage("statusBar.counts", () => countDocumentUntil(doc, performance.now() + COUNT_SLICE_MS));
      if (next === null) {
        slice = setTimeout(recount, 0);
        return;
      }
      counted = doc;
      setCounts((current) => (sameCounts(current, next) ? current : next));
    };
    // Counted when typing pauses (or at the longest wait while it goes on),
    // so that no key waits for the count and the status bar's new text.
    const soon = () => {
      const now = Date.now();
      pendingSince ??= now;
      if (timer !== null) clearTimeout(timer);
      timer = setTimeout(
        () => {
          timer = null;
          pendingSince = null;
          recount();
        },
        Math.max(0, Math.min(COUNT_PAUSE_MS, pendingSince + COUNT_MAX_WAIT_MS - now)),
      );
    };
    const observer = typeof MutationObserver === "undefined" ? null : new MutationObserver(soon);
    const follow = (now: boolean) => {
      const view = manager.getState().view;
      const dom = view && !view.isDestroyed ? view.dom : null;
      if (observer && dom !== watched) {
        observer.disconnect();
        if (dom) observer.observe(dom, { childList: true, subtree: true, characterData: true });
        watched = dom;
      }
      // A notice comes in the middle of the editor's update (a long
      // document's load shows it a run of blocks at a time): the count
      // follows in a task of its own, not in that update's.
      if (now) recount();
      else slice ??= setTimeout(recount, 0);
    };
    follow(true);
    const unsubscribe = manager.subscribe(() => follow(false));
    return () => {
      unsubscribe();
      observer?.disconnect();
      if (timer !== null) clearTimeout(timer);
      if (slice !== null) clearTimeout(slice);
    };
  }, []);
  return counts;
}

const BUTTON_STYLE = { height: 22, paddingInline: 6 } as const;

function BarButton({
  label,
  icon,
  pressed,
  colour,
  attrs,
  onClick,
}: {
  label: string;
  icon: string;
  pressed?: boolean;
  colour?: string;
  attrs?: Record<string, string>;
  onClick(): void;
}) {
  return (
    <Tooltip title={label} placement="top">
      <Button
        type="text"
        size="small"
        aria-label={label}
        aria-pressed={pressed}
        style={{ ...BUTTON_STYLE, color: colour }}
        icon={<IconFont type={icon} />}
        onClick={onClick}
        {...attrs}
      />
    </Tooltip>
  );
}

const PANEL_ICONS: Record<"leftSider" | "toolbar" | "rightSider", [string, string]> = {
  leftSider: ["mdicon-zhucelandakai", "mdicon-zhucelanguanbi"],
  toolbar: ["mdicon-dingbudakai", "mdicon-dingbuguanbi"],
  rightSider: ["mdicon-youcelandakai", "mdicon-youcelanguanbi"],
};

/** The save state of the shown document; nothing while it is idle. */
function SaveState({ status, onSave }: { status: SaveStatus; onSave(): void }) {
  const { t } = useTranslation();
  const text = (key: string) => frameText(t, key);
  let content: ReactNode = null;
  if (status === "saving") content = text("editor:core.saving");
  else if (status === "unsaved" || status === "failed") {
    const failed = status === "failed";
    const hint = text(failed ? "editor:core.saveRetryHint" : "editor:core.unsavedHint");
    content = (
      <Tooltip title={hint} placement="top">
        <Button
          type="link"
          size="small"
          className="status-bar__save"
          data-save-state={status}
          style={{ ...BUTTON_STYLE, color: failed ? "var(--color-error)" : "var(--color-warning)" }}
          onClick={onSave}
        >
          {failed ? t("editor:core.saveFailedShort") : text("editor:core.unsavedShort")}
        </Button>
      </Tooltip>
    );
  }
  return (
    <span role="status" aria-live="polite" className="status-bar__save-state" data-save-state={status}>
      {content}
    </span>
  );
}

function MediaDock({
  media,
  onRestore,
  onDestroy,
}: {
  media: readonly DockedMedia[];
  onRestore(id: string): void;
  onDestroy(id: string): void;
}) {
  const { t } = useTranslation("layout");
  const [open, setOpen] = useState(false);
  const list = (
    <div style={{ width: 300 }}>
      <Typography.Text strong style={{ fontSize: 13 }}>
        {t("statusBar.mediaDockTitle")}
      </Typography.Text>
      <Divider style={{ margin: "8px 0" }} />
      <ul className="status-bar__dock-list">
        {media.map((m) => (
          <li key={m.id} data-media-dock-row={m.id}>
            <Button
              type="text"
              size="small"
              block
              title={`${t("statusBar.mediaDockRestore")}：${m.name}`}
              style={{ textAlign: "start", overflow: "hidden", textOverflow: "ellipsis", whiteSpace: "nowrap" }}
              onClick={() => onRestore(m.id)}
            >
              {m.name}
            </Button>
            <Button
              type="text"
              size="small"
              aria-label={`${t("statusBar.mediaDockDestroy")}：${m.name}`}
              title={`${t("statusBar.mediaDockDestroy")}：${m.name}`}
              icon={<IconFont type="mdicon-shanchu" />}
              onClick={() => onDestroy(m.id)}
            />
          </li>
        ))}
      </ul>
    </div>
  );
  return (
    <Popover
      open={open}
      onOpenChange={setOpen}
      trigger="click"
      placement="top"
      content={list}
      zIndex={Z_INDEX_POPUP_BASE}
    >
      <Button type="text" size="small" style={BUTTON_STYLE} data-testid="media-dock">
        <IconFont type="mdicon-renwuliebiao" style={{ fontSize: 14 }} />
        {t("statusBar.mediaDock")}
        <Badge count={media.length} size="small" />
      </Button>
    </Popover>
  );
}

function ViewControls({
  visibility,
  onTogglePanel,
  onToggleZen,
  fullscreenToggle,
}: NonNullable<StatusBarProps["viewControls"]> & {
  fullscreenToggle?: StatusBarProps["fullscreenToggle"];
}) {
  const { t } = useTranslation();
  const label = (key: PanelKey) => t(PANEL_TOGGLES.find((p) => p.key === key)!.labelKey);
  const zenLabel = t(visibility.zenMode ? "layout:statusBar.exitZenMode" : "layout:statusBar.zenMode");
  const more = (["topBar", "tabBar"] as const).map((key) => ({
    key,
    label: label(key),
    icon: <IconFont type={visibility[key] ? "mdicon-xianshi" : "mdicon-yincang"} />,
  }));
  return (
    <>
      {(["leftSider", "toolbar", "rightSider"] as const).map((key) => (
        <BarButton
          key={key}
          label={label(key)}
          icon={PANEL_ICONS[key][visibility[key] ? 0 : 1]}
          pressed={visibility[key]}
          colour={visibility[key] ? "var(--color-text-secondary)" : "var(--color-text-quaternary)"}
          attrs={{ "data-panel-toggle": key }}
          onClick={() => onTogglePanel(key)}
        />
      ))}
      <BarButton
        label={zenLabel}
        icon={visibility.zenMode ? "mdicon-shanmoshikaiqi" : "mdicon-shanmoshiguanbi"}
        pressed={visibility.zenMode}
        colour={visibility.zenMode ? "var(--color-primary)" : undefined}
        attrs={{ "data-panel-toggle": "zenMode" }}
        onClick={onToggleZen}
      />
      {fullscreenToggle ? (
        <BarButton
          label={t(fullscreenToggle.active ? "layout:statusBar.exitFullscreen" : "layout:statusBar.fullscreen")}
          icon={fullscreenToggle.active ? "mdicon-tuichuquanping" : "mdicon-quanping"}
          pressed={fullscreenToggle.active}
          colour={fullscreenToggle.active ? "var(--color-primary)" : undefined}
          attrs={{ "data-fullscreen-toggle": "" }}
          onClick={fullscreenToggle.onToggle}
        />
      ) : null}
      <Dropdown
        trigger={["click"]}
        placement="topRight"
        styles={{ root: { zIndex: Z_INDEX_POPUP_BASE } }}
        menu={{ items: more, onClick: ({ key }) => onTogglePanel(key as PanelKey) }}
      >
        <Button
          type="text"
          size="small"
          style={BUTTON_STYLE}
          aria-label={t("layout:statusBar.more")}
          icon={<IconFont type="mdicon-gengduo" />}
        />
      </Dropdown>
    </>
  );
}

/** Items with a thin divider between each two. */
function Group({ className, gap, children }: { className: string; gap: number; children: ReactNode[] }) {
  const shown = children.filter((c) => c !== null && c !== undefined && c !== false);
  return (
    <div className={className} style={{ gap }}>
      {shown.map((child, i) => (
        <Fragment key={i}>
          {i > 0 ? <Divider orientation="vertical" style={{ height: 14, margin: 0 }} /> : null}
          {child}
        </Fragment>
      ))}
    </div>
  );
}

/** The right end: the extension widgets and the window's switches; it does not follow the shown document. */
const StatusEnd = memo(function StatusEnd({
  viewControls,
  fullscreenToggle,
  themeToggle,
}: Pick<StatusBarProps, "viewControls" | "fullscreenToggle" | "themeToggle">) {
  const { t } = useTranslation();
  const { SlotWidgets } = preferencesPort();
  const { UpdateStatusButton } = updatesPort();
  const year = new Date().getFullYear();
  const themeLabel = themeToggle
    ? t(themeToggle.isDark ? "layout:theme.switchToLight" : "layout:theme.switchToDark")
    : "";
  return (
    <Group className="app-statusbar__end" gap={8}>
      {SlotWidgets ? <SlotWidgets slot="statusBar" /> : null}
      {themeToggle ? (
        <BarButton
          label={themeLabel}
          icon={themeToggle.isDark ? "mdicon-light" : "mdicon-dark"}
          attrs={{ "data-theme-toggle": "" }}
          onClick={themeToggle.onToggle}
        />
      ) : null}
      {viewControls ? <ViewControls {...viewControls} fullscreenToggle={fullscreenToggle} /> : null}
      {UpdateStatusButton && isFeatureEnabled("app.updater") ? <UpdateStatusButton /> : null}
      <span className="status-bar__site">
        {`© ${year} `}
        <a
          href={siteHomeUrl()}
          onClick={(e) => {
            e.preventDefault();
            void openExternal(siteHomeUrl());
          }}
        >
          {APP_NAME}
        </a>
      </span>
      <NoticeBell />
    </Group>
  );
});

export function StatusBar({
  activeDocId = null,
  hasDocument = true,
  sourceView = false,
  onToggleSourceView,
  dockedMedia,
  onRestoreMedia,
  onDestroyMedia,
  viewControls,
  fullscreenToggle,
  themeToggle,
  onSave,
}: StatusBarProps) {
  const { t } = useTranslation();
  const counts = useTextCounts();
  const saveStatus = documentsPort().useSaveStatus(activeDocId);
  const format = (n: number) => n.toLocaleString();

  const sourceLabel = sourceView ? t("layout:statusBar.backToEditor") : frameText(t, "editor:markdownSource.title");
  const sourceButton = (
    <Button
      type="link"
      size="small"
      className="status-bar__view-toggle"
      aria-pressed={sourceView}
      style={{
        ...BUTTON_STYLE,
        fontSize: 13,
        color: sourceView ? "var(--color-primary)" : "var(--color-text-quaternary)",
      }}
      onClick={onToggleSourceView}
    >
      {sourceLabel}
    </Button>
  );

  return (
    <footer
      role="contentinfo"
      aria-label={t("layout:statusBar.ariaLabel")}
      className="app-statusbar"
      data-testid="status-bar"
    >
      <Group className="app-statusbar__start" gap={10}>
        {hasDocument ? (
          <span className="status-bar__counts" data-testid="status-counts">
            <span data-count="words">{`${t("layout:statusBar.words")} ${format(counts.wordCount)}`}</span>
            <Divider orientation="vertical" style={{ height: 14 }} />
            <span data-count="chineseChars">{`${t("layout:statusBar.chineseChars")} ${format(counts.chineseCharCount)}`}</span>
            <Divider orientation="vertical" style={{ height: 14 }} />
            <span data-count="chars">{`${t("layout:statusBar.chars")} ${format(counts.charCount)}`}</span>
          </span>
        ) : null}
        {hasDocument && saveStatus !== "idle" ? <SaveState status={saveStatus} onSave={onSave} /> : null}
        {hasDocument && onToggleSourceView ? (
          sourceView ? (
            sourceButton
          ) : (
            <Tooltip title={frameText(t, "editor:markdownSource.showTip")} placement="top">
              {sourceButton}
            </Tooltip>
          )
        ) : null}
      </Group>
      <div className="app-statusbar__middle">
        {dockedMedia.length > 0 && onRestoreMedia && onDestroyMedia ? (
          <MediaDock media={dockedMedia} onRestore={onRestoreMedia} onDestroy={onDestroyMedia} />
        ) : null}
      </div>
      <StatusEnd viewControls={viewControls} fullscreenToggle={fullscreenToggle} themeToggle={themeToggle} />
    </footer>
  );
}
