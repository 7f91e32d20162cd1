// The tree of every root with its selection, keyboard commands, context
// menus, entry clipboard, drag and drop and the dialogs of its actions.
// Every action captures an action snapshot first and gives up silently when
// the workspace changes before it completes; names and paths are shown as
// text only.
import { Button, Dropdown, Input, Modal, Spin, type MenuProps } from "antd";
import {
  useEffect,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
  useSyncExternalStore,
  type DragEvent,
  type KeyboardEvent as ReactKeyboardEvent,
  type MouseEvent as ReactMouseEvent,
} from "react";
import { useTranslation } from "react-i18next";
import { editorPort } from "../../ports/editor";
import type { WorkspacePaneProps } from "../../ports/workspace";
import { PAGE_ERROR } from "../errors";
import { fileKindOf } from "../../documents/fileKinds";
import { fileNameOf, folderOf, foldsCase, joinPath, pathKey } from "../../ui/paths";
import type { MoveOptions } from "../entries";
import { entries, lifecycle, store, workspaceFileIO } from "../wiring";
import type { ActionSnapshot } from "../store";
import {
  ancestorFolders,
  canMoveInto,
  expandedFolders,
  findNode,
  folderPaths,
  namesForArrivals,
  topMostPaths,
  treeClipboard,
  uniqueSiblingName,
  rowWindow,
  visibleRows,
  withMarkdownExtension,
  workspaceKeyOf,
  type TreeRow,
} from "../treeModel";
import type { TreeNode } from "../types";
import { useWorkspaceStore } from "./hooks";
import { ReferrersDialog, type ReferrersState } from "./ReferrersDialog";
import { TreeRowView, type RowHandlers } from "./TreeRowView";

const ENTRIES_TYPE = "application/x-ravlomd-entries";

interface MoveItem {
  oldPath: string;
  newPath: string;
  isDir: boolean;
  label: string;
}

interface RefFixQuestion {
  title: string;
  lines: string[];
  answer(choice: "fileOnly" | "withRefs" | null): void;
}

interface Prompt {
  parent: string;
  isDir: boolean;
  defaultName: string;
  snapshot: ActionSnapshot;
}

interface RenameState {
  path: string;
  isDir: boolean;
  value: string;
  stemEnd: number;
  snapshot: ActionSnapshot;
  pending: boolean;
}

// The height of one row (.ws-tree__row in workspace.css) and of the tree's top padding.
const ROW_HEIGHT = 24;
const TREE_PADDING = 2;
const SPINNER_DELAY_MS = 200;

const snapshotOrNull = () => store.tryCaptureWorkspaceAction();

const isModKey = (e: { ctrlKey: boolean; metaKey: boolean; altKey: boolean; shiftKey: boolean }) =>
  (e.ctrlKey || e.metaKey) && !e.altKey && !e.shiftKey;

export function WorkspaceTree(props: WorkspacePaneProps) {
  const { t } = useTranslation("shell");
  const tc = useTranslation("common").t;
  const tl = useTranslation("layout").t;
  const state = useWorkspaceStore();
  const wsKey = workspaceKeyOf(state.configId);
  const expandedMap = useSyncExternalStore(
    expandedFolders.subscribe,
    expandedFolders.snapshot,
    expandedFolders.snapshot,
  );
  const clipboardMap = useSyncExternalStore(treeClipboard.subscribe, treeClipboard.snapshot, treeClipboard.snapshot);

  const clipboard = clipboardMap.get(wsKey) ?? null;
  const [selected, setSelected] = useState<string[]>([]);
  const [current, setCurrent] = useState<string | null>(null);
  const [contextNode, setContextNode] = useState<TreeNode | null>(null);
  const [menuOpen, setMenuOpen] = useState(false);
  const [prompt, setPrompt] = useState<Prompt | null>(null);
  const [promptValue, setPromptValue] = useState("");
  const [renameState, setRenameState] = useState<RenameState | null>(null);
  const [referrers, setReferrers] = useState<ReferrersState | null>(null);
  const [refFix, setRefFix] = useState<RefFixQuestion | null>(null);
  const [deleting, setDeleting] = useState<{ paths: string[]; snapshot: ActionSnapshot; text: string } | null>(null);
  const [dropTarget, setDropTarget] = useState<string | null>(null);
  const dragged = useRef<string[] | null>(null);
  const referrersTarget = useRef<string | null>(null);
  const revealedNonce = useRef<number | null>(null);
  const io = props.workspaceFileIO ?? workspaceFileIO;

  const rootPaths = state.roots.map((r) => r.path);
  const isRoot = (path: string) => rootPaths.includes(path);
  const folders = useMemo(() => folderPaths(state.roots), [state.roots]);
  // A workspace shown for the first time has every folder expanded, from its first drawing on.
  const expanded = useMemo(() => new Set(expandedMap.get(wsKey) ?? folders), [expandedMap, wsKey, folders]);
  const rows = useMemo(() => visibleRows(state.roots, expanded), [state.roots, expanded]);

  // Every folder starts expanded the first time a workspace is shown; later the list only loses folders that went away.
  useEffect(() => {
    if (state.roots.every((r) => r.tree === null)) return;
    const stored = expandedFolders.get(wsKey);
    if (stored === undefined) {
      expandedFolders.set(wsKey, folders);
      return;
    }
    const existing = new Set(folders);
    const pruned = stored.filter((p) => existing.has(p));
    if (pruned.length !== stored.length) expandedFolders.set(wsKey, pruned);
  }, [folders, wsKey, state.roots]);

  // Dialogs opened by this tree do not outlive it.
  useEffect(() => () => refFixAnswer.current?.(null), []);
  const refFixAnswer = useRef<((choice: "fileOnly" | "withRefs" | null) => void) | null>(null);

  const setExpanded = (paths: Iterable<string>) => expandedFolders.set(wsKey, [...new Set(paths)]);
  const toggle = (path: string) => {
    const next = new Set(expanded);
    if (next.has(path)) next.delete(path);
    else next.add(path);
    setExpanded(next);
  };

  // A scan that answers quickly shows no spinner: drawing one and taking it
  // away again would cost more than the wait it stands for.
  const [slowScan, setSlowScan] = useState(false);
  useEffect(() => {
    setSlowScan(false);
    if (!state.scanning) return;
    const timer = setTimeout(() => setSlowScan(true), SPINNER_DELAY_MS);
    return () => clearTimeout(timer);
  }, [state.scanning]);

  // Only the rows near the view are drawn (a tree of thousands of entries
  // would otherwise be laid out whole on every change); blank space of the
  // same height stands for the rest, so the scroll range is the full tree's.
  const [container, setContainer] = useState<HTMLDivElement | null>(null);
  const [view, setView] = useState(() => ({ top: 0, height: typeof window === "undefined" ? 0 : window.innerHeight }));
  useLayoutEffect(() => {
    if (!container) return;
    const read = () =>
      setView((v) =>
        v.top === container.scrollTop && v.height === container.clientHeight
          ? v
          : { top: container.scrollTop, height: container.clientHeight },
      );
    read();
    let frame = 0;
    const onScroll = () => {
      if (!frame)
        frame = requestAnimationFrame(() => {
          frame = 0;
          read();
        });
    };
    container.addEventListener("scroll", onScroll, { passive: true });
    const resized = typeof ResizeObserver === "function" ? new ResizeObserver(read) : null;
    resized?.observe(container);
    return () => {
      container.removeEventListener("scroll", onScroll);
      resized?.disconnect();
      cancelAnimationFrame(frame);
    };
  }, [container]);
  const shownRows = rowWindow(rows.length, view.top - TREE_PADDING, view.height, ROW_HEIGHT);

  // A row asked to be scrolled to comes into view as soon as the tree holds it.
  const scrollTarget = useRef<string | null>(null);
  useEffect(() => {
    scrollTarget.current = null;
  }, [wsKey]);
  useLayoutEffect(() => {
    const path = scrollTarget.current;
    if (path === null || !container) return;
    const index = rows.findIndex((r) => r.node.path === path);
    if (index < 0) return;
    scrollTarget.current = null;
    const top = TREE_PADDING + index * ROW_HEIGHT;
    if (top < container.scrollTop) container.scrollTop = top;
    else if (top + ROW_HEIGHT > container.scrollTop + container.clientHeight)
      container.scrollTop = top + ROW_HEIGHT - container.clientHeight;
  });
  const [, setScrollRequests] = useState(0);
  const scrollToPath = (path: string) => {
    scrollTarget.current = path;
    setScrollRequests((n) => n + 1);
  };

  const reveal = (path: string) => {
    setSelected([path]);
    setCurrent(path);
    setExpanded([...expanded, ...ancestorFolders(state.roots, path)]);
    scrollToPath(path);
  };

  useEffect(() => {
    const path = props.activeFilePath;
    if (!props.active || !path || !store.treeContainsPath(path)) return;
    reveal(path);
    // Revealing follows the active document and the tab becoming visible, not every tree change.
  }, [props.activeFilePath, props.active]);

  useEffect(() => {
    const request = props.revealPath;
    if (!request || !props.active || revealedNonce.current === request.nonce || !store.treeContainsPath(request.path))
      return;
    revealedNonce.current = request.nonce;
    reveal(request.path);
  }, [props.revealPath, props.active, state.roots]);

  const nodeOf = (path: string) => findNode(state.roots, path);
  const folderFor = (path: string | null): string | null => {
    if (path === null) return null;
    const node = nodeOf(path);
    return node ? (node.isDir ? node.path : folderOf(node.path)) : null;
  };
  const childNames = (folder: string) => nodeOf(folder)?.children.map((c) => c.name) ?? [];
  const topSelection = () => topMostPaths(selected).filter((p) => !isRoot(p));
  const targetsFor = (node: TreeNode) => (selected.includes(node.path) ? topMostPaths(selected) : [node.path]);

  // --- reference fix planning -------------------------------------------------

  function askRefFix(question: Omit<RefFixQuestion, "answer">): Promise<"fileOnly" | "withRefs" | null> {
    return new Promise((resolve) => {
      const answer = (choice: "fileOnly" | "withRefs" | null) => {
        refFixAnswer.current = null;
        setRefFix(null);
        resolve(choice);
      };
      refFixAnswer.current = answer;
      setRefFix({ ...question, answer });
    });
  }

  async function planReferenceFix(items: MoveItem[], snapshot: ActionSnapshot): Promise<MoveOptions[] | null> {
    if (!store.isActionCurrent(snapshot)) return null;
    const options = (rewrite: boolean) => items.map((i) => ({ isDir: i.isDir, rewrite, io }));
    let plan;
    try {
      plan = await entries.previewReferenceFixes(items, snapshot, io);
    } catch (e) {
      if (!store.isActionCurrent(snapshot)) return null;
      store.reportActionError(snapshot, e);
      return options(false);
    }
    const refs = plan.hits.reduce((n, h) => n + h.count, 0);
    if (refs === 0) return options(false);
    const editing = plan.hits.filter((h) => props.isEditingPath?.(h.path)).length;
    const lines = [t("workspace.refFix.body", { docs: plan.hits.length })];
    if (editing > 0) lines.push(t("workspace.refFix.editing", { count: editing }));
    lines.push(t("workspace.refFix.preview"));
    if (plan.truncated) lines.push(t("workspace.refFix.truncated"));
    if (plan.unreadable.length > 0) lines.push(t("workspace.refFix.unreadable", { count: plan.unreadable.length }));
    const title =
      items.length === 1
        ? t("workspace.refFix.title", { refs, name: items[0]!.label })
        : t("workspace.refFix.titleBatch", { count: items.length, refs });
    const choice = await askRefFix({ title, lines });
    if (choice === null || !store.isActionCurrent(snapshot)) return null;
    return options(choice === "withRefs");
  }

  // --- actions -------------------------------------------------------------------

  function startNewEntry(parent: string, isDir: boolean) {
    const snapshot = snapshotOrNull();
    if (!snapshot) return;
    const defaultName = isDir ? t("workspace.defaultFolderName") : t("workspace.defaultFileName");
    setPrompt({ parent, isDir, defaultName, snapshot });
    setPromptValue(defaultName);
  }

  async function commitPrompt() {
    const p = prompt;
    if (!p) return;
    let name = promptValue.trim();
    if (name === "") return;
    if (!p.isDir) name = withMarkdownExtension(name);
    if (name === p.defaultName) name = uniqueSiblingName(name, childNames(p.parent), foldsCase(p.parent));
    setPrompt(null);
    const created = await entries.createWorkspaceEntry(p.parent, name, p.isDir, p.snapshot);
    if (created === null) return;
    setSelected([created]);
    setCurrent(created);
    setExpanded([...expanded, p.parent, ...ancestorFolders(state.roots, p.parent)]);
    scrollToPath(created);
    if (!p.isDir && fileKindOf(created) === "document") props.onOpenFile(created, { preview: false });
  }

  function startRename(node: TreeNode) {
    if (isRoot(node.path)) return;
    const snapshot = snapshotOrNull();
    if (!snapshot) return;
    const dot = node.name.lastIndexOf(".");
    setRenameState({
      path: node.path,
      isDir: node.isDir,
      value: node.name,
      stemEnd: dot > 0 ? dot : node.name.length,
      snapshot,
      pending: false,
    });
  }

  async function commitRename() {
    const r = renameState;
    if (!r || r.pending) return;
    const name = r.value.trim();
    if (name === "" || name === fileNameOf(r.path)) {
      setRenameState(null);
      return;
    }
    setRenameState({ ...r, pending: true });
    const item = {
      oldPath: r.path,
      newPath: joinPath(folderOf(r.path), name),
      isDir: r.isDir,
      label: fileNameOf(r.path),
    };
    const options = await planReferenceFix([item], r.snapshot);
    if (options) {
      const renamed = await entries.renameWorkspaceEntry(r.path, name, r.snapshot, options[0]);
      if (renamed) {
        setSelected([renamed]);
        setCurrent(renamed);
      }
    }
    setRenameState(null);
  }

  function askDelete(paths: string[]) {
    const targets = paths.filter((p) => !isRoot(p));
    const snapshot = snapshotOrNull();
    if (targets.length === 0 || !snapshot) return;
    const windows = targets.some((p) => foldsCase(p));
    const base =
      targets.length === 1
        ? t(windows ? "workspace.deleteConfirmTrash" : "workspace.deleteConfirmDirect", {
            name: fileNameOf(targets[0]!),
          })
        : t(windows ? "workspace.deleteSelectedConfirmTrash" : "workspace.deleteSelectedConfirmDirect", {
            count: targets.length,
          });
    // Only unsaved text is at stake: a file that is merely open loses nothing.
    const unsaved = targets.filter((p) => props.isDirtyPath?.(p)).length;
    setDeleting({
      paths: targets,
      snapshot,
      text: unsaved > 0 ? `${base} ${t("workspace.deleteDraftWarning", { count: unsaved })}` : base,
    });
  }

  async function runDelete() {
    const d = deleting;
    setDeleting(null);
    if (!d) return;
    await entries.runBatchedWrites(d.snapshot, async () => {
      for (const path of d.paths) {
        if (!store.isActionCurrent(d.snapshot)) break;
        await entries.deleteWorkspaceEntry(path, d.snapshot);
      }
    });
    setSelected([]);
  }

  function putOnClipboard(mode: "copy" | "cut", paths: string[]) {
    const kept = paths.filter((p) => !isRoot(p));
    if (kept.length > 0) treeClipboard.set(wsKey, { mode, paths: kept });
  }

  function pasteablePaths(folder: string): string[] {
    if (!clipboard) return [];
    const inTree = topMostPaths(clipboard.paths).filter((p) => store.treeContainsPath(p));
    return clipboard.mode === "cut" ? inTree.filter((p) => pathKey(folderOf(p)) !== pathKey(folder)) : inTree;
  }

  async function moveEntries(
    items: MoveItem[],
    folder: string,
    names: string[],
    snapshot: ActionSnapshot,
  ): Promise<boolean> {
    const options = await planReferenceFix(items, snapshot);
    if (!options) return false;
    return entries.runBatchedWrites(snapshot, async () => {
      for (const [i, item] of items.entries()) {
        if (!store.isActionCurrent(snapshot)) return false;
        if ((await entries.moveWorkspaceEntry(item.oldPath, folder, names[i]!, snapshot, options[i])) === null)
          return false;
      }
      return true;
    });
  }

  async function paste(folder: string) {
    const clip = clipboard;
    const snapshot = snapshotOrNull();
    const paths = pasteablePaths(folder);
    if (!clip || !snapshot || paths.length === 0) return;
    const names = namesForArrivals(paths, childNames(folder), foldsCase(folder));
    if (clip.mode === "cut") {
      const items = paths.map((p, i) => ({
        oldPath: p,
        newPath: joinPath(folder, names[i]!),
        isDir: nodeOf(p)?.isDir ?? false,
        label: fileNameOf(p),
      }));
      if (await moveEntries(items, folder, names, snapshot)) treeClipboard.set(wsKey, null);
      return;
    }
    await entries.runBatchedWrites(snapshot, async () => {
      for (const [i, p] of paths.entries()) {
        if (!store.isActionCurrent(snapshot)) return;
        if ((await entries.copyWorkspaceEntry(p, folder, names[i]!, snapshot)) === null) return;
      }
    });
  }

  async function importPaths(folder: string, paths: string[], snapshot: ActionSnapshot) {
    const names = namesForArrivals(paths, childNames(folder), foldsCase(folder));
    await entries.importIntoWorkspace(
      paths.map((from, i) => ({ from, name: names[i]! })),
      folder,
      snapshot,
    );
  }

  async function addFiles(folder: string) {
    const snapshot = snapshotOrNull();
    if (!snapshot) return;
    const picked = await entries.pickImportFiles(folder, snapshot);
    if (picked) await importPaths(folder, picked, snapshot);
  }

  function openReferrers(node: TreeNode) {
    if (referrers?.target.path === node.path && referrers.outcome.kind === "reading") return;
    const snapshot = snapshotOrNull();
    if (!snapshot) return;
    const label = isRoot(node.path) ? (state.roots.find((r) => r.path === node.path)?.name ?? node.name) : node.name;
    referrersTarget.current = node.path;
    setReferrers({ target: { path: node.path, label, isDir: node.isDir }, outcome: { kind: "reading" } });
    void entries.findReferrers(node.path, node.isDir, snapshot, io).then((plan) => {
      if (referrersTarget.current !== node.path || !store.isActionCurrent(snapshot)) return;
      setReferrers((r) =>
        r && r.target.path === node.path
          ? { ...r, outcome: plan ? { kind: "answered", plan } : { kind: "unanswered" } }
          : r,
      );
    });
  }

  function openNode(node: TreeNode, pinned: boolean) {
    const kind = fileKindOf(node.path);
    if (kind === "document") props.onOpenFile(node.path, { preview: !pinned });
    else if (kind === "image") {
      const folder = nodeOf(folderOf(node.path));
      const siblings = (folder?.children ?? [])
        .filter((c) => !c.isDir && fileKindOf(c.path) === "image")
        .map((c) => c.path);
      props.onOpenImage?.(node.path, siblings.length > 0 ? siblings : [node.path], { preview: !pinned });
    } else if (kind === "video" || kind === "audio") props.onOpenMedia?.(node.path);
  }

  // --- selection and keyboard ------------------------------------------------------

  function onRowClick(e: ReactMouseEvent, row: TreeRow) {
    const path = row.node.path;
    if (e.shiftKey && current !== null) {
      const paths = rows.map((r) => r.node.path);
      const [a, b] = [paths.indexOf(current), paths.indexOf(path)].sort((x, y) => x - y);
      setSelected(paths.slice(a, b + 1));
      setCurrent(path);
      return;
    }
    if (e.ctrlKey || e.metaKey) {
      setSelected((s) => (s.includes(path) ? s.filter((p) => p !== path) : [...s, path]));
      setCurrent(path);
      return;
    }
    setSelected([path]);
    setCurrent(path);
    if (row.node.isDir) toggle(path);
    else openNode(row.node, false);
  }

  function onKeyDown(e: ReactKeyboardEvent) {
    if (renameState || prompt) return;
    const node = current === null ? null : nodeOf(current);
    if (e.key === "F2" && node) {
      e.preventDefault();
      startRename(node);
    } else if (e.key === "F12" && e.shiftKey && node) {
      e.preventDefault();
      openReferrers(node);
    } else if (e.key === "Delete") {
      e.preventDefault();
      askDelete(topSelection());
    } else if (isModKey(e) && e.key.toLowerCase() === "c") {
      e.preventDefault();
      putOnClipboard("copy", topSelection());
    } else if (isModKey(e) && e.key.toLowerCase() === "x") {
      e.preventDefault();
      putOnClipboard("cut", topSelection());
    } else if (isModKey(e) && e.key.toLowerCase() === "v") {
      const folder = folderFor(current);
      if (folder) {
        e.preventDefault();
        void paste(folder);
      }
    } else if (e.key === "Escape" && clipboard) {
      e.preventDefault();
      treeClipboard.set(wsKey, null);
    } else if (e.key === "Enter" && node) {
      e.preventDefault();
      if (node.isDir) toggle(node.path);
      else openNode(node, true);
    }
  }

  // --- drag and drop ---------------------------------------------------------------

  const isFileDrag = (e: DragEvent) => Array.from(e.dataTransfer.types).includes("Files");

  function onDragStart(e: DragEvent, node: TreeNode) {
    const set =
      selected.includes(node.path) && selected.length > 1
        ? topMostPaths(selected).filter((p) => !isRoot(p))
        : [node.path];
    dragged.current = set;
    e.dataTransfer.effectAllowed = "copyMove";
    e.dataTransfer.setData("text/plain", set.join("\n"));
    e.dataTransfer.setData(ENTRIES_TYPE, JSON.stringify(set.filter((p) => nodeOf(p)?.isDir === false)));
  }

  function dropFolderOf(node: TreeNode | null): string | null {
    if (node) return node.isDir ? node.path : folderOf(node.path);
    const selectedFolder = folderFor(current);
    if (selectedFolder) return selectedFolder;
    return rootPaths.length === 1 ? rootPaths[0]! : null;
  }

  function onDragOver(e: DragEvent, node: TreeNode | null) {
    if (dragged.current && node) {
      e.stopPropagation();
      if (
        !node.isDir ||
        !canMoveInto(
          node.path,
          dragged.current.map((path) => ({ path })),
        )
      ) {
        setDropTarget(null);
        return;
      }
      e.preventDefault();
      e.dataTransfer.dropEffect = "move";
      setDropTarget(node.path);
    } else if (!dragged.current && isFileDrag(e)) {
      e.stopPropagation();
      e.preventDefault();
      e.dataTransfer.dropEffect = "copy";
      setDropTarget(node ? dropFolderOf(node) : null);
    }
  }

  async function onDrop(e: DragEvent, node: TreeNode | null) {
    e.preventDefault();
    e.stopPropagation();
    setDropTarget(null);
    const moving = dragged.current;
    dragged.current = null;
    const snapshot = snapshotOrNull();
    if (!snapshot) return;
    if (moving && node?.isDir) {
      if (
        !canMoveInto(
          node.path,
          moving.map((path) => ({ path })),
        )
      )
        return;
      const names = moving.map(fileNameOf);
      const items = moving.map((p) => ({
        oldPath: p,
        newPath: joinPath(node.path, fileNameOf(p)),
        isDir: nodeOf(p)?.isDir ?? false,
        label: fileNameOf(p),
      }));
      if (await moveEntries(items, node.path, names, snapshot)) setSelected([]);
      return;
    }
    if (moving || !isFileDrag(e)) return;
    const folder = dropFolderOf(node);
    if (!folder) {
      store.setWorkspaceError(t("workspace.dropNeedsTarget"));
      return;
    }
    let probed: string[] | null;
    try {
      probed = await editorPort().probeDropPaths(e.dataTransfer.files);
    } catch (error) {
      store.reportActionError(snapshot, error);
      return;
    }
    const paths = (probed ?? []).filter((p) => p !== "");
    if (paths.length === 0) {
      store.setWorkspaceError(PAGE_ERROR.dropUnsupported);
      return;
    }
    await importPaths(folder, paths, snapshot);
  }

  // --- menus -------------------------------------------------------------------------

  const pasteLabel = (folder: string) => {
    const n = pasteablePaths(folder).length;
    return n > 1 ? `${t("workspace.paste")} (${n})` : t("workspace.paste");
  };

  function entryMenu(node: TreeNode): MenuProps["items"] {
    const targets = targetsFor(node);
    const root = isRoot(node.path);
    const items: NonNullable<MenuProps["items"]> = [];
    if (node.isDir) {
      items.push(
        { key: "newFile", label: t("workspace.newFile") },
        { key: "newFolder", label: t("workspace.newFolder") },
      );
      items.push({ key: "addFiles", label: t("workspace.addFiles") });
      items.push({ key: "paste", label: pasteLabel(node.path), disabled: pasteablePaths(node.path).length === 0 });
      items.push({ type: "divider" });
    }
    if (!root) {
      items.push({ key: "rename", label: t("workspace.rename") });
      items.push({
        key: "delete",
        danger: true,
        label: targets.length > 1 ? `${t("workspace.delete")} (${targets.length})` : t("workspace.delete"),
      });
      items.push({ key: "copy", label: t("workspace.copy") }, { key: "cut", label: t("workspace.cut") });
    }
    if (root && rootPaths.length > 1) items.push({ key: "removeFolder", label: t("workspace.removeFolder") });
    if (!node.isDir) {
      if (props.onInsertEntry) items.push({ key: "insert", label: t("workspace.insertToDoc") });
      if (node.isMarkdown && node.path === props.activeFilePath) {
        if (props.onCloseDocument) items.push({ key: "closeDoc", label: tc("close") });
        if (props.onToggleSourceView) items.push({ key: "source", label: t("workspace.sourceView") });
      }
    }
    if (node.isMarkdown && (props.onExportMarkdown || props.onExportHtml)) {
      const children: NonNullable<MenuProps["items"]> = [];
      if (props.onExportMarkdown) children.push({ key: "export:md", label: tl("contextMenu.exportMarkdown") });
      if (props.onExportHtml) children.push({ key: "export:html", label: tl("contextMenu.exportHtml") });
      items.push({ key: "export", label: tl("contextMenu.exportAs"), children });
    }
    if (node.isDir) items.push({ key: "searchInFolder", label: t("workspace.searchInFolder") });
    items.push({ type: "divider" }, { key: "findRefs", label: t("workspace.findRefs") });
    items.push({ key: "copyPath", label: t("workspace.copyPath") });
    if (!root) items.push({ key: "copyRelativePath", label: t("workspace.copyRelativePath") });
    const files = targets.filter((p) => nodeOf(p)?.isDir === false);
    if (props.onCopyReference && files.length > 0) {
      items.push({
        key: "copyReference",
        label: files.length > 1 ? `${t("workspace.copyReference")} (${files.length})` : t("workspace.copyReference"),
      });
    }
    items.push({ key: "reveal", label: t("workspace.revealInFolder") });
    if (!node.isDir && entries.canOpenWithSystem(node.path))
      items.push({ key: "openWithSystem", label: t("workspace.openWithSystem") });
    return items;
  }

  function blankMenu(): MenuProps["items"] {
    if (rootPaths.length === 1) {
      const root = rootPaths[0]!;
      return [
        { key: `newFile|${root}`, label: t("workspace.newFile") },
        { key: `newFolder|${root}`, label: t("workspace.newFolder") },
        { key: `addFiles|${root}`, label: t("workspace.addFiles") },
        { key: `paste|${root}`, label: pasteLabel(root), disabled: pasteablePaths(root).length === 0 },
      ];
    }
    const sub = (action: string, label: string, roots = state.roots) => ({
      key: action,
      label,
      children: roots.map((r) => ({
        key: `${action}|${r.path}`,
        label: action === "paste" ? `${r.name} (${pasteablePaths(r.path).length})` : r.name,
      })),
    });
    return [
      sub("newFile", t("workspace.newFile")),
      sub("newFolder", t("workspace.newFolder")),
      sub("addFiles", t("workspace.addFiles")),
      sub(
        "paste",
        t("workspace.paste"),
        state.roots.filter((r) => pasteablePaths(r.path).length > 0),
      ),
    ];
  }

  function onMenuClick(key: string) {
    setMenuOpen(false);
    const [action, folderArg] = key.split("|") as [string, string | undefined];
    const node = folderArg === undefined ? contextNode : nodeOf(folderArg);
    if (!node) return;
    const targets = targetsFor(node);
    const snapshot = snapshotOrNull();
    switch (action) {
      case "newFile":
      case "newFolder":
        return startNewEntry(node.path, action === "newFolder");
      case "addFiles":
        return void addFiles(node.path);
      case "paste":
        return void paste(node.path);
      case "rename":
        return startRename(node);
      case "delete":
        return askDelete(targets);
      case "copy":
      case "cut":
        return putOnClipboard(action, targets);
      case "removeFolder":
        if (snapshot) void lifecycle.removeWorkspaceFolder(node.path, snapshot);
        return;
      case "insert":
        return props.onInsertEntry?.(node.path);
      case "closeDoc":
        return props.onCloseDocument?.();
      case "source":
        return props.onToggleSourceView?.();
      case "export:md":
        return props.onExportMarkdown?.(node.path);
      case "export:html":
        return props.onExportHtml?.(node.path);
      case "searchInFolder":
        if (state.lease) props.onSearchInFolder?.(node.path, state.lease.generation);
        return;
      case "findRefs":
        return openReferrers(node);
      case "copyPath":
        return void entries.copyEntryPath(node.path, "absolute");
      case "copyRelativePath":
        return void entries.copyEntryPath(node.path, "relative");
      case "copyReference":
        return props.onCopyReference?.(targets.filter((p) => nodeOf(p)?.isDir === false));
      case "reveal":
        return void entries.revealInFolder(node.path);
      case "openWithSystem":
        return void entries.openWithSystem(node.path);
    }
  }

  const [menuItems, setMenuItems] = useState<MenuProps["items"]>([]);

  // The rows get one handler object for the tree's life; it calls the functions of the latest render.
  const latest = useRef({
    onRowClick,
    openNode,
    onDragStart,
    onDragOver,
    onDrop,
    setDropTarget,
    setRenameState,
    commitRename,
  });
  latest.current = {
    onRowClick,
    openNode,
    onDragStart,
    onDragOver,
    onDrop,
    setDropTarget,
    setRenameState,
    commitRename,
  };
  const handlers = useMemo<RowHandlers>(
    () => ({
      click: (e, row) => latest.current.onRowClick(e, row),
      doubleClick: (node) => !node.isDir && latest.current.openNode(node, true),
      dragStart: (e, node) => latest.current.onDragStart(e, node),
      dragOver: (e, node) => latest.current.onDragOver(e, node),
      dragLeave: (node) => latest.current.setDropTarget((d) => (d === node.path ? null : d)),
      drop: (e, node) => void latest.current.onDrop(e, node),
      renameChange: (value) => latest.current.setRenameState((r) => (r ? { ...r, value } : r)),
      renameCommit: () => void latest.current.commitRename(),
      renameCancel: () => latest.current.setRenameState(null),
    }),
    [],
  );

  // --- rendering ---------------------------------------------------------------------

  if (state.scanning) {
    return <div className="ws-tree ws-tree--busy">{slowScan ? <Spin /> : null}</div>;
  }

  if (state.roots.length === 0) {
    return (
      <div className="ws-tree ws-tree--empty" data-testid="workspace-empty">
        <p>{t("workspace.emptyHint")}</p>
        <Button type="primary" onClick={() => void lifecycle.openWorkspaceFolder()}>
          {t("workspace.openFolder")}
        </Button>
        {state.configPath ? (
          <Button onClick={() => void lifecycle.addWorkspaceFolder()}>{t("workspace.addFolder")}</Button>
        ) : null}
      </div>
    );
  }

  const cut = clipboard?.mode === "cut" ? new Set(clipboard.paths) : null;
  const selectedSet = new Set(selected);

  return (
    <div className="ws-tree-wrap">
      {/* Off while a start is still under way is not "unavailable"; only a failed start or a watcher error says so. */}
      {!state.watchActive && state.watchError !== null ? (
        <div className="ws-status">{t("workspace.watchUnavailable")}</div>
      ) : null}
      {state.truncated ? <div className="ws-status">{t("workspace.truncatedHint")}</div> : null}
      {state.unreadable.length > 0 ? (
        <div className="ws-status" title={state.unreadable.join("\n")}>
          {t("workspace.unreadableTree", { count: state.unreadable.length })}
        </div>
      ) : null}
      <Dropdown
        trigger={["contextMenu"]}
        open={menuOpen}
        onOpenChange={setMenuOpen}
        menu={{ items: menuItems, onClick: ({ key }) => onMenuClick(String(key)) }}
      >
        <div
          ref={setContainer}
          className="ws-tree"
          role="tree"
          tabIndex={0}
          data-testid="workspace-tree"
          aria-multiselectable
          onKeyDown={onKeyDown}
          onContextMenu={(e) => {
            const rowEl = (e.target as HTMLElement).closest<HTMLElement>("[data-path]");
            const node = rowEl ? nodeOf(rowEl.dataset.path ?? "") : null;
            setContextNode(node);
            setMenuItems(node ? entryMenu(node) : blankMenu());
          }}
          onDragOver={(e) => onDragOver(e, null)}
          onDrop={(e) => void onDrop(e, null)}
          onDragEnd={() => {
            dragged.current = null;
            setDropTarget(null);
          }}
        >
          {shownRows.from > 0 ? <div aria-hidden style={{ height: shownRows.from * ROW_HEIGHT }} /> : null}
          {rows.slice(shownRows.from, shownRows.to).map((row) => {
            const path = row.node.path;
            const rename = renameState?.path === path ? renameState : null;
            return (
              <TreeRowView
                key={path}
                row={row}
                selected={selectedSet.has(path)}
                dropTarget={dropTarget === path}
                cut={cut?.has(path) ?? false}
                dirtyHint={row.node.isMarkdown && props.isDirtyPath?.(path) ? t("workspace.unsavedDotHint") : null}
                rename={rename ? { value: rename.value, stemEnd: rename.stemEnd, pending: rename.pending } : null}
                handlers={handlers}
              />
            );
          })}
          {shownRows.to < rows.length ? (
            <div aria-hidden style={{ height: (rows.length - shownRows.to) * ROW_HEIGHT }} />
          ) : null}
          <div className="ws-tree__blank" />
        </div>
      </Dropdown>
      <Modal
        open={prompt !== null}
        title={prompt?.isDir ? t("workspace.newFolder") : t("workspace.newFile")}
        onOk={() => void commitPrompt()}
        onCancel={() => setPrompt(null)}
        destroyOnHidden
      >
        <Input
          autoFocus
          placeholder={t("workspace.namePlaceholder")}
          value={promptValue}
          onChange={(e) => setPromptValue(e.target.value)}
          onKeyDown={(e) => {
            if (e.key === "Enter" && !e.nativeEvent.isComposing) void commitPrompt();
          }}
          data-testid="workspace-new-entry-input"
        />
      </Modal>
      <Modal
        open={deleting !== null}
        title={t("workspace.delete")}
        okButtonProps={{ danger: true }}
        onOk={() => void runDelete()}
        onCancel={() => setDeleting(null)}
        destroyOnHidden
      >
        {deleting?.text}
      </Modal>
      <Modal
        open={refFix !== null}
        title={refFix?.title}
        onCancel={() => refFix?.answer(null)}
        destroyOnHidden
        footer={[
          <Button key="cancel" onClick={() => refFix?.answer(null)}>
            {tc("cancel")}
          </Button>,
          <Button key="fileOnly" onClick={() => refFix?.answer("fileOnly")}>
            {t("workspace.refFix.fileOnly")}
          </Button>,
          <Button
            key="withRefs"
            type="primary"
            onClick={() => refFix?.answer("withRefs")}
            data-testid="workspace-ref-fix-with-refs"
          >
            {t("workspace.refFix.withRefs")}
          </Button>,
        ]}
      >
        {refFix?.lines.map((line, i) => (
          <p key={i}>{line}</p>
        ))}
      </Modal>
      <ReferrersDialog
        state={referrers}
        onClose={() => {
          referrersTarget.current = null;
          setReferrers(null);
        }}
        onOpen={(path) => {
          referrersTarget.current = null;
          setReferrers(null);
          props.onOpenFile(path, { preview: true });
        }}
      />
    </div>
  );
}
