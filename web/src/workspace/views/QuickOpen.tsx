// Quick open (Ctrl+T): a dialog that finds a Markdown file of the workspace
// by a fuzzy match of its path. Only one mounted copy answers the shortcut,
// whichever host mounted it first.
import { Input, Modal } from "antd";
import {
  Fragment,
  useDeferredValue,
  useEffect,
  useMemo,
  useRef,
  useState,
  type KeyboardEvent as ReactKeyboardEvent,
} from "react";
import { useTranslation } from "react-i18next";
import { createObservable } from "../../base/observable";
import { OverlayGroup } from "../../ui/overlays/overlayStack";
import { useOverlay } from "../../ui/overlays/useOverlay";
import { collectQuickOpenEntries, rankQuickOpen, type QuickOpenRow } from "../quickOpen";
import { store } from "../wiring";
import { hasOpenWorkspace } from "../store";
import { isDialogOpen, useObservable, useWorkspaceStore } from "./hooks";
import "./workspace.css";

const quickOpenFlag = createObservable(false);

export function openQuickOpen(): void {
  if (hasOpenWorkspace(store.getWorkspaceState())) quickOpenFlag.set(true);
}

export function closeQuickOpen(): void {
  quickOpenFlag.set(false);
}

export function isQuickOpenShortcut(
  e: Pick<KeyboardEvent, "key" | "ctrlKey" | "metaKey" | "shiftKey" | "altKey">,
): boolean {
  return (e.ctrlKey || e.metaKey) && !e.shiftKey && !e.altKey && e.key.toLowerCase() === "t";
}

let owner: object | null = null;

function Marked({ row }: { row: QuickOpenRow }) {
  const label = row.entry.label;
  const parts: Array<{ text: string; marked: boolean }> = [];
  let at = 0;
  for (const [start, end] of row.marks) {
    if (start > at) parts.push({ text: label.slice(at, start), marked: false });
    parts.push({ text: label.slice(start, end), marked: true });
    at = end;
  }
  if (at < label.length) parts.push({ text: label.slice(at), marked: false });
  return (
    <>
      {parts.map((p, i) => (
        <Fragment key={i}>{p.marked ? <mark>{p.text}</mark> : p.text}</Fragment>
      ))}
    </>
  );
}

export function QuickOpen({ onOpenFile }: { onOpenFile(path: string): void }) {
  const { t } = useTranslation("shell");
  const [claim] = useState(() => ({}));
  const [owning, setOwning] = useState(false);
  const open = useObservable(quickOpenFlag);
  const state = useWorkspaceStore();
  const [query, setQuery] = useState("");
  const deferred = useDeferredValue(query);
  const [selected, setSelected] = useState(0);
  const listRef = useRef<HTMLDivElement>(null);

  useEffect(() => {
    if (owner !== null) return;
    owner = claim;
    setOwning(true);
    return () => {
      if (owner === claim) owner = null;
      setOwning(false);
    };
  }, [claim]);

  useEffect(() => {
    if (!owning) return;
    const onKey = (e: KeyboardEvent) => {
      if (!isQuickOpenShortcut(e) || !hasOpenWorkspace(store.getWorkspaceState()) || quickOpenFlag.get()) return;
      if (isDialogOpen()) return;
      e.preventDefault();
      e.stopPropagation();
      setQuery("");
      setSelected(0);
      quickOpenFlag.set(true);
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  }, [owning]);

  const hasRoots = hasOpenWorkspace(state);
  useEffect(() => {
    if (!hasRoots && quickOpenFlag.get()) closeQuickOpen();
  }, [hasRoots]);

  useOverlay("workspace-quick-open", closeQuickOpen, {
    enabled: owning && open,
    group: OverlayGroup.EDIT_PANEL,
    exclusive: true,
  });

  const entries = useMemo(() => collectQuickOpenEntries(state.roots), [state.roots]);
  const rows = useMemo(() => rankQuickOpen(deferred, entries), [deferred, entries]);

  useEffect(() => {
    listRef.current?.querySelector<HTMLElement>(`[data-row="${selected}"]`)?.scrollIntoView({ block: "nearest" });
  }, [selected]);

  if (!owning) return null;

  const choose = (row: QuickOpenRow | undefined) => {
    if (!row) return;
    closeQuickOpen();
    onOpenFile(row.entry.path);
  };

  const onKeyDown = (e: ReactKeyboardEvent<HTMLInputElement>) => {
    if (e.key === "ArrowDown") {
      e.preventDefault();
      setSelected((s) => Math.min(s + 1, Math.max(rows.length - 1, 0)));
    } else if (e.key === "ArrowUp") {
      e.preventDefault();
      setSelected((s) => Math.max(s - 1, 0));
    } else if (e.key === "Enter") {
      e.preventDefault();
      // Enter ranks the text as typed, not the deferred list on screen.
      const typed = deferred === query ? rows : rankQuickOpen(query, entries);
      choose(typed[Math.min(selected, typed.length - 1)]);
    }
  };

  return (
    <Modal
      open={open}
      title={t("workspace.quickOpenTitle")}
      width={560}
      footer={null}
      keyboard={false}
      // No opening and closing animation: the first closing animation of the
      // page's dialogs can stall at its first step, which left the dialog on
      // screen after Escape had closed it; a picker shows and goes at once.
      transitionName=""
      maskTransitionName=""
      onCancel={closeQuickOpen}
      destroyOnHidden
      className="ws-quick-open"
    >
      <Input
        autoFocus
        value={query}
        placeholder={t("workspace.quickOpenPlaceholder")}
        onChange={(e) => {
          setQuery(e.target.value);
          setSelected(0);
        }}
        onKeyDown={onKeyDown}
        data-testid="quick-open-input"
      />
      <div className="ws-quick-open__list" ref={listRef} role="listbox">
        {rows.map((row, i) => (
          <div
            key={row.entry.path}
            data-row={i}
            role="option"
            aria-selected={i === selected}
            className={i === selected ? "ws-quick-open__row is-selected" : "ws-quick-open__row"}
            onMouseMove={() => setSelected(i)}
            onClick={() => choose(row)}
          >
            <Marked row={row} />
          </div>
        ))}
      </div>
      <div className="ws-quick-open__foot">
        {state.truncated ? <div>{t("workspace.truncatedHint")}</div> : null}
        {state.unreadable.length > 0 ? (
          <div>{t("workspace.unreadableTree", { count: state.unreadable.length })}</div>
        ) : null}
        <div>{t("workspace.quickOpenKeys")}</div>
      </div>
    </Modal>
  );
}
