// The floating toolbar of a selected image: delete, replace, crop, the alt
// caption of block images, the link, alt text, size reset and the source's
// location with copy and reveal.
import { useEffect, useRef, useState, type ReactNode } from "react";
import { Button, Input, Space, Tooltip } from "antd";
import {
  CopyOutlined,
  DeleteOutlined,
  DisconnectOutlined,
  EditOutlined,
  EyeInvisibleOutlined,
  EyeOutlined,
  FolderOpenOutlined,
  FontSizeOutlined,
  LinkOutlined,
  ScissorOutlined,
  ShrinkOutlined,
  SwapOutlined,
} from "@ant-design/icons";
import type { Node } from "prosemirror-model";
import { TextSelection } from "prosemirror-state";
import type { EditorView } from "prosemirror-view";
import { useTranslation } from "react-i18next";
import { pageMessage } from "../../base/pageMessage";
import { OverlayGroup } from "../../ui/overlays/overlayStack";
import { useOverlay } from "../../ui/overlays/useOverlay";
import {
  copyImagePath,
  deleteImage,
  fetchForCrop,
  imageLink,
  openImageLink,
  revealImage,
  setImageAttrs,
  setImageLink,
  sourceOf,
} from "./imageActions";
import { openImageDialog } from "./imageUi";

const HEIGHT = 44;
const GAP = 8;
const ASSUMED_WIDTH = 620;
const MARGIN = 8;

function placement(view: EditorView, pos: number): { left: number; top: number } | null {
  const dom = view.nodeDOM(pos);
  if (!(dom instanceof HTMLElement)) return null;
  const img = dom.querySelector("img") ?? dom;
  const rect = img.getBoundingClientRect();
  const left = Math.min(
    Math.max(MARGIN, rect.left + rect.width / 2 - ASSUMED_WIDTH / 2),
    Math.max(MARGIN, window.innerWidth - ASSUMED_WIDTH - MARGIN),
  );
  const above = rect.top - HEIGHT - GAP;
  const top = above >= MARGIN ? above : Math.min(rect.bottom + GAP, window.innerHeight - HEIGHT - MARGIN);
  return { left, top };
}

type Editing = null | "link" | "alt";

function Tip({ title, children }: { title: string; children: ReactNode }) {
  return (
    <Tooltip title={title} mouseEnterDelay={0.4}>
      {children}
    </Tooltip>
  );
}

export function ImageToolbar({ view, node, pos }: { view: EditorView; node: Node; pos: number }) {
  const { t } = useTranslation("editor");
  const [editing, setEditing] = useState<Editing>(null);
  const [text, setText] = useState("");
  const [fetching, setFetching] = useState(false);
  const root = useRef<HTMLDivElement>(null);
  const block = node.type.name === "blockImage";
  const link = imageLink(node);
  const source = sourceOf(node);
  const where = placement(view, pos);

  useEffect(() => setEditing(null), [pos]);

  // A press outside the image, the toolbar and the pop-ups moves the selection out of the image.
  useEffect(() => {
    const onPress = (e: PointerEvent) => {
      const target = e.target as Element | null;
      if (!target || root.current?.contains(target)) return;
      if (
        target.closest(
          ".image-plugin-float, .ant-select-dropdown, .ant-popover, .ant-tooltip, .ant-modal-root, .ant-modal-wrap",
        )
      )
        return;
      const dom = view.nodeDOM(pos);
      if (dom instanceof HTMLElement && dom.contains(target)) return;
      if (view.dom.contains(target)) return;
      const after = Math.min(pos + node.nodeSize, view.state.doc.content.size);
      view.dispatch(view.state.tr.setSelection(TextSelection.near(view.state.doc.resolve(after))));
    };
    document.addEventListener("pointerdown", onPress, true);
    return () => document.removeEventListener("pointerdown", onPress, true);
  }, [view, pos, node]);

  useOverlay("image-toolbar", () => setEditing(null), { group: OverlayGroup.NODE_TOOLBAR });

  if (!where) return null;

  // Pressing the toolbar outside its inputs keeps the editor's focus.
  const keepFocus = (e: React.MouseEvent) => {
    if (!(e.target instanceof HTMLInputElement)) e.preventDefault();
  };

  const crop = async () => {
    setFetching(true);
    try {
      const file = await fetchForCrop(node);
      if (file) openImageDialog({ kind: "crop", pos, file, sourceKey: String(node.attrs.src ?? "") });
    } finally {
      setFetching(false);
    }
  };

  const startEdit = (kind: Exclude<Editing, null>) => {
    setText(kind === "link" ? (link ?? "") : String(node.attrs.alt ?? ""));
    setEditing(kind);
  };

  const commit = () => {
    if (editing === "link") {
      if (text.trim()) setImageLink(view, pos, text);
      setEditing(null);
      return;
    }
    const alt = text.trim();
    if (!alt) {
      pageMessage.warning(t("image.altEmpty"));
      return;
    }
    setImageAttrs(view, pos, { alt });
    pageMessage.success(t("image.altUpdated"));
    setEditing(null);
  };

  return (
    <div
      ref={root}
      className="image-toolbar"
      data-editor-chrome="true"
      data-testid="image-toolbar"
      style={{ position: "fixed", left: where.left, top: where.top, height: HEIGHT, zIndex: 1000 }}
      onMouseDown={keepFocus}
    >
      {editing ? (
        <Space.Compact>
          <Input
            autoFocus
            size="small"
            value={text}
            placeholder={editing === "link" ? t("image.linkUrlPlaceholder") : t("image.altPlaceholder")}
            onChange={(e) => setText(e.target.value)}
            onPressEnter={commit}
            onKeyDown={(e) => {
              if (e.key === "Escape") setEditing(null);
            }}
            style={{ width: 260 }}
          />
          <Button size="small" type="primary" onClick={commit}>
            {t("common:ok")}
          </Button>
          {editing === "alt" ? (
            <Button size="small" onClick={() => setEditing(null)}>
              {t("common:cancel")}
            </Button>
          ) : null}
        </Space.Compact>
      ) : (
        <Space size={2}>
          <Tip title={t("image.deleteImage")}>
            <Button
              size="small"
              type="text"
              icon={<DeleteOutlined />}
              aria-label={t("image.deleteImage")}
              onClick={() => deleteImage(view, pos)}
            />
          </Tip>
          <Tip title={t("image.replaceImage")}>
            <Button
              size="small"
              type="text"
              icon={<SwapOutlined />}
              aria-label={t("image.replaceImage")}
              onClick={() => openImageDialog({ kind: "replace", pos })}
            />
          </Tip>
          <Tip title={fetching ? t("image.fetching") : t("image.cropImage")}>
            <Button
              size="small"
              type="text"
              icon={<ScissorOutlined />}
              loading={fetching}
              aria-label={t("image.cropImage")}
              onClick={() => void crop()}
            />
          </Tip>
          {block ? (
            <Tip title={t("image.toggleAltTip")}>
              <Button
                size="small"
                type="text"
                icon={node.attrs.showAlt === false ? <EyeInvisibleOutlined /> : <EyeOutlined />}
                aria-label={t("image.toggleAltTip")}
                onClick={() => setImageAttrs(view, pos, { showAlt: node.attrs.showAlt === false })}
              />
            </Tip>
          ) : null}
          {link ? (
            <>
              <Button size="small" type="link" className="image-toolbar__link" onClick={() => void openImageLink(link)}>
                {link}
              </Button>
              <Tip title={t("image.editLink")}>
                <Button
                  size="small"
                  type="text"
                  icon={<EditOutlined />}
                  aria-label={t("image.editLink")}
                  onClick={() => startEdit("link")}
                />
              </Tip>
              <Tip title={t("image.removeLink")}>
                <Button
                  size="small"
                  type="text"
                  icon={<DisconnectOutlined />}
                  aria-label={t("image.removeLink")}
                  onClick={() => setImageLink(view, pos, null)}
                />
              </Tip>
            </>
          ) : (
            <Tip title={t("image.addLink")}>
              <Button
                size="small"
                type="text"
                icon={<LinkOutlined />}
                aria-label={t("image.addLink")}
                onClick={() => startEdit("link")}
              />
            </Tip>
          )}
          <Tip title={t("image.editAlt")}>
            <Button
              size="small"
              type="text"
              icon={<FontSizeOutlined />}
              aria-label={t("image.editAlt")}
              onClick={() => startEdit("alt")}
            />
          </Tip>
          <Tip title={t("image.resetSize")}>
            <Button
              size="small"
              type="text"
              icon={<ShrinkOutlined />}
              aria-label={t("image.resetSize")}
              onClick={() => setImageAttrs(view, pos, { width: null, height: null })}
            />
          </Tip>
          <Tooltip
            title={
              <span>
                {t("image.sourceAt")}: {source.location || source.target}
                <br />
                {t("image.sourceName")}: {source.name}
              </span>
            }
          >
            <span className="image-toolbar__source">{source.label}</span>
          </Tooltip>
          <Tip title={t("image.copyPath")}>
            <Button
              size="small"
              type="text"
              icon={<CopyOutlined />}
              disabled={!source.copyable}
              aria-label={t("image.copyPath")}
              onClick={() => void copyImagePath(node)}
            />
          </Tip>
          {source.revealable ? (
            <Tip title={t("image.revealFolder")}>
              <Button
                size="small"
                type="text"
                icon={<FolderOpenOutlined />}
                aria-label={t("image.revealFolder")}
                onClick={() => void revealImage(node)}
              />
            </Tip>
          ) : null}
        </Space>
      )}
    </div>
  );
}
