// The table plugin's editing side: cell alignment read from and written to
// the DOM, the rules that keep every table's first row as header cells and
// every cell made of paragraphs, and the cell tracker the handles follow.
import type { Node } from "prosemirror-model";
import { Plugin, PluginKey, type EditorState, type Transaction } from "prosemirror-state";
import { TableMap } from "prosemirror-tables";
import type { EditorView } from "prosemirror-view";
import { createObservable } from "../../base/observable";
import type { EditorPlugin } from "../../markdown";
import { changedRanges, nodesTouched } from "../docChanges";
import { positionOfTarget } from "../domTargets";
import { normalisedCellContent } from "./cellContent";

const ALIGNS = new Set(["left", "center", "right"]);

function alignFromDom(dom: HTMLElement): string | null {
  const value = (dom.style.textAlign || dom.getAttribute("data-align") || "").toLowerCase();
  return ALIGNS.has(value) ? value : null;
}

const isTable = (node: Node) => node.type.spec.tableRole === "table";

/** Header cells in the first row, body cells below, paragraphs in every cell. */
export function tableFixes(state: EditorState, tablePositions: readonly number[]): Transaction | null {
  const { table_header: header, table_cell: cell } = state.schema.nodes;
  if (!header || !cell) return null;
  const tr = state.tr;
  for (const tablePos of [...tablePositions].reverse()) {
    const table = state.doc.nodeAt(tablePos);
    if (!table || !isTable(table)) continue;
    table.forEach((row, rowOffset, rowIndex) => {
      row.forEach((c, cellOffset) => {
        const pos = tablePos + 1 + rowOffset + 1 + cellOffset;
        const want = rowIndex === 0 ? header : cell;
        const content = normalisedCellContent(c);
        if (content) tr.replaceWith(tr.mapping.map(pos + 1), tr.mapping.map(pos + c.nodeSize - 1), content);
        if (c.type !== want) tr.setNodeMarkup(tr.mapping.map(pos), want, c.attrs);
      });
    });
  }
  return tr.docChanged ? tr : null;
}

/** After every change that touches a table, applies the table's fixes in one appended transaction. */
export function tableRulesPlugin(): Plugin {
  return new Plugin({
    key: new PluginKey("table-rules"),
    appendTransaction(transactions, _old, state) {
      if (!state.schema.nodes.table || !transactions.some((tr) => tr.docChanged)) return null;
      const tables = nodesTouched(state.doc, changedRanges(transactions), isTable);
      return tables.length ? tableFixes(state, tables) : null;
    },
  });
}

// ---------------------------------------------------------------- tracker

export interface TrackedCell {
  inTable: true;
  row: number;
  col: number;
  /** Position of the table node. */
  tableStart: number;
  /** Position of the cell node. */
  cellPos: number;
  source: "hover" | "selection";
}

/** The cell the table handles belong to, or null. */
export const trackedCell = createObservable<TrackedCell | null>(null);

const RESET_MS = 300;

/** Elements that do not end a hover over a table: the handles and their menus. */
export const TABLE_HANDLE_ZONE = "[data-table-handle], .table-handles, .ant-dropdown";

function cellInfo(state: EditorState, cellPos: number, source: TrackedCell["source"]): TrackedCell | null {
  const $cell = state.doc.resolve(cellPos);
  for (let d = $cell.depth; d > 0; d--) {
    const node = $cell.node(d);
    if (!isTable(node)) continue;
    const tableStart = $cell.before(d);
    try {
      const rect = TableMap.get(node).findCell(cellPos - tableStart - 1);
      return { inTable: true, row: rect.top, col: rect.left, tableStart, cellPos, source };
    } catch {
      return null;
    }
  }
  return null;
}

export function selectionCell(state: EditorState): TrackedCell | null {
  const { $from } = state.selection;
  for (let d = $from.depth; d > 0; d--) {
    const role = $from.node(d).type.spec.tableRole;
    if (role === "cell" || role === "header_cell") return cellInfo(state, $from.before(d), "selection");
  }
  return null;
}

function sameCell(a: TrackedCell | null, b: TrackedCell | null): boolean {
  return (
    a === b ||
    (!!a &&
      !!b &&
      a.cellPos === b.cellPos &&
      a.tableStart === b.tableStart &&
      a.row === b.row &&
      a.col === b.col &&
      a.source === b.source)
  );
}

function publish(next: TrackedCell | null): void {
  if (!sameCell(trackedCell.get(), next)) trackedCell.set(next);
}

/** What the handles tell the tracker: the pointer came onto them, or left them. */
let handleZone: { enter(): void; leave(): void } | null = null;

export function enterTableHandles(): void {
  handleZone?.enter();
}

export function leaveTableHandles(): void {
  handleZone?.leave();
}

/** Publishes the hovered cell, else the selection's cell. */
export function tableHandlePlugin(): Plugin {
  let hover: TrackedCell | null = null;
  let timer: ReturnType<typeof setTimeout> | null = null;
  const cancel = () => {
    if (timer !== null) clearTimeout(timer);
    timer = null;
  };
  return new Plugin({
    key: new PluginKey("table-handle"),
    view(view) {
      const zone = {
        enter: cancel,
        leave: () => {
          cancel();
          timer = setTimeout(() => {
            timer = null;
            hover = null;
            publish(selectionCell(view.state));
          }, RESET_MS);
        },
      };
      handleZone = zone;
      publish(selectionCell(view.state));
      return {
        update(v: EditorView, prev: EditorState) {
          if (v.state.doc !== prev.doc || !v.state.selection.eq(prev.selection)) hover = null;
          if (!hover) publish(selectionCell(v.state));
        },
        destroy() {
          cancel();
          hover = null;
          if (handleZone === zone) handleZone = null;
          publish(null);
        },
      };
    },
    props: {
      handleDOMEvents: {
        mouseover(view, event) {
          const pos = positionOfTarget(view, event.target, "td, th");
          if (pos === null) return false;
          const $pos = view.state.doc.resolve(pos);
          for (let d = $pos.depth; d > 0; d--) {
            const role = $pos.node(d).type.spec.tableRole;
            if (role !== "cell" && role !== "header_cell") continue;
            cancel();
            hover = cellInfo(view.state, $pos.before(d), "hover");
            publish(hover);
            break;
          }
          return false;
        },
        mouseout(view, event) {
          const to = event.relatedTarget instanceof Element ? event.relatedTarget : null;
          if (to && ((to.closest("table") && view.dom.contains(to)) || to.closest(TABLE_HANDLE_ZONE))) return false;
          handleZone?.leave();
          return false;
        },
      },
    },
  });
}

export function tableEditorPlugin(part: EditorPlugin): EditorPlugin {
  return {
    ...part,
    name: "table-ui",
    tableCellAttrs: {
      align: {
        default: null,
        getFromDOM: alignFromDom,
        setDOMAttr: (value, attrs) => {
          if (typeof value === "string" && ALIGNS.has(value)) attrs["data-align"] = value;
        },
      },
    },
    pmPlugins: [...(part.pmPlugins ?? []), tableRulesPlugin(), tableHandlePlugin()],
  };
}
