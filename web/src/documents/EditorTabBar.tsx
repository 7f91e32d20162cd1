// The tab strip above the editor: one tab per document or resource of the
// window's workset, with its save state, a context menu, drag-and-drop
// reordering, the tab keys and a drop-down of every tab when they overflow.
// What the tabs do is the frame's (the props); the strip only draws them.
import { Dropdown, Input, Modal, type MenuProps } from "antd";
import {
  memo,
  useCallback,
  useEffect,
  useMemo,
  useRef,
  useState,
  type DragEvent,
  type KeyboardEvent as ReactKeyboardEvent,
} from "react";
import { useTranslation } from "react-i18next";
import { pageMessage } from "../base/pageMessage";
import type { DocumentEntry, EditorTabBarProps, SavePhase } from "../ports/documents";
import { mediaPort } from "../ports/media";
import { useSaveStatuses } from "./documentMarks";
import { useDrafts } from "./draftMap";
import { entryDisplayName } from "./documentStore";
import { fileNameOf } from "../ui/paths";
import { saveViewFrom } from "./saveView";
import { isModalOpen, isTypingTarget, tabKeyCommand } from "./tabKeys";
import { copyText, defaultRelativePath, useKeptItems } from "./viewHelpers";
import { moveKey, resourcePathOf } from "./worksets";
import "./documents.css";
import { scopedLog } from "../base/logger";
const log = scopedLog("tabs");

export const RENAME_MAX_LENGTH = 200;

const PHASE_HINT: Partial<Record<SavePhase, string>> = {
  unmaterialized: "documents:unmaterializedHint",
  failed: "documents:tabSaveFailed",
  saving: "documents:tabSaving",
  "first-write-pending": "documents:tabSaving",
  unsaved: "documents:tabUnsaved",
};

interface TabInfo {
  key: string;
  name: string;
  path: string | null;
  phase: SavePhase | null;
  pinned: boolean;
  preview: boolean;
  resource: boolean;
}

const tabKey = (tab: TabInfo) => tab.key;
const sameTab = (a: TabInfo, b: TabInfo) =>
  a.name === b.name &&
  a.path === b.path &&
  a.phase === b.phase &&
  a.pinned === b.pinned &&
  a.preview === b.preview &&
  a.resource === b.resource;

interface TabHandlers {
  menuOf(tab: TabInfo, index: number): MenuProps["items"];
  onMenu(tab: TabInfo, index: number, key: string): void;
  activate(key: string): void;
  onKeepOpen(key: string): void;
  onClose(key: string): void;
  onDragStart(key: string): void;
  onDragOver(e: DragEvent<HTMLElement>, key: string): void;
  onDragLeave(key: string): void;
  onDrop(e: DragEvent<HTMLElement>, key: string): void;
  onDragEnd(): void;
}

function TabMark({ tab, hint }: { tab: TabInfo; hint: string | null }) {
  return hint ? (
    <span className={`editor-tabs__mark editor-tabs__mark--${tab.phase}`} title={hint} aria-label={hint}>
      ●
    </span>
  ) : null;
}

/**
 * One tab. Its context menu is built when it opens (and again at each render
 * while it has been open), from the strip's state of that moment, so that
 * tabs whose state did not change need not render at all.
 */
const EditorTab = memo(function EditorTab({
  tab,
  index,
  active,
  drop,
  handlers,
}: {
  tab: TabInfo;
  index: number;
  active: boolean;
  drop: "before" | "after" | null;
  handlers: TabHandlers;
}) {
  const { t } = useTranslation();
  const [menuOpened, setMenuOpened] = useState(0);
  const hint = tab.phase && PHASE_HINT[tab.phase] ? t(PHASE_HINT[tab.phase]!) : null;
  const dropClass = drop ? ` editor-tabs__tab--drop-${drop}` : "";
  return (
    <Dropdown
      trigger={["contextMenu"]}
      onOpenChange={(open) => open && setMenuOpened((n) => n + 1)}
      menu={{
        items: menuOpened > 0 ? handlers.menuOf(tab, index) : [],
        onClick: ({ key }) => handlers.onMenu(tab, index, key),
      }}
    >
      <div
        role="tab"
        tabIndex={active ? 0 : -1}
        aria-selected={active}
        data-tab-key={tab.key}
        className={`editor-tabs__tab${active ? " editor-tabs__tab--active" : ""}${tab.preview ? " editor-tabs__tab--preview" : ""}${dropClass}`}
        title={(tab.path ?? tab.name) + (tab.preview && !tab.resource ? " (preview)" : "")}
        draggable
        onClick={() => handlers.activate(tab.key)}
        onDoubleClick={() => tab.preview && handlers.onKeepOpen(tab.key)}
        onMouseDown={(e) => e.button === 1 && e.preventDefault()}
        onAuxClick={(e) => {
          if (e.button !== 1) return;
          e.preventDefault();
          handlers.onClose(tab.key);
        }}
        onKeyDown={(e: ReactKeyboardEvent) => {
          if (e.key === "Enter" || e.key === " ") handlers.activate(tab.key);
        }}
        onDragStart={(e) => {
          handlers.onDragStart(tab.key);
          e.dataTransfer.effectAllowed = "move";
          e.dataTransfer.setData("text/plain", tab.name);
        }}
        onDragOver={(e) => handlers.onDragOver(e, tab.key)}
        onDragLeave={() => handlers.onDragLeave(tab.key)}
        onDrop={(e) => handlers.onDrop(e, tab.key)}
        onDragEnd={() => handlers.onDragEnd()}
      >
        {tab.pinned ? (
          <span className="editor-tabs__pin" aria-hidden="true">
            📌
          </span>
        ) : null}
        <span className="editor-tabs__name">{tab.name}</span>
        <TabMark tab={tab} hint={hint} />
      </div>
    </Dropdown>
  );
});

export function EditorTabBar(props: EditorTabBarProps) {
  const { workset, documents, shortcutsDisabled = false } = props;
  const { t } = useTranslation();
  const drafts = useDrafts();
  const statuses = useSaveStatuses();
  // The tab clicked last, shown active from the click, while the workset still has the tab it was clicked from.
  const [pending, setPending] = useState<{ key: string; from: string | null } | null>(null);
  const [renaming, setRenaming] = useState<{ key: string; value: string; initial: string } | null>(null);
  const [drop, setDrop] = useState<{ target: string; where: "before" | "after" } | null>(null);
  const [announcement, setAnnouncement] = useState("");
  const [overflowing, setOverflowing] = useState(false);
  const overflowingRef = useRef(overflowing);
  overflowingRef.current = overflowing;
  const dragKey = useRef<string | null>(null);
  const strip = useRef<HTMLDivElement | null>(null);

  const byId = useMemo(() => new Map<string, DocumentEntry>(documents.map((d) => [d.id, d])), [documents]);
  const untitled = t("documents:untitled");
  const fresh: TabInfo[] = useMemo(
    () =>
      workset.slots.map((slot) => {
        const path = resourcePathOf(slot.key);
        if (path !== null) {
          return {
            key: slot.key,
            name: fileNameOf(path),
            path,
            phase: null,
            pinned: slot.pinned,
            preview: slot.preview === true,
            resource: true,
          };
        }
        const entry = byId.get(slot.key);
        const view = saveViewFrom({
          entry,
          hasDraft: drafts.has(slot.key),
          status: statuses.get(slot.key) ?? "idle",
          editorDirty: slot.key === workset.activeKey && props.activeEditorDirty === true,
        });
        return {
          key: slot.key,
          name: entry ? entryDisplayName(entry, untitled) : untitled,
          path: entry?.filePath ?? null,
          phase: view.phase,
          pinned: slot.pinned,
          preview: slot.preview === true,
          resource: false,
        };
      }),
    [workset, byId, drafts, statuses, props.activeEditorDirty, untitled],
  );
  // An opened switch leaves the clicked tab to the workset, which has it from
  // the session's next render on: clearing it at the switch's end rendered
  // the strip once more, showing the tab left for a moment, just before the
  // switched document's first frame. Once the workset has moved on, the click
  // is forgotten in this render (and the workset's tab shown).
  if (pending && pending.from !== workset.activeKey) setPending(null);
  const activeKey = pending && pending.from === workset.activeKey ? pending.key : workset.activeKey;
  const worksetKey = useRef(workset.activeKey);
  worksetKey.current = workset.activeKey;
  // The same object for a tab whose fields did not change, so that its memoised tab does not render again.
  const tabs = useKeptItems(fresh, tabKey, sameTab);
  const tabsRef = useRef(tabs);
  tabsRef.current = tabs;

  const activate = useCallback(
    (key: string) => {
      setPending({ key, from: worksetKey.current });
      // A switch that did not open gives the tab back to the workset's.
      const giveBack = () => setPending((p) => (p?.key === key ? null : p));
      void Promise.resolve(props.onActivate(key)).then(
        (outcome) => outcome !== "opened" && giveBack(),
        (e) => {
          log.warn("切换标签失败:", key, e);
          giveBack();
        },
      );
    },
    [props],
  );

  const announceMove = useCallback(
    (key: string, target: string, where: "before" | "after") => {
      const moved = moveKey(workset, key, target, where);
      const index = moved.slots.findIndex((s) => s.key === key);
      setAnnouncement(t("documents:tabDragAnnouncement", { index: index + 1, count: moved.slots.length }));
      props.onMove(key, target, where);
    },
    [workset, props, t],
  );

  // The tab keys.
  useEffect(() => {
    if (shortcutsDisabled) return;
    const onKey = (e: KeyboardEvent) => {
      if (e.defaultPrevented || renaming || isTypingTarget(e.target) || isModalOpen()) return;
      const command = tabKeyCommand(e);
      if (!command) return;
      const list = tabsRef.current;
      const current = list.findIndex((tab) => tab.key === workset.activeKey);
      if (command.kind === "reopen-closed") {
        e.preventDefault();
        props.onReopenClosed();
        return;
      }
      if (list.length === 0) return;
      e.preventDefault();
      if (command.kind === "activate-index") {
        const tab = list[command.index];
        if (tab) activate(tab.key);
      } else if (command.kind === "cycle") {
        const next = list[(Math.max(current, 0) + command.step + list.length) % list.length];
        if (next) activate(next.key);
      } else if (command.kind === "close-active") {
        if (current >= 0) props.onClose(list[current]!.key);
      } else if (current >= 0) {
        const neighbour = list[current + command.step];
        if (!neighbour) setAnnouncement(t("documents:tabMoveBoundary"));
        else announceMove(list[current]!.key, neighbour.key, command.step < 0 ? "before" : "after");
      }
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [shortcutsDisabled, renaming, workset.activeKey, props, activate, announceMove, t]);

  // Whether the tabs overflow the strip: looked at when the observer reports
  // the strip, first at the frame after it is observed, once its layout is
  // done (read in the effect, it made the engine lay out the whole frame then).
  useEffect(() => {
    const el = strip.current;
    if (!el || typeof ResizeObserver === "undefined") return;
    // Only a change is set: the same value still ran the strip's render once
    // more when a tab was added.
    const check = () => {
      const next = el.scrollWidth > el.clientWidth + 1;
      if (next !== overflowingRef.current) setOverflowing(next);
    };
    const observer = new ResizeObserver(check);
    observer.observe(el);
    return () => observer.disconnect();
  }, [tabs.length]);

  const latestTabActions = useRef<TabHandlers | null>(null);
  const tabHandlers = useMemo<TabHandlers>(() => {
    const latest = () => latestTabActions.current!;
    return {
      menuOf: (tab, index) => latest().menuOf(tab, index),
      onMenu: (tab, index, key) => latest().onMenu(tab, index, key),
      activate: (key) => latest().activate(key),
      onKeepOpen: (key) => latest().onKeepOpen(key),
      onClose: (key) => latest().onClose(key),
      onDragStart: (key) => latest().onDragStart(key),
      onDragOver: (e, key) => latest().onDragOver(e, key),
      onDragLeave: (key) => latest().onDragLeave(key),
      onDrop: (e, key) => latest().onDrop(e, key),
      onDragEnd: () => latest().onDragEnd(),
    };
  }, []);

  if (tabs.length === 0) return null;

  const hintOf = (tab: TabInfo) => (tab.phase && PHASE_HINT[tab.phase] ? t(PHASE_HINT[tab.phase]!) : null);

  async function copyPathOf(tab: TabInfo, relative: boolean) {
    if (!tab.path) return;
    const text = relative ? (props.relativePathOf ?? defaultRelativePath)(tab.path) : tab.path;
    if (await copyText(text)) {
      if (!relative) void pageMessage.success(t("documents:tabPathCopied"));
    } else void pageMessage.warning(t("documents:tabCopyFailed"));
  }

  function menuOf(tab: TabInfo, index: number): MenuProps["items"] {
    const anySaved = tabs.some((x) => x.phase === "saved");
    // A disabled item says why in its tooltip.
    const label = (key: string, disabledHint?: string | false) => (
      <span title={disabledHint ? t(disabledHint) : undefined}>{t(key)}</span>
    );
    const dirty = tab.phase !== null && tab.phase !== "saved" && tab.phase !== "saving";
    const items: NonNullable<MenuProps["items"]> = [
      { key: "close", label: t("common:close") },
      { key: "closeOthers", label: t("documents:tabCloseOthers"), disabled: tabs.length < 2 },
      { key: "closeToRight", label: t("documents:tabCloseToRight"), disabled: index === tabs.length - 1 },
      ...(tab.resource
        ? []
        : [
            {
              key: "closeSaved",
              label: label("documents:tabCloseSaved", !anySaved && "documents:tabNoSavedToClose"),
              disabled: !anySaved,
            },
          ]),
      { key: "closeAll", label: t("documents:tabCloseAll") },
      { type: "divider" as const },
      { key: "keepOpen", label: t("documents:tabKeepOpen"), disabled: !tab.preview },
      { key: "pin", label: t(tab.pinned ? "documents:tabUnpin" : "documents:tabPin") },
      {
        key: "moveLeft",
        label: label("documents:tabMoveLeft", index === 0 && "documents:tabMoveBoundary"),
        disabled: index === 0,
      },
      {
        key: "moveRight",
        label: label("documents:tabMoveRight", index === tabs.length - 1 && "documents:tabMoveBoundary"),
        disabled: index === tabs.length - 1,
      },
      { type: "divider" as const },
      ...(dirty && !tab.resource ? [{ key: "save", label: t("common:save") }] : []),
      { key: "rename", label: t("documents:rename") },
      { key: "copyPath", label: t("documents:tabCopyPath"), disabled: !tab.path },
      { key: "copyRelativePath", label: t("documents:tabCopyRelativePath"), disabled: !tab.path },
      { key: "revealInPanel", label: t("documents:tabRevealInPanel") },
      {
        key: "revealFolder",
        label: label("documents:revealFolder", !tab.path && "documents:tabPositionUnavailable"),
        disabled: !tab.path,
      },
      { type: "divider" as const },
      { key: "reopenClosed", label: t("documents:tabReopenClosed"), disabled: workset.recentClosed.length === 0 },
    ];
    return items;
  }

  function onMenu(tab: TabInfo, index: number, key: string) {
    switch (key) {
      case "close":
        return props.onClose(tab.key);
      case "closeOthers":
        return props.onCloseOthers(tab.key);
      case "closeToRight":
        return props.onCloseToRight(tab.key);
      case "closeSaved":
        return props.onCloseSaved();
      case "closeAll":
        return props.onCloseAll();
      case "keepOpen":
        return props.onKeepOpen(tab.key);
      case "pin":
        return props.onTogglePin(tab.key);
      case "moveLeft":
        return tabs[index - 1] && announceMove(tab.key, tabs[index - 1]!.key, "before");
      case "moveRight":
        return tabs[index + 1] && announceMove(tab.key, tabs[index + 1]!.key, "after");
      case "save":
        return props.onSave(tab.key);
      case "rename":
        return setRenaming({ key: tab.key, value: tab.name, initial: tab.name });
      case "copyPath":
        return void copyPathOf(tab, false);
      case "copyRelativePath":
        return void copyPathOf(tab, true);
      case "revealInPanel":
        if (props.onRevealInPanel) return props.onRevealInPanel(tab.key);
        return void pageMessage.warning(t("documents:tabRevealUnavailable"));
      case "revealFolder":
        if (!tab.path) return;
        return void mediaPort()
          .shellRevealInFolder(tab.path)
          .then((ok) => {
            if (!ok) void pageMessage.warning(t("documents:revealFailed", { path: tab.path }));
          });
      case "reopenClosed":
        return props.onReopenClosed();
    }
  }

  function onDragOver(e: DragEvent<HTMLElement>, target: string) {
    if (dragKey.current === null) return;
    e.preventDefault();
    const rect = e.currentTarget.getBoundingClientRect();
    const where = e.clientX - rect.left < rect.width / 2 ? "before" : "after";
    setDrop((d) => (d?.target === target && d.where === where ? d : { target, where }));
  }

  function onDrop(e: DragEvent<HTMLElement>, target: string) {
    e.preventDefault();
    const key = dragKey.current;
    dragKey.current = null;
    const where = drop?.target === target ? drop.where : "before";
    setDrop(null);
    if (key && key !== target) announceMove(key, target, where);
  }

  function commitRename() {
    if (!renaming) return;
    const { key, value, initial } = renaming;
    setRenaming(null);
    const name = value.trim();
    if (name === "" || name === initial) return;
    void Promise.resolve(props.onRename(key, name)).catch((e) => log.warn("改名失败:", e));
  }

  const mark = (tab: TabInfo) => <TabMark tab={tab} hint={hintOf(tab)} />;

  // The tabs' handlers keep one identity and call this render's functions.
  const tabActions: TabHandlers = {
    menuOf,
    onMenu,
    activate,
    onKeepOpen: (key) => props.onKeepOpen(key),
    onClose: (key) => props.onClose(key),
    onDragStart: (key) => (dragKey.current = key),
    onDragOver,
    onDragLeave: (key) => setDrop((d) => (d?.target === key ? null : d)),
    onDrop,
    onDragEnd: () => {
      dragKey.current = null;
      setDrop(null);
    },
  };
  latestTabActions.current = tabActions;

  return (
    <div className="editor-tabs" data-testid="editor-tabs">
      <div ref={strip} className="editor-tabs__strip" role="tablist" aria-label={t("documents:openDocuments")}>
        {tabs.map((tab, index) => (
          <EditorTab
            key={tab.key}
            tab={tab}
            index={index}
            active={tab.key === activeKey}
            drop={drop?.target === tab.key ? drop.where : null}
            handlers={tabHandlers}
          />
        ))}
      </div>
      {overflowing ? (
        <Dropdown
          trigger={["click"]}
          menu={{
            items: tabs.map((tab) => ({
              key: tab.key,
              label: (
                <span className={tab.preview ? "editor-tabs__name editor-tabs__name--preview" : "editor-tabs__name"}>
                  {tab.pinned ? "📌 " : ""}
                  {tab.name}
                  {mark(tab)}
                </span>
              ),
            })),
            selectedKeys: activeKey ? [activeKey] : [],
            onClick: ({ key }) => activate(key),
          }}
        >
          <button type="button" className="editor-tabs__more" aria-label={t("documents:openDocuments")}>
            ⋯
          </button>
        </Dropdown>
      ) : null}
      <div className="editor-tabs__announce" aria-live="polite">
        {announcement}
      </div>
      <Modal
        open={renaming !== null}
        title={t("documents:rename")}
        onOk={commitRename}
        onCancel={() => setRenaming(null)}
        okText={t("common:ok")}
        cancelText={t("common:cancel")}
        destroyOnHidden
      >
        <Input
          autoFocus
          maxLength={RENAME_MAX_LENGTH}
          value={renaming?.value ?? ""}
          onChange={(e) => setRenaming((r) => (r ? { ...r, value: e.target.value } : r))}
          onPressEnter={commitRename}
        />
      </Modal>
    </div>
  );
}
