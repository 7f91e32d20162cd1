// The block handle: drawn beside the block under the pointer, it opens the
// block menu (insert, move, duplicate, copy as Markdown, convert, delete) and
// drags the block.
import { Dropdown, type MenuProps } from "antd";
import { useEffect, useState, useSyncExternalStore, type DragEvent as ReactDragEvent } from "react";
import { createPortal } from "react-dom";
import { useTranslation } from "react-i18next";
import { NodeSelection, type Command } from "prosemirror-state";
import { createObservable } from "../../base/observable";
import { IconFont } from "../../ui/chrome/IconFont";
import { Icons } from "../../ui/chrome/Icons";
import { OverlayGroup } from "../../ui/overlays/overlayStack";
import { useOverlay } from "../../ui/overlays/useOverlay";
import { copyMarkdownOfSelection } from "../clipboard/clipboard";
import type { EditorOverlayProps } from "../overlays/overlayRegistry";
import {
  canMoveBlock,
  convertBlock,
  deleteBlock,
  duplicateBlock,
  insertParagraphNear,
  moveBlock,
  selectBlock,
  type ConvertTarget,
} from "./blockCommands";
import { blockHandleOf, scrollContainerOf, type BlockTarget } from "./blockHandle";
import { scopedLog } from "../../base/logger";
const log = scopedLog("BlockHandle");

const EDGE = 12;
const noTarget = createObservable<BlockTarget | null>(null);
const noMenu = createObservable(false);

interface HandlePosition {
  x: number;
  y: number;
  visible: boolean;
}

/** The handle beside a block: left of it, vertically centred, kept inside the visible editor area. */
export function handlePosition(block: DOMRect, area: { top: number; bottom: number }): HandlePosition {
  const x = Math.min(Math.max(block.left - 30, EDGE), block.left - EDGE);
  const centre = block.top + block.height / 2;
  const y = Math.min(Math.max(centre, area.top + EDGE), area.bottom - EDGE);
  return { x, y, visible: block.bottom > area.top + EDGE && block.top < area.bottom - EDGE };
}

const CONVERSIONS: Array<{ key: string; label: string; target: ConvertTarget; level?: number }> = [
  { key: "paragraph", label: "convertToParagraph", target: { type: "paragraph" } },
  ...[1, 2, 3, 4, 5, 6].map((level) => ({
    key: `h${level}`,
    label: "convertToHeading",
    level,
    target: { type: "heading", level } as ConvertTarget,
  })),
  { key: "blockquote", label: "convertToBlockquote", target: { type: "blockquote" } },
  { key: "code_block", label: "convertToCodeBlock", target: { type: "code_block" } },
  { key: "bullet_list", label: "convertToBulletList", target: { type: "bullet_list" } },
  { key: "ordered_list", label: "convertToOrderedList", target: { type: "ordered_list" } },
  { key: "task_list", label: "convertToTaskList", target: { type: "task_list" } },
];

export function BlockHandle({ view }: EditorOverlayProps) {
  const { t } = useTranslation("editor");
  const controller = blockHandleOf(view);
  const targetStore = controller?.target ?? noTarget;
  const menuStore = controller?.menuOpen ?? noMenu;
  const target = useSyncExternalStore(targetStore.subscribe, targetStore.get, targetStore.get);
  const menuOpen = useSyncExternalStore(menuStore.subscribe, menuStore.get, menuStore.get);
  const [position, setPosition] = useState<HandlePosition | null>(null);

  const closeMenu = () => menuStore.set(false);
  useOverlay("block-handle", closeMenu, { enabled: menuOpen, group: OverlayGroup.BLOCK_HANDLE });

  useEffect(() => {
    if (!target) {
      setPosition(null);
      return;
    }
    let frame = 0;
    const place = () => {
      frame = 0;
      const dom = view.nodeDOM(target.pos);
      if (!(dom instanceof HTMLElement)) return setPosition(null);
      const container = scrollContainerOf(view.dom);
      const area = container ? container.getBoundingClientRect() : { top: 0, bottom: window.innerHeight };
      setPosition(handlePosition(dom.getBoundingClientRect(), area));
    };
    const soon = () => {
      if (!frame) frame = requestAnimationFrame(place);
    };
    const moved = () => {
      menuStore.set(false);
      soon();
    };
    place();
    window.addEventListener("scroll", moved, true);
    window.addEventListener("resize", moved);
    return () => {
      if (frame) cancelAnimationFrame(frame);
      window.removeEventListener("scroll", moved, true);
      window.removeEventListener("resize", moved);
    };
  }, [view, target, menuStore]);

  if (!controller || !target || !position?.visible) return null;

  const run = (command: Command) => {
    closeMenu();
    view.focus();
    try {
      command(view.state, view.dispatch, view);
    } catch (error) {
      log.error("Command error:", error);
    }
  };
  const doc = view.state.doc;
  const items: MenuProps["items"] = [
    { key: "insert-above", label: t("blockHandle.insertAbove") },
    { key: "insert-below", label: t("blockHandle.insertBelow") },
    { key: "move-up", label: t("blockHandle.moveUp"), disabled: !canMoveBlock(doc, target.pos, "up") },
    { key: "move-down", label: t("blockHandle.moveDown"), disabled: !canMoveBlock(doc, target.pos, "down") },
    { key: "duplicate", label: t("blockHandle.duplicate") },
    { key: "copy-markdown", label: t("blockHandle.copyMarkdown") },
    {
      key: "convert-to",
      label: t("blockHandle.convertTo"),
      children: CONVERSIONS.map((c) => ({
        key: `convert:${c.key}`,
        label: c.level ? `${t(`blockHandle.${c.label}`)} ${c.level}` : t(`blockHandle.${c.label}`),
      })),
    },
    { type: "divider" },
    { key: "delete", label: t("blockHandle.delete"), danger: true },
  ];
  const onMenu: MenuProps["onClick"] = ({ key }) => {
    const pos = target.pos;
    if (key === "insert-above") run(insertParagraphNear(pos, "above"));
    else if (key === "insert-below") run(insertParagraphNear(pos, "below"));
    else if (key === "move-up") run(moveBlock(pos, "up"));
    else if (key === "move-down") run(moveBlock(pos, "down"));
    else if (key === "duplicate") run(duplicateBlock(pos));
    else if (key === "delete") run(deleteBlock(pos));
    else if (key === "copy-markdown")
      run((state, dispatch) => {
        dispatch?.(selectBlock(state.tr, pos));
        return copyMarkdownOfSelection(view);
      });
    else if (key.startsWith("convert:")) {
      const conversion = CONVERSIONS.find((c) => `convert:${c.key}` === key);
      if (conversion) run(convertBlock(pos, conversion.target));
    }
  };

  const selectTarget = () => {
    const node = view.state.doc.nodeAt(target.pos);
    if (node && NodeSelection.isSelectable(node))
      view.dispatch(view.state.tr.setSelection(NodeSelection.create(view.state.doc, target.pos)));
    view.focus();
  };

  const onDragStart = (event: ReactDragEvent) => {
    const node = view.state.doc.nodeAt(target.pos);
    const data = event.dataTransfer;
    if (!node || !data || node.type.name === "yaml_frontmatter") {
      event.preventDefault();
      return;
    }
    const selection = NodeSelection.create(view.state.doc, target.pos);
    view.dispatch(view.state.tr.setSelection(selection));
    const slice = selection.content();
    const { dom, text } = view.serializeForClipboard(slice);
    data.clearData();
    data.setData("text/html", dom.innerHTML);
    data.setData("text/plain", text);
    data.effectAllowed = "copyMove";
    const blockDom = view.nodeDOM(target.pos);
    if (blockDom instanceof HTMLElement) data.setDragImage(blockDom, 0, 0);
    view.dragging = { slice, move: true };
  };

  return createPortal(
    <Dropdown
      open={menuOpen}
      trigger={[]}
      menu={{ items, onClick: onMenu }}
      onOpenChange={(open) => {
        if (!open) closeMenu();
      }}
    >
      <button
        type="button"
        className="block-handle"
        data-block-handle="true"
        data-node={target.nodeName}
        title={t("blockHandle.tip")}
        aria-label={t("blockHandle.tip")}
        draggable
        style={{ position: "fixed", left: position.x - 9, top: position.y - 9, zIndex: menuOpen ? 151 : 150 }}
        onMouseEnter={() => controller.cancelClear()}
        onMouseLeave={(e) => {
          if (!(e.relatedTarget as Element | null)?.closest?.(".ProseMirror, .ant-dropdown"))
            controller.scheduleClear();
        }}
        onMouseDown={selectTarget}
        onClick={() => menuStore.set(!menuOpen)}
        onKeyDown={(e) => {
          if (e.key === "Enter") {
            e.preventDefault();
            menuStore.set(!menuOpen);
          } else if (e.key === "Escape") closeMenu();
        }}
        onDragStart={onDragStart}
        onDragEnd={() => controller.clear()}
      >
        <IconFont type={Icons.drag} />
      </button>
    </Dropdown>,
    document.body,
  );
}
