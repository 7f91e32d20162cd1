// The full-area viewer of a workspace image: zoom (wheel about the pointer,
// buttons, keys, presets, a typed percentage, pinch), pan, quarter turns, and
// stepping through the images of its folder. Files load through the asset
// scheme after the native side granted that one file.
import {
  useCallback,
  useEffect,
  useLayoutEffect,
  useRef,
  useState,
  type PointerEvent as ReactPointerEvent,
} from "react";
import { Alert, Button, Dropdown, Input, Space, Spin, Tooltip } from "antd";
import {
  ExpandOutlined,
  InfoCircleOutlined,
  LeftOutlined,
  QuestionCircleOutlined,
  RightOutlined,
  RotateLeftOutlined,
  RotateRightOutlined,
  ZoomInOutlined,
  ZoomOutOutlined,
} from "@ant-design/icons";
import { useTranslation } from "react-i18next";
import { grantAssetFileScope } from "../media";
import type { ImageViewerProps } from "../ports/media";
import { assetUrl, currentWorkspaceLease } from "./assetUrl";
import { fileNameOf } from "../ui/paths";
import { createViewerCache, viewerCacheKey, type LoadedImage } from "./viewerCache";
import { ZOOM_PRESETS, clampScale, fitted, parsePercent, rotateBy, zoomAbout, type ViewState } from "./viewerGeometry";
import "./media.css";

const cache = createViewerCache();

/** The viewer's cache (for tests and diagnostics). */
export const imageViewerCache = cache;

function decodeImage(src: string): Promise<LoadedImage> {
  const img = new Image();
  img.src = src;
  return img.decode().then(
    () => {
      if (!img.naturalWidth || !img.naturalHeight) throw new Error("图片没有可用尺寸");
      return { src, width: img.naturalWidth, height: img.naturalHeight };
    },
    () => {
      throw new Error("图片解码失败");
    },
  );
}

/** Loads one workspace image through the cache: grant, asset URL, decode. */
export async function loadViewerImage(
  path: string,
  attempt: number,
  decode: (src: string) => Promise<LoadedImage> = decodeImage,
): Promise<LoadedImage> {
  const lease = currentWorkspaceLease();
  return cache.get(viewerCacheKey(lease, attempt, path), async () => {
    if (!(await grantAssetFileScope(path, lease))) throw new Error("素材文件访问授权失败");
    return decode(assetUrl(path, attempt));
  });
}

const modalOpen = () =>
  Array.from(document.querySelectorAll<HTMLElement>(".ant-modal-wrap")).some((el) => el.style.display !== "none");
const typing = (target: EventTarget | null) =>
  target instanceof HTMLElement && (target.isContentEditable || /^(INPUT|TEXTAREA|SELECT)$/.test(target.tagName));

const INITIAL: ViewState = { scale: 0, rotation: 0, x: 0, y: 0, mode: "fit" };

export function ImageViewer({ path, siblings, position, onNavigate, onShowResourceInfo }: ImageViewerProps) {
  const { t } = useTranslation("shell");
  const stageRef = useRef<HTMLDivElement>(null);
  const [stage, setStage] = useState({ width: 0, height: 0 });
  const [attempt, setAttempt] = useState(0);
  const [image, setImage] = useState<LoadedImage | null>(null);
  const [failed, setFailed] = useState(false);
  const [view, setView] = useState<ViewState>(INITIAL);
  const [menuOpen, setMenuOpen] = useState(false);
  const [percentText, setPercentText] = useState("");
  const pointers = useRef(new Map<number, { x: number; y: number }>());
  const pan = useRef<{ x: number; y: number; vx: number; vy: number } | null>(null);
  const pinch = useRef<{ distance: number } | null>(null);
  const index = position ?? siblings.indexOf(path);
  const many = siblings.length > 1;

  // A new image (or a retry) starts fitted and upright.
  useEffect(() => {
    let live = true;
    setImage(null);
    setFailed(false);
    setView(INITIAL);
    loadViewerImage(path, attempt).then(
      (loaded) => {
        if (!live) return;
        setImage(loaded);
        if (many) {
          const n = siblings.length;
          const at = index >= 0 ? index : 0;
          for (const neighbour of new Set([siblings[(at - 1 + n) % n]!, siblings[(at + 1) % n]!])) {
            if (neighbour !== path) void loadViewerImage(neighbour, 0).catch(() => undefined);
          }
        }
      },
      () => {
        if (live) setFailed(true);
      },
    );
    return () => {
      live = false;
    };
    // Siblings change with the folder; the shown image only with its path or attempt.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [path, attempt]);

  useLayoutEffect(() => {
    const el = stageRef.current;
    if (!el) return;
    const measure = () => setStage({ width: el.clientWidth, height: el.clientHeight });
    measure();
    const observer = typeof ResizeObserver !== "undefined" ? new ResizeObserver(measure) : null;
    observer?.observe(el);
    return () => observer?.disconnect();
  }, []);

  // Fit follows the stage and the turn.
  useEffect(() => {
    if (image && stage.width && (view.mode === "fit" || view.scale === 0)) setView((v) => fitted(v, image, stage));
  }, [image, stage, view.mode, view.rotation, view.scale]);

  useEffect(() => setPercentText(`${Math.round(view.scale * 100)}%`), [view.scale]);

  const zoom = useCallback((factor: number, point = { x: 0, y: 0 }) => setView((v) => zoomAbout(v, factor, point)), []);
  const fit = useCallback(() => image && setView((v) => fitted(v, image, stage)), [image, stage]);
  const setScale = (scale: number) => setView((v) => ({ ...v, scale: clampScale(scale), x: 0, y: 0, mode: "manual" }));
  const rotate = (turn: 1 | -1) =>
    setView((v) => ({ ...v, rotation: rotateBy(v, turn), ...(v.mode === "fit" ? {} : { x: 0, y: 0 }) }));

  // Left and right step through the folder, before anything else sees the keys.
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if ((e.key !== "ArrowLeft" && e.key !== "ArrowRight") || e.ctrlKey || e.altKey || e.metaKey || e.shiftKey) return;
      if (!many || typing(e.target) || modalOpen() || menuOpen) return;
      e.preventDefault();
      e.stopPropagation();
      onNavigate(e.key === "ArrowLeft" ? -1 : 1);
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  }, [many, menuOpen, onNavigate]);

  const relative = (clientX: number, clientY: number) => {
    const rect = stageRef.current!.getBoundingClientRect();
    return { x: clientX - rect.left - rect.width / 2, y: clientY - rect.top - rect.height / 2 };
  };

  const onWheel = (e: React.WheelEvent) => {
    if (!image) return;
    zoom(e.deltaY < 0 ? 1.15 : 1 / 1.15, relative(e.clientX, e.clientY));
  };

  const onPointerDown = (e: ReactPointerEvent) => {
    if (e.pointerType === "mouse" && e.button !== 0) return;
    (e.currentTarget as HTMLElement).setPointerCapture?.(e.pointerId);
    pointers.current.set(e.pointerId, { x: e.clientX, y: e.clientY });
    if (pointers.current.size === 2) {
      const [a, b] = [...pointers.current.values()];
      pinch.current = { distance: Math.hypot(a!.x - b!.x, a!.y - b!.y) };
      pan.current = null;
    } else pan.current = { x: e.clientX, y: e.clientY, vx: view.x, vy: view.y };
  };

  const onPointerMove = (e: ReactPointerEvent) => {
    if (!pointers.current.has(e.pointerId)) return;
    pointers.current.set(e.pointerId, { x: e.clientX, y: e.clientY });
    if (pinch.current && pointers.current.size === 2) {
      const [a, b] = [...pointers.current.values()];
      const distance = Math.hypot(a!.x - b!.x, a!.y - b!.y);
      if (pinch.current.distance > 0)
        zoom(distance / pinch.current.distance, relative((a!.x + b!.x) / 2, (a!.y + b!.y) / 2));
      pinch.current = { distance };
    } else if (pan.current) {
      const start = pan.current;
      setView((v) => ({ ...v, x: start.vx + e.clientX - start.x, y: start.vy + e.clientY - start.y, mode: "manual" }));
    }
  };

  const onPointerUp = (e: ReactPointerEvent) => {
    pointers.current.delete(e.pointerId);
    if (pointers.current.size < 2) pinch.current = null;
    if (pointers.current.size === 0) pan.current = null;
  };

  const onStageKey = (e: React.KeyboardEvent) => {
    if (e.key === "+" || e.key === "=") zoom(1.25);
    else if (e.key === "-") zoom(0.8);
    else if (e.key === "0") fit();
    else return;
    e.preventDefault();
  };

  const commitPercent = () => {
    const value = parsePercent(percentText);
    if (value === null) setPercentText(`${Math.round(view.scale * 100)}%`);
    else setScale(value / 100);
  };

  const ready = image !== null && view.scale > 0;
  const transform = `translate(${view.x}px, ${view.y}px) scale(${view.scale}) rotate(${view.rotation}deg)`;

  return (
    <section className="image-viewer" data-testid="image-viewer">
      <div
        ref={stageRef}
        className="image-viewer__stage"
        tabIndex={0}
        aria-label={t("workspace.media.imageCanvas")}
        onWheel={onWheel}
        onKeyDown={onStageKey}
        onDoubleClick={() => (view.mode === "fit" ? setScale(1) : fit())}
        onPointerDown={onPointerDown}
        onPointerMove={onPointerMove}
        onPointerUp={onPointerUp}
        onPointerCancel={onPointerUp}
      >
        {image ? (
          <img
            className="image-viewer__image"
            src={image.src}
            alt={fileNameOf(path)}
            draggable={false}
            style={{ transform, visibility: ready ? "visible" : "hidden", width: image.width, height: image.height }}
          />
        ) : null}
        {!image && !failed ? <Spin className="image-viewer__spinner" /> : null}
        {failed ? (
          <Alert
            className="image-viewer__error"
            type="error"
            showIcon
            message={t("workspace.media.loadFailed")}
            description={t("workspace.media.imageLoadFailedHint")}
            action={
              <Button size="small" onClick={() => setAttempt((a) => a + 1)}>
                {t("common:retry")}
              </Button>
            }
          />
        ) : null}
      </div>
      <footer className="image-viewer__footer" aria-label={t("workspace.media.imageControls")}>
        <Space>
          <Tooltip title={t("workspace.media.previousImage")}>
            <Button
              size="small"
              icon={<LeftOutlined />}
              disabled={!many}
              aria-label={t("workspace.media.previousImage")}
              onClick={() => onNavigate(-1)}
            />
          </Tooltip>
          <span className="image-viewer__position">
            {many && index >= 0 ? `${index + 1} / ${siblings.length}` : fileNameOf(path)}
          </span>
          <Tooltip title={t("workspace.media.nextImage")}>
            <Button
              size="small"
              icon={<RightOutlined />}
              disabled={!many}
              aria-label={t("workspace.media.nextImage")}
              onClick={() => onNavigate(1)}
            />
          </Tooltip>
        </Space>
        <Space.Compact aria-label={t("workspace.media.zoomControls")}>
          <Button
            size="small"
            icon={<ZoomOutOutlined />}
            aria-label={t("workspace.media.zoomOut")}
            onClick={() => zoom(0.8)}
          />
          <Dropdown
            open={menuOpen}
            onOpenChange={setMenuOpen}
            trigger={["click"]}
            menu={{
              items: [
                ...ZOOM_PRESETS.map((p) => ({ key: String(p), label: `${p}%` })),
                { key: "fit", label: t("workspace.media.fitWindow") },
              ],
              onClick: ({ key }) => (key === "fit" ? fit() : setScale(Number(key) / 100)),
            }}
          >
            <Input
              size="small"
              className="image-viewer__percent"
              aria-label={t("workspace.media.zoomPercent")}
              value={percentText}
              onChange={(e) => setPercentText(e.target.value)}
              onPressEnter={commitPercent}
              onBlur={commitPercent}
              style={{ width: 72, textAlign: "center" }}
            />
          </Dropdown>
          <Button
            size="small"
            icon={<ZoomInOutlined />}
            aria-label={t("workspace.media.zoomIn")}
            onClick={() => zoom(1.25)}
          />
        </Space.Compact>
        <Tooltip title={t("workspace.media.fitWindow")}>
          <Button
            size="small"
            icon={<ExpandOutlined />}
            type={view.mode === "fit" ? "primary" : "default"}
            aria-pressed={view.mode === "fit"}
            aria-label={t("workspace.media.fitWindow")}
            onClick={fit}
          />
        </Tooltip>
        <Space.Compact aria-label={t("workspace.media.rotateControls")}>
          <Button
            size="small"
            icon={<RotateLeftOutlined />}
            aria-label={t("workspace.media.rotateLeft")}
            onClick={() => rotate(-1)}
          />
          <Button
            size="small"
            icon={<RotateRightOutlined />}
            aria-label={t("workspace.media.rotateRight")}
            onClick={() => rotate(1)}
          />
        </Space.Compact>
        <Tooltip title={t("workspace.media.resourceTitle")}>
          <Button
            size="small"
            icon={<InfoCircleOutlined />}
            aria-label={t("workspace.media.resourceTitle")}
            onClick={onShowResourceInfo}
          />
        </Tooltip>
        <Tooltip title={t("workspace.media.imageHint")}>
          <Button
            size="small"
            type="text"
            icon={<QuestionCircleOutlined />}
            aria-label={t("workspace.media.imageHelp")}
          />
        </Tooltip>
        {image ? (
          <span className="image-viewer__size">
            {t("workspace.media.imageSize", { width: image.width, height: image.height })}
          </span>
        ) : null}
      </footer>
    </section>
  );
}

export default ImageViewer;
