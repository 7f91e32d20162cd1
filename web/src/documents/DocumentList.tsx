// The documents panel of the left side panel: the library, newest first,
// with each row's save state, suspect mark and missing file; create, import,
// open, rename, export and remove, one row or a selection of rows. Removing
// a document takes it out of the library only: its file stays on disk.
import { App, Button, Dropdown, Input, Tooltip, type MenuProps } from "antd";
import {
  memo,
  useEffect,
  useMemo,
  useRef,
  useState,
  useSyncExternalStore,
  type PointerEvent as ReactPointerEvent,
} from "react";
import { useTranslation } from "react-i18next";
import { pageMessage } from "../base/pageMessage";
import type { DocumentEntry, DocumentListProps, SavePhase } from "../ports/documents";
import { mediaPort } from "../ports/media";
import { useSaveStatuses, useSuspects } from "./documentMarks";
import { entryDisplayName } from "./documentStore";
import { useDrafts } from "./draftMap";
import { diskBaselines } from "./wiring";
import {
  clickRow,
  emptySelection,
  keepListed,
  marqueeRows,
  movedBeyondClick,
  rectOf,
  type ListSelection,
  type Rect,
} from "./listSelection";
import { fileNameOf, folderOf, joinPath, splitExtension } from "../ui/paths";
import { saveViewFrom } from "./saveView";
import { copyText, defaultRelativePath, useKeptItems } from "./viewHelpers";
import "./documents.css";

const REVEAL_HIGHLIGHT_MS = 1_600;
const NAMES_IN_CONFIRM = 8;

const MARK_HINT: Partial<Record<SavePhase, string>> = {
  unmaterialized: "documents:unmaterializedHint",
  failed: "documents:tabSaveFailed",
  saving: "documents:tabSaving",
  "first-write-pending": "documents:tabSaving",
  unsaved: "documents:unsavedDotHint",
};

function useUnreachable(): ReadonlySet<string> {
  return useSyncExternalStore(
    (l) => diskBaselines.subscribeUnreachable(l),
    () => diskBaselines.unreachableSnapshot(),
    () => diskBaselines.unreachableSnapshot(),
  );
}

/** Whether two entries hold the same fields (the session hands over new entry objects for unchanged documents). */
const entryId = (d: DocumentEntry) => d.id;

function sameEntry(a: DocumentEntry, b: DocumentEntry): boolean {
  const keys = Object.keys(a) as Array<keyof DocumentEntry>;
  return keys.length === Object.keys(b).length && keys.every((k) => a[k] === b[k]);
}

/** The file name's extension with its dot, as written; empty when it has none. */
const suffixOf = (path: string | undefined) => (path ? splitExtension(fileNameOf(path)).suffix : "");

interface Press {
  x: number;
  y: number;
  rowId: string | null;
  ctrl: boolean;
  shift: boolean;
  held: ListSelection;
  marquee: boolean;
}

interface RowHandlers {
  menuOf(entry: DocumentEntry, batch: string[] | null): MenuProps["items"];
  onMenu(entry: DocumentEntry, key: string, batch: string[] | null): void;
  onMenuOpen(entry: DocumentEntry): void;
  onRenameChange(id: string, value: string): void;
  confirmRename(entry: DocumentEntry, value: string): void;
  cancelRename(): void;
}

interface RowProps {
  entry: DocumentEntry;
  name: string;
  active: boolean;
  selected: boolean;
  missing: boolean;
  revealed: boolean;
  suspect: boolean;
  markHint: string | undefined;
  /** The selection the row's menu acts on, when the row is in a selection of several. */
  batch: string[] | null;
  /** The rename field's text while this row is renamed. */
  renaming: string | null;
  /**
   * Whether a previous version of this row's document was found, once asked:
   * its answer renders the row again, so that its open menu offers it.
   */
  previousExists: boolean | null;
  handlers: RowHandlers;
}

/**
 * One row of the list. Its context menu is built when it opens (and again
 * at each render while it has been open), from the list's state of that
 * moment, so that rows whose state did not change need not render at all.
 */
const DocumentRow = memo(function DocumentRow({
  entry,
  name,
  active,
  selected,
  missing,
  revealed,
  suspect,
  markHint,
  batch,
  renaming,
  handlers,
}: RowProps) {
  const { t } = useTranslation();
  const [menuOpened, setMenuOpened] = useState(0);
  const classes = [
    "document-list__row",
    active ? "document-list__row--active" : "",
    selected ? "document-list__row--selected" : "",
    missing ? "document-list__row--missing" : "",
    revealed ? "document-list__row--revealed" : "",
  ].join(" ");
  const title = missing ? t("documents:missingLocationHint", { path: entry.filePath }) : (entry.filePath ?? name);
  return (
    <Dropdown
      trigger={["contextMenu"]}
      onOpenChange={(openMenu) => {
        if (!openMenu) return;
        setMenuOpened((n) => n + 1);
        handlers.onMenuOpen(entry);
      }}
      menu={{
        items: menuOpened > 0 ? handlers.menuOf(entry, batch) : [],
        onClick: ({ key }) => handlers.onMenu(entry, key, batch),
      }}
    >
      <li className={classes} data-doc-id={entry.id} title={title} aria-selected={selected}>
        {renaming !== null ? (
          <span className="document-list__rename" onPointerDown={(e) => e.stopPropagation()}>
            <Input
              size="small"
              autoFocus
              value={renaming}
              suffix={suffixOf(entry.filePath) || undefined}
              onChange={(e) => handlers.onRenameChange(entry.id, e.target.value)}
              onPressEnter={(e) => {
                // The key press ends here: the confirmation that opens
                // takes the focus, and its button must not take this Enter.
                e.preventDefault();
                e.stopPropagation();
                handlers.confirmRename(entry, renaming);
              }}
              onBlur={() => handlers.confirmRename(entry, renaming)}
              onKeyDown={(e) => e.key === "Escape" && handlers.cancelRename()}
            />
          </span>
        ) : (
          <span className="document-list__name">{name}</span>
        )}
        {markHint ? (
          <span className="editor-tabs__mark" title={t(markHint)} aria-label={t(markHint)}>
            ●
          </span>
        ) : null}
        {suspect ? (
          <span
            className="document-list__suspect"
            title={t("documents:suspectHint")}
            aria-label={t("documents:suspectHint")}
          >
            ⚠
          </span>
        ) : null}
        {selected ? <span aria-hidden="true">✓</span> : null}
      </li>
    </Dropdown>
  );
});

export function DocumentList(props: DocumentListProps) {
  const { documents, activeDocId } = props;
  const { t } = useTranslation();
  const { modal } = App.useApp();
  const drafts = useDrafts();
  const statuses = useSaveStatuses();
  const suspects = useSuspects();
  const unreachable = useUnreachable();
  const [selection, setSelection] = useState<ListSelection>(emptySelection);
  const [renaming, setRenaming] = useState<{ id: string; value: string } | null>(null);
  // A rename field ends once: Enter, then the blur of the field as it goes
  // (or as the confirmation takes the focus), commits only the first time.
  const renameEnded = useRef(true);
  const [marquee, setMarquee] = useState<Rect | null>(null);
  const [revealed, setRevealed] = useState<string | null>(null);
  const [previousVersion, setPreviousVersion] = useState<{ id: string; exists: boolean } | null>(null);
  const press = useRef<Press | null>(null);
  const list = useRef<HTMLUListElement | null>(null);
  const pointerInside = useRef(false);

  const untitled = t("documents:untitled");
  const nameOf = (d: DocumentEntry) => entryDisplayName(d, untitled);
  const order = useMemo(() => documents.map((d) => d.id), [documents]);
  const byId = useMemo(() => new Map(documents.map((d) => [d.id, d])), [documents]);
  // The entry shown before for a document whose fields did not change, so that its memoised row does not render again.
  const rowEntries = useKeptItems(documents, entryId, sameEntry);

  // Rows gone from the list leave the selection. Only a selection that lost
  // rows is set: setting the same one still ran the list's render once more
  // after each document added.
  useEffect(() => {
    const kept = keepListed(selection, new Set(order));
    if (kept !== selection) setSelection(kept);
  }, [order, selection]);

  // A reveal request scrolls its row into view and marks it for a moment.
  useEffect(() => {
    const request = props.revealRequest;
    if (!request) return;
    const row = list.current?.querySelector<HTMLElement>(`[data-doc-id="${CSS.escape(request.id)}"]`);
    row?.scrollIntoView({ block: "nearest" });
    setRevealed(request.id);
    const timer = setTimeout(() => setRevealed((id) => (id === request.id ? null : id)), REVEAL_HIGHLIGHT_MS);
    return () => clearTimeout(timer);
  }, [props.revealRequest]);

  // Escape clears the selection while the pointer is over the list or the focus inside it.
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== "Escape" || selection.selected.size === 0) return;
      const focused = list.current?.contains(document.activeElement) ?? false;
      if (pointerInside.current || focused) setSelection(emptySelection);
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [selection]);

  const viewOf = (d: DocumentEntry) =>
    saveViewFrom({ entry: d, hasDraft: drafts.has(d.id), status: statuses.get(d.id) ?? "idle", editorDirty: false });
  const isMissing = (d: DocumentEntry) => d.filePath !== undefined && unreachable.has(d.id);

  async function open(id: string) {
    const outcome = await props.onSelect(id);
    if (outcome !== "missing-location") return;
    const entry = byId.get(id);
    if (!entry) return;
    const hasDraft = drafts.has(id);
    const path = entry.filePath ?? "";
    const dialog = modal.confirm({
      title: t("documents:missingRowTitle", { name: nameOf(entry) }),
      content: t(hasDraft ? "documents:missingRowWithDraft" : "documents:missingRowEmpty", { path }),
      okText: t(hasDraft ? "documents:saveAsNew" : "documents:newDoc"),
      cancelText: t("common:cancel"),
      onOk: () => (hasDraft ? void props.onExportOne(id) : props.onCreate()),
      footer: (_, { OkBtn, CancelBtn }) => (
        <>
          <Button
            danger
            onClick={() => {
              dialog.destroy();
              void removeOne(entry, true);
            }}
          >
            {t("documents:remove")}
          </Button>
          <CancelBtn />
          <OkBtn />
        </>
      ),
    });
  }

  function rowRects(): Array<{ id: string; rect: Rect }> {
    return [...(list.current?.querySelectorAll<HTMLElement>("[data-doc-id]") ?? [])].map((el) => {
      const r = el.getBoundingClientRect();
      return { id: el.dataset.docId!, rect: { left: r.left, top: r.top, right: r.right, bottom: r.bottom } };
    });
  }

  function onPointerDown(e: ReactPointerEvent<HTMLUListElement>) {
    if (e.button !== 0 || renaming) return;
    const row = (e.target as HTMLElement).closest<HTMLElement>("[data-doc-id]");
    const ctrl = e.ctrlKey || e.metaKey;
    press.current = {
      x: e.clientX,
      y: e.clientY,
      rowId: row?.dataset.docId ?? null,
      ctrl,
      shift: e.shiftKey,
      held: ctrl ? selection : emptySelection,
      marquee: false,
    };
  }

  function onPointerMove(e: ReactPointerEvent<HTMLUListElement>) {
    const p = press.current;
    if (!p) return;
    if (!p.marquee && !movedBeyondClick(e.clientX - p.x, e.clientY - p.y)) return;
    p.marquee = true;
    const rect = rectOf(p.x, p.y, e.clientX, e.clientY);
    setMarquee(rect);
    setSelection(marqueeRows(p.held, rowRects(), rect));
  }

  function onPointerUp() {
    const p = press.current;
    press.current = null;
    setMarquee(null);
    if (!p || p.marquee) return;
    if (p.rowId === null) {
      setSelection(emptySelection);
      return;
    }
    const result = clickRow(selection, order, p.rowId, { ctrl: p.ctrl, shift: p.shift });
    setSelection(result.selection);
    if (result.open) void open(p.rowId);
  }

  function startRename(entry: DocumentEntry) {
    renameEnded.current = false;
    setRenaming({ id: entry.id, value: nameOf(entry) });
  }

  function cancelRename() {
    renameEnded.current = true;
    setRenaming(null);
  }

  function confirmRename(entry: DocumentEntry, typed: string) {
    if (renameEnded.current) return;
    renameEnded.current = true;
    setRenaming(null);
    const name = typed.trim();
    if (name === "" || name === nameOf(entry)) return;
    const from = entry.filePath;
    if (!from) {
      void props.onRename(entry.id, name);
      return;
    }
    const ext = suffixOf(from);
    const base = ext && name.toLowerCase().endsWith(ext.toLowerCase()) ? name.slice(0, name.length - ext.length) : name;
    const to = joinPath(folderOf(from), base + ext);
    if (to === from) return;
    modal.confirm({
      title: t("documents:renameConfirmTitle", { from: fileNameOf(from), to: fileNameOf(to) }),
      content: t("documents:renameConfirmContent", { dir: folderOf(from) }),
      okText: t("documents:rename"),
      cancelText: t("common:cancel"),
      onOk: () => void props.onRename(entry.id, name),
    });
  }

  function confirmNames(ids: string[]): string {
    const names = ids.slice(0, NAMES_IN_CONFIRM).map((id) => (byId.get(id) ? nameOf(byId.get(id)!) : id));
    const more =
      ids.length > NAMES_IN_CONFIRM ? t("documents:selectionNamesMore", { count: ids.length - NAMES_IN_CONFIRM }) : "";
    return names.join("、") + more;
  }

  async function removeOne(entry: DocumentEntry, atOnce: boolean): Promise<void> {
    const run = async () => {
      await props.onDeleteOne(entry.id);
    };
    if (atOnce) return run();
    modal.confirm({
      title: t("documents:removeConfirmTitle", { count: 1 }),
      content: t("documents:removeConfirmContent"),
      okText: t("documents:remove"),
      okButtonProps: { danger: true },
      cancelText: t("common:cancel"),
      onOk: () => void run(),
    });
  }

  function removeMany(ids: string[]) {
    modal.confirm({
      title: t("documents:removeConfirmTitle", { count: ids.length }),
      content: (
        <>
          <p>{confirmNames(ids)}</p>
          <p>{t("documents:removeConfirmContent")}</p>
        </>
      ),
      okText: t("documents:remove"),
      okButtonProps: { danger: true },
      cancelText: t("common:cancel"),
      onOk: async () => {
        const result = await props.onRemoveMany(ids);
        if (result && result.failed.length > 0) {
          void pageMessage.warning(
            t("documents:batchPartialFailure", { ok: result.ok.length, fail: result.failed.length }),
          );
        }
        setSelection(emptySelection);
      },
    });
  }

  async function copyPath(path: string) {
    if (props.onCopyPath) return props.onCopyPath(path);
    if (await copyText(path)) void pageMessage.success(t("documents:tabPathCopied"));
    else void pageMessage.warning(t("documents:tabCopyFailed"));
  }

  async function revealFolder(entry: DocumentEntry) {
    const path = entry.filePath;
    if (!path) return;
    if (!isMissing(entry)) {
      if (!(await mediaPort().shellRevealInFolder(path)))
        void pageMessage.warning(t("documents:revealFailed", { path }));
      return;
    }
    const dir = folderOf(path);
    if (!(await mediaPort().shellOpenWithSystem(dir)))
      void pageMessage.warning(t("documents:openFormerFolderFailed", { dir }));
  }

  function singleMenu(entry: DocumentEntry): MenuProps["items"] {
    const path = entry.filePath;
    const missing = isMissing(entry);
    const folderItem = { key: "revealFolder", label: t("documents:revealFolder"), disabled: !path };
    const removeItem = { key: "remove", label: t("documents:remove"), danger: true };
    if (missing) return [folderItem, { type: "divider" }, removeItem];
    const active = entry.id === activeDocId;
    const relative = path ? (props.relativePathOf ?? defaultRelativePath)(path) : null;
    const items: NonNullable<MenuProps["items"]> = [{ key: "rename", label: t("documents:rename") }];
    if (active) {
      items.push({ key: "close", label: t("documents:close") });
      if (props.onToggleSourceView)
        items.push({ key: "source", label: t("editor:markdownSource.title", { defaultValue: "Markdown 源码" }) });
    }
    items.push({
      key: "exportAs",
      label: t("layout:contextMenu.exportAs", { defaultValue: "导出为" }),
      children: [
        { key: "exportMarkdown", label: t("documents:exportAsMarkdown") },
        ...(props.onExportHtml ? [{ key: "exportHtml", label: t("documents:exportAsHtml") }] : []),
      ],
    });
    if (path) {
      items.push(
        { type: "divider" },
        { key: "copyPath", label: t("shell:workspace.copyPath", { defaultValue: "复制路径" }) },
      );
      if (relative)
        items.push({
          key: "copyRelativePath",
          label: t("shell:workspace.copyRelativePath", { defaultValue: "复制相对路径" }),
        });
      if (props.onCopyReference)
        items.push({ key: "copyReference", label: t("shell:workspace.copyReference", { defaultValue: "复制引用" }) });
    }
    items.push({ type: "divider" }, folderItem);
    if (path && props.onOpenWithSystem && props.canOpenWithSystem?.(path)) {
      items.push({
        key: "openWithSystem",
        label: t("shell:workspace.openWithSystem", { defaultValue: "用系统程序打开" }),
      });
    }
    items.push({ type: "divider" });
    if (suspects.has(entry.id) && previousVersion?.id === entry.id && previousVersion.exists) {
      items.push({ key: "restorePrevious", label: t("documents:restorePreviousVersion") });
    }
    items.push(removeItem);
    return items;
  }

  function batchMenu(ids: string[]): MenuProps["items"] {
    const withFiles = ids.map((id) => byId.get(id)).filter((d): d is DocumentEntry => !!d?.filePath && !isMissing(d));
    const items: NonNullable<MenuProps["items"]> = [];
    if (props.onCopyReference && withFiles.length > 0) {
      items.push(
        {
          key: "copyReferences",
          label: `${t("shell:workspace.copyReference", { defaultValue: "复制引用" })} (${withFiles.length})`,
        },
        { type: "divider" },
      );
    }
    if (props.onExportMany)
      items.push({ key: "exportMany", label: t("documents:exportMany", { count: ids.length }) }, { type: "divider" });
    items.push({ key: "removeMany", label: t("documents:removeMany", { count: ids.length }), danger: true });
    return items;
  }

  function onMenu(entry: DocumentEntry, key: string, batch: string[] | null) {
    const path = entry.filePath ?? "";
    switch (key) {
      case "rename":
        return startRename(entry);
      case "close":
        return props.onClose(entry.id);
      case "source":
        return props.onToggleSourceView?.(entry.id);
      case "exportMarkdown":
        return void props.onExportOne(entry.id);
      case "exportHtml":
        return props.onExportHtml?.(entry.id);
      case "copyPath":
        return void copyPath(path);
      case "copyRelativePath":
        return void copyText((props.relativePathOf ?? defaultRelativePath)(path) ?? fileNameOf(path));
      case "copyReference":
        return props.onCopyReference?.([path]);
      case "copyReferences":
        return props.onCopyReference?.(
          (batch ?? []).map((id) => byId.get(id)?.filePath).filter((p): p is string => !!p),
        );
      case "revealFolder":
        return void revealFolder(entry);
      case "openWithSystem":
        return props.onOpenWithSystem?.(path);
      case "restorePrevious":
        return props.onRestorePreviousVersion(entry.id);
      case "remove":
        return void removeOne(entry, isMissing(entry));
      case "exportMany":
        return props.onExportMany?.(batch ?? []);
      case "removeMany":
        return removeMany(batch ?? []);
    }
  }

  // The rows' handlers keep one identity and call this render's functions, so
  // a row re-renders only when what it shows changes.
  const rowActions: RowHandlers = {
    menuOf: (entry, batch) => (batch ? batchMenu(batch) : singleMenu(entry)),
    onMenu,
    onMenuOpen: (entry) => {
      if (suspects.has(entry.id)) {
        void props.onCheckPreviousVersion(entry.id).then((exists) => setPreviousVersion({ id: entry.id, exists }));
      }
    },
    onRenameChange: (id, value) => setRenaming({ id, value }),
    confirmRename,
    cancelRename,
  };
  const latestRowActions = useRef(rowActions);
  latestRowActions.current = rowActions;
  const rowHandlers = useMemo<RowHandlers>(
    () => ({
      menuOf: (entry, batch) => latestRowActions.current.menuOf(entry, batch),
      onMenu: (entry, key, batch) => latestRowActions.current.onMenu(entry, key, batch),
      onMenuOpen: (entry) => latestRowActions.current.onMenuOpen(entry),
      onRenameChange: (id, value) => latestRowActions.current.onRenameChange(id, value),
      confirmRename: (entry, value) => latestRowActions.current.confirmRename(entry, value),
      cancelRename: () => latestRowActions.current.cancelRename(),
    }),
    [],
  );
  // Every selected row's menu acts on the whole selection when it holds more than one.
  const batch = useMemo(() => (selection.selected.size > 1 ? [...selection.selected] : null), [selection.selected]);

  const count = documents.length;
  const exportItems: MenuProps["items"] = [
    ...(activeDocId
      ? [
          {
            key: "exportCurrent",
            label: t("documents:exportCurrent"),
            children: [
              { key: "current-md", label: t("documents:exportAsMarkdown") },
              ...(props.onExportHtml ? [{ key: "current-html", label: t("documents:exportAsHtml") }] : []),
            ],
          },
        ]
      : []),
    ...(props.onExportAll ? [{ key: "all-md", label: t("documents:exportAllAsMarkdown") }] : []),
  ];

  const header = (
    <div className="document-list__header">
      <Tooltip title={t("documents:count", { count })}>
        <span className="document-list__title">
          {t("documents:docLabel")}
          <span className="document-list__count">{count}</span>
        </span>
      </Tooltip>
      <Button size="small" type="text" onClick={props.onCreate} data-action="new-document">
        {t("documents:newDoc")}
      </Button>
      <Button size="small" type="text" onClick={props.onImport} data-action="import-document">
        {t("documents:importMd")}
      </Button>
      {exportItems.length > 0 ? (
        <Dropdown
          trigger={["click"]}
          menu={{
            items: exportItems,
            onClick: ({ key }) => {
              if (key === "current-md" && activeDocId) void props.onExportOne(activeDocId);
              else if (key === "current-html" && activeDocId) props.onExportHtml?.(activeDocId);
              else if (key === "all-md") props.onExportAll?.();
            },
          }}
        >
          <Button size="small" type="text" data-action="export-menu">
            ⋯
          </Button>
        </Dropdown>
      ) : null}
    </div>
  );

  if (count === 0) {
    return (
      <section className="document-list" data-testid="document-list">
        {header}
        <div className="document-list__empty">
          <p>{t("documents:empty")}</p>
          <p>{t("documents:emptyListHint")}</p>
          <Button type="primary" size="small" onClick={props.onCreate}>
            {t("documents:newDoc")}
          </Button>{" "}
          <Button size="small" onClick={props.onImport}>
            {t("documents:importMd")}
          </Button>
        </div>
      </section>
    );
  }

  return (
    <section className="document-list" data-testid="document-list">
      {header}
      <ul
        ref={list}
        className="document-list__rows"
        onPointerDown={onPointerDown}
        onPointerMove={onPointerMove}
        onPointerUp={onPointerUp}
        onPointerEnter={() => (pointerInside.current = true)}
        onPointerLeave={() => (pointerInside.current = false)}
      >
        {rowEntries.map((entry) => {
          const view = viewOf(entry);
          const missing = isMissing(entry);
          const selected = selection.selected.has(entry.id);
          return (
            <DocumentRow
              key={entry.id}
              entry={entry}
              name={nameOf(entry)}
              active={entry.id === activeDocId}
              selected={selected}
              missing={missing}
              revealed={revealed === entry.id}
              suspect={suspects.has(entry.id)}
              markHint={view.phase !== "saved" ? MARK_HINT[view.phase] : undefined}
              batch={selected ? batch : null}
              renaming={renaming?.id === entry.id ? renaming.value : null}
              previousExists={previousVersion?.id === entry.id ? previousVersion.exists : null}
              handlers={rowHandlers}
            />
          );
        })}
      </ul>
      {marquee ? (
        <div
          className="document-list__marquee"
          style={{
            left: marquee.left,
            top: marquee.top,
            width: marquee.right - marquee.left,
            height: marquee.bottom - marquee.top,
          }}
        />
      ) : null}
      {selection.selected.size > 1 ? (
        <div className="document-list__selection">
          <span>{t("documents:selectionBar", { count: selection.selected.size })}</span>
          <Button size="small" type="link" onClick={() => setSelection(emptySelection)}>
            {t("documents:cancelSelection")}
          </Button>
        </div>
      ) : null}
    </section>
  );
}
