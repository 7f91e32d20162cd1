// One row of the workspace tree. Rows are memoised: a change of the
// selection or of one row redraws only the rows it touches, so a tree of
// two thousand entries stays quick.
import { Input } from "antd";
import { memo, type DragEvent, type MouseEvent as ReactMouseEvent } from "react";
import { IconFont } from "../../ui/chrome/IconFont";
import { formatBytes, formatDate } from "../../ui/chrome/format";
import { nodeDetails, nodeIcon, type TreeRow } from "../treeModel";
import type { TreeNode } from "../types";

export interface RowHandlers {
  click(e: ReactMouseEvent, row: TreeRow): void;
  doubleClick(node: TreeNode): void;
  dragStart(e: DragEvent, node: TreeNode): void;
  dragOver(e: DragEvent, node: TreeNode): void;
  dragLeave(node: TreeNode): void;
  drop(e: DragEvent, node: TreeNode): void;
  renameChange(value: string): void;
  renameCommit(): void;
  renameCancel(): void;
}

export interface RowRename {
  value: string;
  stemEnd: number;
  pending: boolean;
}

interface TreeRowViewProps {
  row: TreeRow;
  selected: boolean;
  dropTarget: boolean;
  cut: boolean;
  dirtyHint: string | null;
  rename: RowRename | null;
  handlers: RowHandlers;
}

const ICONS = { folder: "mdicon-wenjianjia", image: "mdicon-tupian", file: "mdicon-wendang" } as const;

const tooltipOf = (node: TreeNode) => {
  const details = nodeDetails(node, formatBytes, (seconds) => formatDate(seconds * 1000));
  return details ? `${node.path}\n${details}` : node.path;
};

export const TreeRowView = memo(function TreeRowView({
  row,
  selected,
  dropTarget,
  cut,
  dirtyHint,
  rename,
  handlers,
}: TreeRowViewProps) {
  const node = row.node;
  const icon = nodeIcon(node);
  const classes = ["ws-tree__row"];
  if (selected) classes.push("is-selected");
  if (dropTarget) classes.push("is-drop-target");
  if (cut) classes.push("is-cut");
  return (
    <div
      role="treeitem"
      aria-selected={selected}
      aria-expanded={row.expandable ? row.expanded : undefined}
      data-path={node.path}
      className={classes.join(" ")}
      style={{ paddingLeft: 4 + row.depth * 14 }}
      draggable={!row.isRoot && rename === null}
      // The tooltip is made when the pointer first rests on the row, not for every row drawn.
      onMouseEnter={(e) => {
        if (!e.currentTarget.title) e.currentTarget.title = tooltipOf(node);
      }}
      onClick={(e) => handlers.click(e, row)}
      onDoubleClick={() => handlers.doubleClick(node)}
      onDragStart={(e) => handlers.dragStart(e, node)}
      onDragOver={(e) => handlers.dragOver(e, node)}
      onDragLeave={() => handlers.dragLeave(node)}
      onDrop={(e) => handlers.drop(e, node)}
    >
      <span className="ws-tree__twisty">{row.expandable ? (row.expanded ? "▾" : "▸") : ""}</span>
      <IconFont className="ws-tree__icon" type={ICONS[icon]} />
      {dirtyHint !== null ? <span className="ws-tree__dirty" title={dirtyHint} /> : null}
      {rename ? (
        <Input
          size="small"
          autoFocus
          disabled={rename.pending}
          value={rename.value}
          onClick={(e) => e.stopPropagation()}
          onFocus={(e) => e.currentTarget.setSelectionRange(0, rename.stemEnd)}
          onChange={(e) => handlers.renameChange(e.target.value)}
          onKeyDown={(e) => {
            e.stopPropagation();
            if (e.nativeEvent.isComposing) return;
            if (e.key === "Enter") handlers.renameCommit();
            else if (e.key === "Escape") handlers.renameCancel();
          }}
          onBlur={() => handlers.renameCommit()}
          data-testid="workspace-rename-input"
        />
      ) : (
        <span className="ws-tree__label">{row.label}</span>
      )}
    </div>
  );
});
