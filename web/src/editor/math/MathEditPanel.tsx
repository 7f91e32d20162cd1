// The formula editor: the TeX source with a live preview (zoom and pan),
// the colour tool writing \textcolor, copying as source or MathML, and PNG
// images of the formula.
import { Button, ColorPicker, Image, InputNumber, Space, Tooltip, Typography } from "antd";
import { useEffect, useMemo, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import type { EditorView } from "prosemirror-view";
import { showNotice } from "../../ui/actions";
import { EditPanel } from "../../ui/overlays/EditPanel";
import { copyImageAction, copyTextAction, downloadBlob } from "../blocks/copyActions";
import { renderPng } from "../blocks/imageExport";
import { openNodePanel, type NodePanelOptions } from "../blocks/mount";
import { deleteNodeAt } from "../blocks/nodeActions";
import { applyColour, clearColour, colourBlocks, coloursOf, stripDelimiters } from "./formula";
import { hasTexError, loadMathLibrary, mathLibrary, type MathJaxObject } from "./library";
import { documentColours } from "./toolbarState";
import { scopedLog } from "../../base/logger";
const log = scopedLog("math");

const ZOOM_MIN = 0.3;
const ZOOM_MAX = 20;
const clampZoom = (z: number) => Math.round(Math.min(ZOOM_MAX, Math.max(ZOOM_MIN, z)) * 10) / 10;

interface PanelProps {
  view: EditorView;
  getPos(): number | undefined;
  anchor(): DOMRect;
  onClose(): void;
}

function nodeAt(view: EditorView, getPos: () => number | undefined) {
  const pos = getPos();
  const node = pos === undefined ? null : view.state.doc.nodeAt(pos);
  return node && pos !== undefined && (node.type.name === "math" || node.type.name === "inlineMath")
    ? { pos, node }
    : null;
}

function MathEditPanelBody({ view, getPos, anchor, onClose }: PanelProps) {
  const { t } = useTranslation("editor");
  const start = useMemo(() => nodeAt(view, getPos), [view, getPos]);
  const display = start?.node.type.name === "math";
  const [source, setSource] = useState(String(start?.node.attrs.formula ?? ""));
  const [previewSource, setPreviewSource] = useState<string | null>(null);
  const [library, setLibrary] = useState<MathJaxObject | null>(mathLibrary());
  const [zoom, setZoom] = useState(1);
  const [pan, setPan] = useState({ x: 0, y: 0 });
  const [padding, setPadding] = useState({ x: 6, y: 6 });
  const [white, setWhite] = useState(false);
  const [image, setImage] = useState<{ blob: Blob; url: string } | null>(null);
  const selection = useRef({ start: source.length, end: source.length });
  const input = useRef<HTMLTextAreaElement>(null);
  const preview = useRef<HTMLDivElement>(null);
  const composing = useRef(false);
  const [docColours, setDocColours] = useState(() => documentColours(view.state.doc));

  useEffect(() => {
    if (library) return;
    let live = true;
    loadMathLibrary().then(
      (lib) => live && setLibrary(lib),
      () => undefined,
    );
    return () => {
      live = false;
    };
  }, [library]);

  const shown = stripDelimiters(previewSource ?? source);
  useEffect(() => {
    const host = preview.current;
    if (!host) return;
    if (!shown) {
      host.replaceChildren(document.createTextNode(t("math.livePreview")));
      return;
    }
    if (!library) {
      host.replaceChildren(document.createTextNode(t("math.loading")));
      return;
    }
    try {
      const out = library.tex2svg(shown, { display });
      host.replaceChildren(out);
      host.classList.toggle("math-edit-panel__formula--error", hasTexError(out));
    } catch {
      host.replaceChildren(document.createTextNode(shown));
    }
  }, [shown, library, display, t]);

  useEffect(() => () => void (image && URL.revokeObjectURL(image.url)), [image]);

  const remember = () => {
    const el = input.current;
    if (el) selection.current = { start: el.selectionStart, end: el.selectionEnd };
  };
  const placeCaret = (caret: number) => {
    selection.current = { start: caret, end: caret };
    requestAnimationFrame(() => {
      const el = input.current;
      if (!el) return;
      el.focus();
      el.setSelectionRange(caret, caret);
    });
  };
  const colour = (hex: string, complete: boolean) => {
    const { start: s, end: e } = selection.current;
    const edit = applyColour(source, s, e, hex);
    if (!complete) {
      setPreviewSource(edit.text);
      return;
    }
    setPreviewSource(null);
    setSource(edit.text);
    placeCaret(edit.caret);
  };
  const clear = () => {
    const { start: s, end: e } = selection.current;
    const edit = clearColour(source, s, e);
    setSource(edit.text);
    placeCaret(edit.caret);
  };

  const save = () => {
    const at = nodeAt(view, getPos);
    if (at)
      view.dispatch(
        view.state.tr.setNodeMarkup(at.pos, undefined, { ...at.node.attrs, formula: stripDelimiters(source) }),
      );
    setDocColours(documentColours(view.state.doc));
    onClose();
  };
  const remove = () => {
    deleteNodeAt(view, getPos(), ["math", "inlineMath"]);
    onClose();
  };

  const copyMathml = () => {
    const tex = stripDelimiters(source);
    let text = tex;
    try {
      if (library && tex) text = library.tex2mml(tex, { display });
    } catch {
      text = tex;
    }
    void copyTextAction({ label: t("math.copyingMathML"), doneTitle: t("math.copiedMathML"), text });
  };

  const generate = async () => {
    const rendered = preview.current?.querySelector("mjx-container");
    if (!rendered || !preview.current) {
      showNotice({ level: "error", title: t("math.imageGenFailed") });
      return;
    }
    const style = getComputedStyle(rendered);
    try {
      const blob = await renderPng(
        rendered,
        { scale: 1, paddingX: padding.x, paddingY: padding.y, background: white ? "white" : "transparent" },
        (wrapper) => {
          const copy = wrapper.firstElementChild as HTMLElement;
          copy.style.fontSize = `${parseFloat(style.fontSize) * zoom}px`;
          copy.style.color = white ? "#000000" : style.color;
          wrapper.querySelectorAll<HTMLElement>("mjx-container").forEach((c) => (c.style.margin = "0"));
        },
      );
      setImage({ blob, url: URL.createObjectURL(blob) });
      showNotice({ level: "success", title: t("math.imageGenerated") });
    } catch (error) {
      log.error("图片生成失败", error);
      showNotice({ level: "error", title: t("math.imageGenFailed") });
    }
  };

  const drag = useRef<{ x: number; y: number; px: number; py: number } | null>(null);
  const stagedColours = coloursOf([source]);
  const presets = [
    { label: t("math.usingColor"), colors: docColours },
    ...(colourBlocks(source).length ? [{ label: t("math.stagedColor"), colors: stagedColours }] : []),
  ];

  return (
    <EditPanel
      className="math-edit-panel base-edit-overlay"
      overlayId="math-edit-panel"
      width={800}
      getAnchorRect={anchor}
      onClose={onClose}
      dragHandleSelector=".math-edit-panel__header"
      clickOutsideIgnoreSelector=".ant-color-picker, .ant-popover, .ant-select-dropdown, .ant-image-preview, .ant-image-preview-root"
    >
      <div className="math-edit-panel__header">{t(display ? "math.blockFormula" : "math.inlineFormula")}</div>
      <textarea
        ref={input}
        className="math-editable-input"
        spellCheck={false}
        value={source}
        placeholder={t(display ? "math.placeholderBlock" : "math.placeholderInline")}
        onChange={(e) => setSource(e.target.value)}
        onMouseUp={remember}
        onKeyUp={remember}
        onSelect={remember}
        onCompositionStart={() => (composing.current = true)}
        onCompositionEnd={() => (composing.current = false)}
        onKeyDown={(e) => {
          if (composing.current || e.nativeEvent.isComposing) return;
          if (e.key === "Escape") {
            e.preventDefault();
            onClose();
          } else if (e.key === "Enter" && (e.ctrlKey || e.metaKey)) {
            e.preventDefault();
            save();
          }
        }}
      />
      <section
        className="math-edit-panel__preview"
        style={{ fontSize: 26 }}
        onWheel={(e) => setZoom((z) => clampZoom(z + (e.deltaY < 0 ? 0.5 : -0.5)))}
        onDoubleClick={() => {
          setZoom(1);
          setPan({ x: 0, y: 0 });
        }}
        onPointerDown={(e) => {
          if (e.button !== 0) return;
          drag.current = { x: e.clientX, y: e.clientY, px: pan.x, py: pan.y };
          (e.target as Element).setPointerCapture?.(e.pointerId);
        }}
        onPointerMove={(e) => {
          const d = drag.current;
          if (d) setPan({ x: d.px + e.clientX - d.x, y: d.py + e.clientY - d.y });
        }}
        onPointerUp={() => (drag.current = null)}
      >
        <div
          ref={preview}
          className="math-edit-panel__formula"
          style={{ transform: `translate(${pan.x}px, ${pan.y}px) scale(${zoom})` }}
        />
      </section>
      <Space wrap size={4} className="math-edit-panel__tools">
        <Button size="small" onClick={() => setZoom((z) => clampZoom(z - 0.1))}>
          −
        </Button>
        <span>{zoom.toFixed(1)}</span>
        <Button size="small" onClick={() => setZoom((z) => clampZoom(z + 0.1))}>
          +
        </Button>
        <Button
          size="small"
          onClick={() => {
            setZoom(1);
            setPan({ x: 0, y: 0 });
          }}
        >
          {t("math.resetZoom")}
        </Button>
        <Typography.Text type="secondary">{t("math.zoomExportHint")}</Typography.Text>
      </Space>
      <Space wrap size={4} className="math-edit-panel__tools">
        <span>{t("math.color")}</span>
        <ColorPicker
          size="small"
          format="hex"
          disabledAlpha
          presets={presets}
          onChange={(c) => colour(c.toHexString(), false)}
          onChangeComplete={(c) => colour(c.toHexString(), true)}
        />
        <Button size="small" onClick={clear}>
          {t("math.clearColor")}
        </Button>
        <Button
          size="small"
          onClick={() =>
            void copyTextAction({ label: t("clipboard.copying"), doneTitle: t("math.copiedSource"), text: source })
          }
        >
          {t("math.copySource")}
        </Button>
        <Button size="small" onClick={copyMathml}>
          {t("math.copyMathML")}
        </Button>
      </Space>
      <Space wrap size={4} className="math-edit-panel__tools">
        <span>X</span>
        <InputNumber
          size="small"
          min={0}
          max={60}
          step={5}
          value={padding.x}
          onChange={(v) => setPadding((p) => ({ ...p, x: v ?? 0 }))}
        />
        <span>Y</span>
        <InputNumber
          size="small"
          min={0}
          max={60}
          step={5}
          value={padding.y}
          onChange={(v) => setPadding((p) => ({ ...p, y: v ?? 0 }))}
        />
        <Button size="small" onClick={() => setWhite((w) => !w)}>
          {t(white ? "math.bgWhite" : "math.bgTransparent")}
        </Button>
        <Button size="small" onClick={() => void generate()}>
          {t(image ? "math.regenerate" : "math.generateImage")}
        </Button>
        <Button
          size="small"
          disabled={!image}
          onClick={() =>
            image &&
            void copyImageAction({ label: t("clipboard.copying"), doneTitle: t("math.copiedImage"), blob: image.blob })
          }
        >
          {t("math.copyImage")}
        </Button>
        <Button
          size="small"
          disabled={!image}
          onClick={() => image && downloadBlob(image.blob, `formula-${Date.now()}.png`)}
        >
          {t("math.downloadImage")}
        </Button>
        {image ? (
          <Tooltip title={t("math.clickPreview")}>
            <Image src={image.url} alt={t("math.imageAlt")} style={{ maxHeight: 150 }} preview={{ maxScale: 10 }} />
          </Tooltip>
        ) : null}
      </Space>
      <Space className="math-edit-panel__actions">
        <Button danger size="small" onClick={remove}>
          {t("math.deleteFormula")}
        </Button>
        <Button size="small" onClick={onClose}>
          {t("math.cancel")}
        </Button>
        <Button type="primary" size="small" onClick={save}>
          {t("math.save")}
        </Button>
      </Space>
    </EditPanel>
  );
}

export function openMathEditPanel(options: NodePanelOptions): () => void {
  return openNodePanel("math-edit-panel-root", ["math", "inlineMath"], options, (close) => (
    <MathEditPanelBody view={options.view} getPos={options.getPos} anchor={options.anchor} onClose={close} />
  ));
}
