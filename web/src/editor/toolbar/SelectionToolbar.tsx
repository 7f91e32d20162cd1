// The floating toolbar over selected text: one button per mark the schema
// has, the plugins' buttons, and clear formatting. Pressing it never takes
// the focus from the editor.
import { useLayoutEffect, useRef, useState, type MouseEvent } from "react";
import { Tooltip } from "antd";
import { useTranslation } from "react-i18next";
import { toggleMark } from "prosemirror-commands";
import type { EditorState } from "prosemirror-state";
import type { EditorView } from "prosemirror-view";
import { IconFont } from "../../ui/chrome/IconFont";
import { OverlayGroup } from "../../ui/overlays/overlayStack";
import { useOverlay } from "../../ui/overlays/useOverlay";
import { clampLeft, getEditingColumn, placeAbovePreferred } from "../../ui/hooks/band";
import { clearFormatting, createCommandSet, toggleLinkOrOpenTooltip } from "../commands";
import { useLayoutTick } from "../overlays/useLayoutTick";
import { useEditorView, useStore } from "../overlays/useEditorView";
import { closeSelectionToolbar, pluginButtons, runPluginButton, selectionToolbar } from "./selectionToolbarPlugin";
import "./toolbar.css";

const HEIGHT = 40;
const GAP = 8;
const MIN_WIDTH = 300;

interface MarkButton {
  id: string;
  label: string;
  mark: string;
  icon: string;
}

export const SELECTION_MARK_BUTTONS: readonly MarkButton[] = [
  { id: "bold", label: "selectionToolbar.bold", mark: "strong", icon: "mdicon-jiacu" },
  { id: "italic", label: "selectionToolbar.italic", mark: "em", icon: "mdicon-xieti" },
  { id: "strike", label: "selectionToolbar.strike", mark: "strike_through", icon: "mdicon-shanchuxian" },
  { id: "code", label: "selectionToolbar.code", mark: "code", icon: "mdicon-hangneidaima" },
  { id: "highlight", label: "selectionToolbar.highlight", mark: "highlight", icon: "mdicon-gaoliang" },
  { id: "link", label: "selectionToolbar.link", mark: "link", icon: "mdicon-chaolianjie" },
  { id: "underline", label: "selectionToolbar.underline", mark: "underline", icon: "mdicon-xiahuaxian" },
  { id: "sup", label: "selectionToolbar.sup", mark: "sup", icon: "mdicon-shangbiao" },
  { id: "sub", label: "selectionToolbar.sub", mark: "sub", icon: "mdicon-xiabiao" },
];

function rangeHas(state: EditorState, mark: string): boolean {
  const type = state.schema.marks[mark];
  const { from, to } = state.selection;
  return !!type && state.doc.rangeHasMark(from, to, type);
}

/** Toggles a mark over the selection as the selection toolbar's button does. */
export function runMarkButton(view: EditorView, mark: string): boolean {
  const { state } = view;
  const commands = createCommandSet(state.schema);
  if (mark === "link") return toggleLinkOrOpenTooltip(state, view.dispatch, view);
  if (mark === "sup") return commands.toggleSup(state, view.dispatch, view);
  if (mark === "sub") return commands.toggleSub(state, view.dispatch, view);
  const type = state.schema.marks[mark];
  return type ? toggleMark(type)(state, view.dispatch, view) : false;
}

const keepFocus = (e: MouseEvent) => e.preventDefault();

export function SelectionToolbar() {
  const open = useStore(selectionToolbar);
  const view = useEditorView();
  return open && view ? <OpenToolbar view={view} from={open.from} to={open.to} /> : null;
}

function OpenToolbar({ view, from, to }: { view: EditorView; from: number; to: number }) {
  const { t } = useTranslation("editor");
  const box = useRef<HTMLDivElement>(null);
  const [width, setWidth] = useState(MIN_WIDTH);
  useLayoutTick(true);
  useOverlay("selection-toolbar", closeSelectionToolbar, { group: OverlayGroup.SELECTION_TOOLBAR });
  useLayoutEffect(() => {
    const measured = box.current?.offsetWidth;
    if (measured && measured !== width) setWidth(measured);
  });

  const { state } = view;
  let top = 0;
  let left = 0;
  try {
    const a = view.coordsAtPos(from);
    const b = view.coordsAtPos(to);
    top = placeAbovePreferred({ top: Math.min(a.top, b.top), bottom: Math.max(a.bottom, b.bottom) }, HEIGHT, GAP).top;
    const centre = (Math.min(a.left, b.left) + Math.max(a.right, b.right)) / 2;
    left = clampLeft(centre - width / 2, width, getEditingColumn());
  } catch {
    return null;
  }
  const marks = SELECTION_MARK_BUTTONS.filter((b) => state.schema.marks[b.mark]);
  const extra = pluginButtons(state, new Set([...marks.map((b) => b.id), "clear-formatting"]));
  const anyMark = (() => {
    let found = false;
    state.doc.nodesBetween(state.selection.from, state.selection.to, (node) => {
      if (node.isText && node.marks.length) found = true;
      return !found;
    });
    return found;
  })();

  return (
    <div
      ref={box}
      className="selection-toolbar editor-floating"
      data-editor-chrome="true"
      data-testid="selection-toolbar"
      style={{ top, left }}
      onMouseDown={keepFocus}
    >
      {marks.map((b) => {
        const active = rangeHas(state, b.mark);
        return (
          <Tooltip key={b.id} title={t(b.label)}>
            <button
              type="button"
              className={`selection-toolbar__button${active ? " selection-toolbar__button--active" : ""}`}
              aria-label={t(b.label)}
              aria-pressed={active}
              onClick={() => runMarkButton(view, b.mark)}
            >
              <IconFont type={b.icon} />
            </button>
          </Tooltip>
        );
      })}
      {extra.map((b) => (
        <Tooltip key={b.id} title={b.label}>
          <button
            type="button"
            className="selection-toolbar__button"
            aria-label={b.label}
            onClick={() => runPluginButton(view, b.id)}
          >
            {b.icon ? <IconFont type={b.icon} /> : b.label}
          </button>
        </Tooltip>
      ))}
      <Tooltip title={t("selectionToolbar.clearFormat")}>
        <button
          type="button"
          className="selection-toolbar__button"
          aria-label={t("selectionToolbar.clearFormat")}
          disabled={!anyMark}
          onClick={() => clearFormatting(view.state, view.dispatch, view)}
        >
          <IconFont type="mdicon-qingchugeshi" />
        </button>
      </Tooltip>
    </div>
  );
}
