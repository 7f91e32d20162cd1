// The toolbar over a selected formula: size, size reset and caption toggle
// for blocks; edit and delete for both kinds.
import { DeleteOutlined, EditOutlined, EyeInvisibleOutlined, EyeOutlined, UndoOutlined } from "@ant-design/icons";
import { Button, InputNumber, Tooltip } from "antd";
import { useTranslation } from "react-i18next";
import { OverlayGroup } from "../../ui/overlays/overlayStack";
import { useOverlay } from "../../ui/overlays/useOverlay";
import type { ViewHost } from "../blocks/mount";
import { deleteNodeAt, setNodeAttrsAt } from "../blocks/nodeActions";
import { keepEditorFocus, useBlockPlacement, useDismissable, useViewVersion } from "../blocks/toolbarSupport";
import { FONT_SIZE_MAX, FONT_SIZE_MIN, storedFontSize } from "./formula";
import { mathSelectionKey, type MathTarget } from "./toolbarState";
import { openFormulaEditorOfSelection } from "./view";

function setAttrs(host: ViewHost, target: MathTarget, attrs: Record<string, unknown>): void {
  setNodeAttrsAt(host.view, target.pos, [target.type], attrs);
}

export function MathToolbar({ host }: { host: ViewHost }) {
  const { t } = useTranslation("editor");
  useViewVersion(host);
  const target = mathSelectionKey.getState(host.view.state) ?? null;
  const { shown, dismiss } = useDismissable(target, target ? host.view.state.doc.nodeAt(target.pos) : null);
  const element = shown ? (host.view.nodeDOM(shown.pos) as Element | null) : null;
  const { ref, placement } = useBlockPlacement(element, { height: 36, assumedWidth: 320 }, shown?.formula);
  useOverlay("math-toolbar", dismiss, { group: OverlayGroup.NODE_TOOLBAR, enabled: shown !== null });
  if (!shown) return null;
  return (
    <div
      ref={ref}
      className="math-toolbar rich-block-toolbar"
      data-editor-chrome="true"
      style={{ position: "fixed", top: placement?.top ?? -9999, left: placement?.left ?? -9999 }}
      onMouseDown={keepEditorFocus}
    >
      {shown.type === "math" ? (
        <>
          <InputNumber
            size="small"
            style={{ width: 80 }}
            min={FONT_SIZE_MIN}
            max={FONT_SIZE_MAX}
            step={0.1}
            value={shown.fontSize ?? 1}
            onChange={(v) => {
              if (typeof v === "number" && v >= FONT_SIZE_MIN) setAttrs(host, shown, { fontSize: storedFontSize(v) });
            }}
          />
          <Tooltip title={t("math.resetZoom")}>
            <Button
              size="small"
              type="text"
              icon={<UndoOutlined />}
              onClick={() => setAttrs(host, shown, { fontSize: null })}
            />
          </Tooltip>
          <Tooltip title={t(shown.showCaption ? "math.hideCaption" : "math.showCaption")}>
            <Button
              size="small"
              type="text"
              icon={shown.showCaption ? <EyeInvisibleOutlined /> : <EyeOutlined />}
              onClick={() => setAttrs(host, shown, { showCaption: !shown.showCaption })}
            />
          </Tooltip>
        </>
      ) : null}
      <Tooltip title={t("math.editFormula")}>
        <Button size="small" type="text" icon={<EditOutlined />} onClick={() => openFormulaEditorOfSelection()} />
      </Tooltip>
      <Tooltip title={t("math.deleteFormula")}>
        <Button
          size="small"
          type="text"
          danger
          icon={<DeleteOutlined />}
          onClick={() => deleteNodeAt(host.view, shown.pos, [shown.type])}
        />
      </Tooltip>
    </div>
  );
}
