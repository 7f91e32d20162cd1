// The toolbar over a selected diagram block: its type, the type's quick
// setting, the diagram theme and look, the caption toggle, edit and delete.
import { DeleteOutlined, EditOutlined, EyeInvisibleOutlined, EyeOutlined } from "@ant-design/icons";
import { Button, InputNumber, Select, Switch, Tag, Tooltip } from "antd";
import { useTranslation } from "react-i18next";
import type { ViewHost } from "../blocks/mount";
import { deleteNodeAt } from "../blocks/nodeActions";
import { keepEditorFocus, useBlockPlacement, useDismissable, useViewVersion } from "../blocks/toolbarSupport";
import { useOverlay } from "../../ui/overlays/useOverlay";
import { OverlayGroup } from "../../ui/overlays/overlayStack";
import { diagramTypeLabel, lookLabel, optionLabel, settingLabel, themeLabel } from "./labels";
import { diagramSelectionKey, type DiagramTarget } from "./toolbarState";
import {
  DIAGRAM_LOOKS,
  DIAGRAM_THEMES,
  DIAGRAM_TYPE_SETTINGS,
  QUICK_SETTINGS,
  blockAttrsOf,
  detectDiagramType,
  diagramSettings,
  getTypeSetting,
  readDiagramHeader,
  setTypeSetting,
  updateDiagramSettings,
} from "./settings";
import { openDiagramEditorOfSelection } from "./view";

/** Writes a new source into the block at `pos`, with the attributes read from it. */
export function writeDiagramCode(
  host: ViewHost,
  target: DiagramTarget,
  code: string,
  extra: Record<string, unknown> = {},
): void {
  const { view } = host;
  const node = view.state.doc.nodeAt(target.pos);
  if (!node || node.type.name !== "mermaid" || (code === node.attrs.code && Object.keys(extra).length === 0)) return;
  const { scale, caption } = blockAttrsOf(code);
  view.dispatch(view.state.tr.setNodeMarkup(target.pos, undefined, { ...node.attrs, code, scale, caption, ...extra }));
}

function QuickSetting({ host, target, type }: { host: ViewHost; target: DiagramTarget; type: string }) {
  const key = QUICK_SETTINGS[type];
  const setting = DIAGRAM_TYPE_SETTINGS[type]?.find((s) => s.key === key);
  if (!setting) return null;
  const value = getTypeSetting(target.code, type, setting.key) ?? setting.defaultValue;
  const set = (next: unknown) => writeDiagramCode(host, target, setTypeSetting(target.code, type, setting.key, next));
  const control = setting.control;
  if (control.kind === "switch") {
    return (
      <Tooltip title={settingLabel(setting)}>
        <Switch size="small" checked={value === true} onChange={set} />
      </Tooltip>
    );
  }
  if (control.kind === "number") {
    return (
      <InputNumber
        size="small"
        style={{ width: 80 }}
        min={control.min}
        max={control.max}
        step={control.step}
        value={Number(value)}
        onChange={(v) => v !== null && set(v)}
      />
    );
  }
  return (
    <Select
      size="small"
      style={{ width: 88 }}
      value={String(value)}
      options={control.options.map((o) => ({ value: o.value, label: optionLabel(o) }))}
      onChange={set}
      popupMatchSelectWidth={false}
    />
  );
}

export function DiagramToolbar({ host }: { host: ViewHost }) {
  const { t } = useTranslation("editor");
  useViewVersion(host);
  const target = diagramSelectionKey.getState(host.view.state) ?? null;
  const { shown, dismiss } = useDismissable(target, target ? host.view.state.doc.nodeAt(target.pos) : null);
  const element = shown ? (host.view.nodeDOM(shown.pos) as Element | null) : null;
  const { ref, placement } = useBlockPlacement(element, { height: 36, assumedWidth: 480 }, shown?.code);
  useOverlay("mermaid-toolbar", dismiss, { group: OverlayGroup.NODE_TOOLBAR, enabled: shown !== null });
  if (!shown) return null;
  const type = detectDiagramType(shown.code);
  const settings = diagramSettings(readDiagramHeader(shown.code));
  const theme = typeof settings.theme === "string" ? settings.theme : "default";
  const look = typeof settings.look === "string" ? settings.look : "";
  const setSetting = (change: Record<string, unknown>, extra?: Record<string, unknown>) =>
    writeDiagramCode(host, shown, updateDiagramSettings(shown.code, change), extra);
  return (
    <div
      ref={ref}
      className="mermaid-toolbar rich-block-toolbar"
      data-editor-chrome="true"
      style={{ position: "fixed", top: placement?.top ?? -9999, left: placement?.left ?? -9999 }}
      onMouseDown={keepEditorFocus}
    >
      <Tag color="blue">{type ? diagramTypeLabel(type) : "Mermaid"}</Tag>
      {type ? <QuickSetting host={host} target={shown} type={type} /> : null}
      <Select
        size="small"
        style={{ width: 110 }}
        value={theme}
        popupMatchSelectWidth={false}
        options={DIAGRAM_THEMES.map((v) => ({ value: v, label: themeLabel(v) }))}
        onChange={(v: string) => setSetting({ theme: v === "default" ? null : v })}
      />
      <Select
        size="small"
        style={{ width: 90 }}
        value={look}
        popupMatchSelectWidth={false}
        options={DIAGRAM_LOOKS.map((v) => ({ value: v, label: lookLabel(v) }))}
        onChange={(v: string) => setSetting({ look: v || null })}
      />
      <Tooltip title={t(shown.showCaption ? "mermaid.hideCaption" : "mermaid.showCaption")}>
        <Button
          size="small"
          type="text"
          icon={shown.showCaption ? <EyeInvisibleOutlined /> : <EyeOutlined />}
          onClick={() =>
            setSetting({ showCaption: shown.showCaption ? false : null }, { showCaption: !shown.showCaption })
          }
        />
      </Tooltip>
      <Tooltip title={t("mermaid.editChart")}>
        <Button size="small" type="text" icon={<EditOutlined />} onClick={() => openDiagramEditorOfSelection()} />
      </Tooltip>
      <Tooltip title={t("mermaid.deleteChart")}>
        <Button
          size="small"
          type="text"
          danger
          icon={<DeleteOutlined />}
          onClick={() => deleteNodeAt(host.view, shown.pos, ["mermaid"])}
        />
      </Tooltip>
    </div>
  );
}
