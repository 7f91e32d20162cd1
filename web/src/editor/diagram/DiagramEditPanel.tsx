// The diagram edit panel: the source with a live preview (pan and zoom),
// the diagram theme and look, the type's layout settings, and PNG images of
// the preview to copy or download.
import { Button, Image, InputNumber, Radio, Select, Space, Switch, Typography } from "antd";
import { useEffect, useMemo, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import type { EditorView } from "prosemirror-view";
import { showNotice } from "../../ui/actions";
import { usePanZoom } from "../../ui/hooks/usePanZoom";
import { EditPanel } from "../../ui/overlays/EditPanel";
import { copyImageAction, downloadBlob } from "../blocks/copyActions";
import { renderPng } from "../blocks/imageExport";
import { openNodePanel, type NodePanelOptions } from "../blocks/mount";
import { deleteNodeAt } from "../blocks/nodeActions";
import { diagramTypeLabel, lookLabel, optionLabel, settingLabel, themeLabel } from "./labels";
import { diagramErrorText, nextDiagramId, renderDiagram } from "./library";
import {
  DIAGRAM_LOOKS,
  DIAGRAM_THEMES,
  DIAGRAM_TYPE_SETTINGS,
  blockAttrsOf,
  detectDiagramType,
  diagramSettings,
  getTypeSetting,
  readDiagramHeader,
  setTypeSetting,
  writeDiagramSettings,
  type TypeSetting,
} from "./settings";
import { scopedLog } from "../../base/logger";
const log = scopedLog("mermaid");

const PREVIEW_DELAY_MS = 300;

interface PanelProps {
  view: EditorView;
  getPos(): number | undefined;
  anchor(): DOMRect;
  onClose(): void;
}

type Preview =
  | { kind: "rendering" }
  | { kind: "empty" }
  | { kind: "error"; message: string }
  | { kind: "svg"; element: SVGSVGElement };

function TypeSettings({ code, type, onChange }: { code: string; type: string; onChange(code: string): void }) {
  const { t } = useTranslation("editor");
  const settings = DIAGRAM_TYPE_SETTINGS[type];
  if (!settings) return null;
  const choose = (setting: TypeSetting, value: unknown) => {
    const keepDefault = setting.control.kind === "number" || setting.key === "rankDir" || setting.key === "showData";
    onChange(setTypeSetting(code, type, setting.key, !keepDefault && value === setting.defaultValue ? null : value));
  };
  return (
    <section className="mermaid-edit-panel__type-settings">
      <Typography.Text strong>{t("mermaid.typeConfigTitle", { type: diagramTypeLabel(type) })}</Typography.Text>
      {settings.map((setting) => {
        const value = getTypeSetting(code, type, setting.key) ?? setting.defaultValue;
        const control = setting.control;
        return (
          <label key={setting.key} className="mermaid-edit-panel__setting">
            <span>{settingLabel(setting)}</span>
            {control.kind === "switch" ? (
              <Switch size="small" checked={value === true} onChange={(v) => choose(setting, v)} />
            ) : control.kind === "number" ? (
              <InputNumber
                size="small"
                min={control.min}
                max={control.max}
                step={control.step}
                value={Number(value)}
                onChange={(v) => v !== null && choose(setting, v)}
              />
            ) : (
              <Select
                size="small"
                style={{ width: 130 }}
                value={String(value)}
                popupMatchSelectWidth={false}
                options={control.options.map((o) => ({ value: o.value, label: optionLabel(o) }))}
                onChange={(v: string) => choose(setting, v)}
              />
            )}
          </label>
        );
      })}
    </section>
  );
}

function DiagramEditPanelBody({ view, getPos, anchor, onClose }: PanelProps) {
  const { t } = useTranslation("editor");
  const initial = useMemo(() => {
    const pos = getPos();
    return pos === undefined ? "" : String(view.state.doc.nodeAt(pos)?.attrs.code ?? "");
  }, [view, getPos]);
  const [code, setCode] = useState(initial);
  const [preview, setPreview] = useState<Preview>(initial.trim() ? { kind: "rendering" } : { kind: "empty" });
  const lastSvg = useRef<SVGSVGElement | null>(null);
  const renders = useRef(0);
  const panZoom = usePanZoom({ minScale: 0.25, maxScale: 10 });
  const [padding, setPadding] = useState({ x: 3, y: 3 });
  const [background, setBackground] = useState<"transparent" | "white">("transparent");
  const [image, setImage] = useState<{ blob: Blob; url: string } | null>(null);
  const type = detectDiagramType(code);

  useEffect(() => {
    if (!code.trim()) {
      setPreview({ kind: "empty" });
      return;
    }
    const mine = ++renders.current;
    const timer = setTimeout(() => {
      renderDiagram(nextDiagramId(true), code).then(
        ({ element }) => {
          if (mine !== renders.current) return;
          lastSvg.current = element;
          setPreview({ kind: "svg", element });
          panZoom.autoCenter();
        },
        (error) => {
          if (mine === renders.current) setPreview({ kind: "error", message: diagramErrorText(error) });
        },
      );
    }, PREVIEW_DELAY_MS);
    return () => clearTimeout(timer);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [code]);

  useEffect(() => () => void (image && URL.revokeObjectURL(image.url)), [image]);

  const svgHost = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const hostEl = svgHost.current;
    if (!hostEl) return;
    hostEl.replaceChildren(...(preview.kind === "svg" ? [preview.element] : []));
  }, [preview]);

  const settings = diagramSettings(readDiagramHeader(code));
  const theme = typeof settings.theme === "string" ? settings.theme : "default";
  const look = typeof settings.look === "string" ? settings.look : "";
  const setThemeLook = (nextTheme: string, nextLook: string) => {
    const rest = { ...settings };
    delete rest.theme;
    delete rest.look;
    const rebuilt = {
      ...(nextTheme !== "default" ? { theme: nextTheme } : {}),
      ...(nextLook ? { look: nextLook } : {}),
      ...rest,
    };
    setCode(writeDiagramSettings(code, rebuilt));
  };

  const node = () => {
    const pos = getPos();
    const found = pos === undefined ? null : view.state.doc.nodeAt(pos);
    return found && found.type.name === "mermaid" && pos !== undefined ? { pos, node: found } : null;
  };
  const save = () => {
    const at = node();
    if (at) {
      const { scale, caption } = blockAttrsOf(code);
      view.dispatch(view.state.tr.setNodeMarkup(at.pos, undefined, { ...at.node.attrs, code, scale, caption }));
    }
    onClose();
  };
  const remove = () => {
    deleteNodeAt(view, getPos(), ["mermaid"]);
    onClose();
  };

  const generate = async () => {
    const svg = lastSvg.current;
    if (!svg) {
      showNotice({ level: "error", title: t("mermaid.imageGenFailed") });
      return;
    }
    try {
      const blob = await renderPng(svg, { scale: panZoom.scale, paddingX: padding.x, paddingY: padding.y, background });
      setImage({ blob, url: URL.createObjectURL(blob) });
      showNotice({ level: "success", title: t("mermaid.imageGenerated") });
    } catch (error) {
      log.error("图片生成失败", error);
      showNotice({ level: "error", title: t("mermaid.imageGenFailed") });
    }
  };
  const needImage = () => {
    if (!image) showNotice({ level: "warning", title: t("mermaid.generateFirst") });
    return image;
  };

  return (
    <EditPanel
      className="mermaid-edit-panel base-edit-overlay"
      overlayId="mermaid-edit-panel"
      width={800}
      getAnchorRect={anchor}
      onClose={onClose}
      onSave={save}
      dragHandleSelector=".mermaid-edit-panel__header"
    >
      <div className="mermaid-edit-panel__header">
        {t("mermaid.editTitle")}
        {type ? `  ──  ${diagramTypeLabel(type)}` : ""}
      </div>
      <div className="mermaid-edit-panel__main">
        <section className="mermaid-edit-panel__preview" ref={panZoom.containerRef}>
          {preview.kind === "rendering" ? (
            <div className="mermaid-edit-panel__status">{t("mermaid.rendering")}</div>
          ) : null}
          {preview.kind === "empty" ? (
            <div className="mermaid-edit-panel__status">{t("mermaid.livePreview")}</div>
          ) : null}
          {preview.kind === "error" ? (
            <div className="mermaid-edit-panel__status mermaid-edit-panel__status--error">
              <strong>{t("mermaid.syntaxErrorTitle")}</strong>
              <pre>{preview.message}</pre>
            </div>
          ) : null}
          <div data-pan-zoom ref={svgHost} />
          <Space className="mermaid-edit-panel__zoom" size={4}>
            <Button size="small" onClick={panZoom.zoomOut}>
              −
            </Button>
            <span>{Math.round(panZoom.scale * 100)}%</span>
            <Button size="small" onClick={panZoom.zoomIn}>
              +
            </Button>
            <Typography.Text type="secondary">{t("mermaid.zoomExportHint")}</Typography.Text>
          </Space>
        </section>
        <section className="mermaid-edit-panel__side">
          <textarea
            className="mermaid-edit-panel__source"
            spellCheck={false}
            value={code}
            placeholder={t("mermaid.codePlaceholder")}
            onChange={(e) => setCode(e.target.value)}
          />
          <Space wrap size={4}>
            <Select
              size="small"
              style={{ width: 120 }}
              value={theme}
              options={DIAGRAM_THEMES.map((v) => ({ value: v, label: themeLabel(v) }))}
              onChange={(v: string) => setThemeLook(v, look)}
            />
            <Select
              size="small"
              style={{ width: 100 }}
              value={look}
              options={DIAGRAM_LOOKS.map((v) => ({ value: v, label: lookLabel(v) }))}
              onChange={(v: string) => setThemeLook(theme, v)}
            />
          </Space>
          {type ? <TypeSettings code={code} type={type} onChange={setCode} /> : null}
          <section className="mermaid-edit-panel__image">
            <Space wrap size={4}>
              <span>X</span>
              <InputNumber
                size="small"
                min={0}
                max={60}
                value={padding.x}
                onChange={(v) => setPadding((p) => ({ ...p, x: v ?? 0 }))}
              />
              <span>Y</span>
              <InputNumber
                size="small"
                min={0}
                max={60}
                value={padding.y}
                onChange={(v) => setPadding((p) => ({ ...p, y: v ?? 0 }))}
              />
            </Space>
            <Radio.Group size="small" value={background} onChange={(e) => setBackground(e.target.value)}>
              <Radio.Button value="transparent">{t("mermaid.bgTransparent")}</Radio.Button>
              <Radio.Button value="white">{t("mermaid.bgWhite")}</Radio.Button>
            </Radio.Group>
            <Space wrap size={4}>
              <Button size="small" onClick={() => void generate()}>
                {t("mermaid.generateImage")}
              </Button>
              <Button
                size="small"
                onClick={() => {
                  const img = needImage();
                  if (img)
                    void copyImageAction({
                      label: t("clipboard.copying"),
                      doneTitle: t("mermaid.imageCopied"),
                      blob: img.blob,
                    });
                }}
              >
                {t("mermaid.copyImage")}
              </Button>
              <Button
                size="small"
                onClick={() => {
                  const img = needImage();
                  if (!img) return;
                  downloadBlob(img.blob, `mermaid-${Date.now()}.png`);
                  showNotice({ level: "success", title: t("mermaid.imageDownloaded") });
                }}
              >
                {t("mermaid.downloadImage")}
              </Button>
            </Space>
            {image ? (
              <Image
                src={image.url}
                alt={t("mermaid.chartAlt")}
                style={{ maxHeight: 150 }}
                preview={{ maxScale: 10 }}
              />
            ) : null}
          </section>
          <Space className="mermaid-edit-panel__actions">
            <Button danger size="small" onClick={remove}>
              {t("mermaid.deleteChart")}
            </Button>
            <Button size="small" onClick={onClose}>
              {t("mermaid.cancel")}
            </Button>
            <Button type="primary" size="small" onClick={save}>
              {t("mermaid.saveShortcut")}
            </Button>
          </Space>
        </section>
      </div>
    </EditPanel>
  );
}

/** Opens the panel for the block at `getPos()`; answers the function that closes it. */
export function openDiagramEditPanel(options: NodePanelOptions): () => void {
  return openNodePanel("mermaid-edit-panel-root", ["mermaid"], options, (close) => (
    <DiagramEditPanelBody view={options.view} getPos={options.getPos} anchor={options.anchor} onClose={close} />
  ));
}
