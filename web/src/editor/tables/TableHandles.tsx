// Row, column and table handles beside the table the tracker reports, each
// with its menu. A menu command first puts the cursor into the handle's cell.
import { useEffect, useState, type ReactNode } from "react";
import { Dropdown, Tooltip, type MenuProps } from "antd";
import { CheckOutlined, HolderOutlined, MoreOutlined, TableOutlined } from "@ant-design/icons";
import { useTranslation } from "react-i18next";
import { TextSelection } from "prosemirror-state";
import type { EditorView } from "prosemirror-view";
import { OverlayGroup } from "../../ui/overlays/overlayStack";
import { useOverlay } from "../../ui/overlays/useOverlay";
import { useLayoutTick } from "../overlays/useLayoutTick";
import { useEditorView, useStore } from "../overlays/useEditorView";
import {
  addColumnAfter,
  addColumnBefore,
  addRowAfter,
  addRowBefore,
  canMoveTopLevelBlock,
  clearTable,
  deleteColumn,
  deleteRow,
  deleteTable,
  moveTopLevelBlock,
  setAlign,
  type TableAlign,
} from "./tableCommands";
import { copyTable, cutTable } from "./tableClipboard";
import { enterTableHandles, leaveTableHandles, trackedCell, type TrackedCell } from "./tablePlugins";
import "./tables.css";
import { scopedLog } from "../../base/logger";
const log = scopedLog("TableHandles");

const OFFSET = 12;
type MenuKind = "row" | "col" | "table";

interface Placement {
  row: { top: number; left: number };
  col: { top: number; left: number };
  table: { top: number; left: number };
}

function place(view: EditorView, cell: TrackedCell): Placement | null {
  const tableDom = view.nodeDOM(cell.tableStart);
  const cellDom = view.nodeDOM(cell.cellPos);
  if (!(tableDom instanceof HTMLElement) || !(cellDom instanceof HTMLElement)) return null;
  const table = (tableDom.querySelector("table") ?? tableDom).getBoundingClientRect();
  const c = cellDom.getBoundingClientRect();
  if (table.width === 0 && table.height === 0) return null;
  return {
    row: { top: c.top + c.height / 2, left: table.left - OFFSET },
    col: { top: table.top - OFFSET, left: c.left + c.width / 2 },
    table: { top: table.top - OFFSET, left: table.left - OFFSET },
  };
}

/** Puts the cursor into the cell; false when that cell is gone. */
function moveCursorToCell(view: EditorView, cell: TrackedCell): boolean {
  const node = view.state.doc.nodeAt(cell.cellPos);
  const role = node?.type.spec.tableRole;
  if (!node || (role !== "cell" && role !== "header_cell")) return false;
  view.dispatch(view.state.tr.setSelection(TextSelection.near(view.state.doc.resolve(cell.cellPos + 1))));
  return true;
}

export function TableHandles() {
  const { t } = useTranslation("editor");
  const view = useEditorView();
  const tracked = useStore(trackedCell);
  const [menu, setMenu] = useState<{ kind: MenuKind; cell: TrackedCell } | null>(null);
  const cell = menu?.cell ?? tracked;
  useLayoutTick(!!cell && !!view, () => setMenu(null));
  useOverlay("table-handles", () => setMenu(null), { enabled: menu !== null, group: OverlayGroup.TABLE_HANDLES });

  useEffect(() => {
    if (!menu) return;
    const onKey = (e: KeyboardEvent) => {
      if (e.key === "Escape") setMenu(null);
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  }, [menu]);

  if (!view || !cell) return null;
  const placement = place(view, cell);
  if (!placement) return null;

  const act = (command: (v: EditorView) => unknown) => {
    const target = menu?.cell ?? cell;
    setMenu(null);
    try {
      if (!moveCursorToCell(view, target))
        log.warn("TableHandles: moveCursorToHandleCell failed, command may affect wrong cell");
      void Promise.resolve(command(view)).catch((error) => log.error("TableHandles command error:", error));
    } catch (error) {
      log.error("TableHandles command error:", error);
    }
    view.focus();
  };

  const currentAlign = (view.state.doc.nodeAt(cell.cellPos)?.attrs.align as TableAlign) ?? null;
  const alignItem = (key: string, value: TableAlign, label: string) => ({
    key,
    label,
    icon:
      currentAlign === value || (value === "left" && currentAlign === null) ? (
        <CheckOutlined />
      ) : (
        <span className="table-handles__no-icon" />
      ),
    onClick: () => act((v) => setAlign(v, value)),
  });
  const tablePos = cell.tableStart;
  const items: Record<MenuKind, MenuProps["items"]> = {
    row: [
      { key: "insertRowAbove", label: t("table.insertRowAbove"), onClick: () => act(addRowBefore) },
      { key: "insertRowBelow", label: t("table.insertRowBelow"), onClick: () => act(addRowAfter) },
      { type: "divider" },
      { key: "deleteRow", label: t("table.deleteRow"), danger: true, onClick: () => act(deleteRow) },
    ],
    col: [
      alignItem("alignLeft", "left", t("table.alignLeft")),
      alignItem("alignCenter", "center", t("table.alignCenter")),
      alignItem("alignRight", "right", t("table.alignRight")),
      { type: "divider" },
      { key: "insertColLeft", label: t("table.insertColLeft"), onClick: () => act(addColumnBefore) },
      { key: "insertColRight", label: t("table.insertColRight"), onClick: () => act(addColumnAfter) },
      { type: "divider" },
      { key: "deleteCol", label: t("table.deleteCol"), danger: true, onClick: () => act(deleteColumn) },
    ],
    table: [
      {
        key: "moveUp",
        label: t("blockHandle.moveUp"),
        disabled: !canMoveTopLevelBlock(view.state.doc, tablePos, -1),
        onClick: () => act((v) => moveTopLevelBlock(v, tablePos, -1)),
      },
      {
        key: "moveDown",
        label: t("blockHandle.moveDown"),
        disabled: !canMoveTopLevelBlock(view.state.doc, tablePos, 1),
        onClick: () => act((v) => moveTopLevelBlock(v, tablePos, 1)),
      },
      { type: "divider" },
      { key: "clearAll", label: t("table.clearAll"), onClick: () => act(clearTable) },
      { key: "copyTable", label: t("table.copyTable"), onClick: () => act(copyTable) },
      { key: "cutTable", label: t("table.cutTable"), onClick: () => act(cutTable) },
      { type: "divider" },
      { key: "deleteTable", label: t("table.deleteTable"), danger: true, onClick: () => act(deleteTable) },
    ],
  };

  const handle = (kind: MenuKind, tooltip: string, icon: ReactNode) => {
    const at = placement[kind];
    const open = menu?.kind === kind;
    return (
      <Dropdown
        key={kind}
        open={open}
        trigger={["click"]}
        menu={{ items: items[kind] }}
        onOpenChange={(next) => setMenu(next ? { kind, cell } : null)}
      >
        <span
          className={`table-handles__anchor${open ? " table-handles__anchor--active" : ""}`}
          style={{ top: at.top, left: at.left }}
        >
          <Tooltip title={open ? null : tooltip}>
            <button
              type="button"
              className={`table-handles__handle table-handles__handle--${kind}${open ? " table-handles__handle--active" : ""}`}
              data-table-handle={kind}
              aria-label={tooltip}
            >
              {icon}
            </button>
          </Tooltip>
        </span>
      </Dropdown>
    );
  };

  return (
    <div
      className="table-handles"
      data-editor-chrome="true"
      onMouseEnter={() => enterTableHandles()}
      onMouseLeave={() => {
        if (!menu) leaveTableHandles();
      }}
    >
      {handle("row", t("table.rowOps"), <HolderOutlined />)}
      {handle("col", t("table.colOps"), <MoreOutlined />)}
      {handle("table", t("table.tableOps"), <TableOutlined />)}
    </div>
  );
}
