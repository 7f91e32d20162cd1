// The preview window of a workspace video or audio file: a player over the
// asset scheme, track steps through the folder's files of the same kind,
// and minimising to the status bar's dock, where audio keeps playing.
import { useEffect, useRef, useState } from "react";
import { Alert, Button, Space, Spin, Tooltip } from "antd";
import {
  CloseOutlined,
  CompressOutlined,
  ExpandOutlined,
  MinusOutlined,
  StepBackwardOutlined,
  StepForwardOutlined,
} from "@ant-design/icons";
import { useTranslation } from "react-i18next";
import { mediaPort, type MediaPreviewDialogProps } from "../ports/media";
import { extensionOf, fileNameOf } from "../ui/paths";
import { OverlayGroup } from "../ui/overlays/overlayStack";
import { useOverlay } from "../ui/overlays/useOverlay";
import { desktopFilePort } from "../bridge/filePort";
import { fsGrant } from "../bridge/grantPort";
import { fileKindOf } from "../documents/fileKinds";
import { grantAssetFileScope } from "../media";
import { assetUrl, currentWorkspaceLease } from "./assetUrl";
import "./media.css";

const LOAD_TIMEOUT_MS = 15_000;
const MEDIA_ERR_SRC_NOT_SUPPORTED = 4;

type Phase = "loading" | "ready" | "error";

/**
 * The file's bytes as a blob, for engines whose media player loads nothing
 * from the asset scheme (WebKitGTK's plays only web and blob addresses); the
 * file read is capped natively, so a very large file fails to the error view.
 */
export async function mediaBlobUrl(path: string): Promise<string> {
  await fsGrant.grantFileScope(path);
  const bytes = await desktopFilePort().readBytes(path);
  return URL.createObjectURL(new Blob([bytes as BlobPart], { type: mediaTypeOf(path) }));
}

const MEDIA_TYPES: Record<string, string> = {
  mp4: "video/mp4",
  m4v: "video/mp4",
  webm: "video/webm",
  ogv: "video/ogg",
  mov: "video/quicktime",
  mp3: "audio/mpeg",
  wav: "audio/wav",
  ogg: "audio/ogg",
  m4a: "audio/mp4",
  aac: "audio/aac",
  flac: "audio/flac",
  opus: "audio/ogg",
};

function mediaTypeOf(path: string): string {
  return MEDIA_TYPES[extensionOf(path) ?? ""] ?? "application/octet-stream";
}

/** The asset URL of a media file once the native side granted it; rejects when it refused. */
export async function mediaSource(path: string, attempt: number): Promise<string> {
  const lease = currentWorkspaceLease();
  if (!(await grantAssetFileScope(path, lease))) throw new Error("素材文件访问授权失败");
  return assetUrl(path, attempt);
}

export function MediaPreviewDialog(props: MediaPreviewDialogProps) {
  const {
    id,
    path,
    presentation,
    maximized,
    siblings,
    onNavigateTrack,
    onMaximizedChange,
    onPresentationChange,
    onClose,
  } = props;
  const { t } = useTranslation("shell");
  const kind = fileKindOf(path);
  const [attempt, setAttempt] = useState(0);
  const [src, setSrc] = useState<string | null>(null);
  const [phase, setPhase] = useState<Phase>("loading");
  const [stalled, setStalled] = useState(false);
  const [openFailed, setOpenFailed] = useState(false);
  const player = useRef<HTMLMediaElement | null>(null);
  const resumeAfterStep = useRef(false);
  const modal = presentation === "modal";
  const many = siblings.length > 1;
  const index = siblings.indexOf(path);

  useEffect(() => {
    let live = true;
    setSrc(null);
    setPhase("loading");
    setStalled(false);
    mediaSource(path, attempt).then(
      (url) => live && setSrc(url),
      () => live && setPhase("error"),
    );
    return () => {
      live = false;
    };
  }, [path, attempt]);

  // A blob made for the player is let go with its source.
  useEffect(
    () => () => {
      if (src?.startsWith("blob:")) URL.revokeObjectURL(src);
    },
    [src],
  );

  /** The player cannot take the asset address: it gets the file's bytes instead, once. */
  const onPlayerError = () => {
    const error = player.current?.error;
    if (src && !src.startsWith("blob:") && error?.code === MEDIA_ERR_SRC_NOT_SUPPORTED) {
      const wanted = src;
      mediaBlobUrl(path).then(
        (url) => {
          if (player.current && wanted === src) setSrc(url);
          else URL.revokeObjectURL(url);
        },
        () => setPhase("error"),
      );
      return;
    }
    if (src) setPhase("error");
  };

  // A source still loading after 15 s counts as failed.
  useEffect(() => {
    if (phase !== "loading") return;
    const timer = setTimeout(() => setPhase("error"), LOAD_TIMEOUT_MS);
    return () => clearTimeout(timer);
  }, [phase, src]);

  useEffect(() => {
    if (phase === "error") player.current?.pause();
  }, [phase]);

  const dismiss = () => {
    if (kind === "audio") onPresentationChange("docked");
    else onClose();
  };

  // Escape closes the topmost overlay: while modal, that is this window.
  useOverlay(`workspace-media-preview:${id}`, dismiss, {
    enabled: modal,
    group: OverlayGroup.EDIT_PANEL,
    exclusive: true,
  });

  const step = (direction: -1 | 1) => {
    resumeAfterStep.current = kind === "audio" && player.current !== null && !player.current.paused;
    onNavigateTrack(direction);
  };

  const onReady = () => {
    setPhase("ready");
    setStalled(false);
    if (resumeAfterStep.current) {
      resumeAfterStep.current = false;
      void player.current?.play().catch(() => undefined);
    }
  };

  const onEnded = () => {
    if (!many) return;
    resumeAfterStep.current = true;
    onNavigateTrack(1);
  };

  const openWithSystem = async () => {
    setOpenFailed(!(await mediaPort().shellOpenWithSystem(path)));
  };

  const name = fileNameOf(path);
  const mediaEvents = {
    ref: (el: HTMLMediaElement | null) => {
      player.current = el;
    },
    src: src ?? undefined,
    controls: phase === "ready",
    preload: "auto" as const,
    onCanPlay: onReady,
    onPlaying: () => setStalled(false),
    onWaiting: () => phase === "ready" && setStalled(true),
    onError: onPlayerError,
    onEnded,
  };

  return (
    <div
      className={`media-preview media-preview--${presentation}${maximized ? " media-preview--maximized" : ""}`}
      data-testid="media-preview"
      data-media-id={id}
      hidden={!modal}
    >
      {modal ? <div className="media-preview__backdrop" onClick={dismiss} /> : null}
      <section
        className="media-preview__window"
        role="dialog"
        aria-label={modal ? t("workspace.media.title", { name }) : name}
      >
        <header className="media-preview__header">
          <span className="media-preview__title">{modal ? t("workspace.media.title", { name }) : name}</span>
          <Space size={2} aria-label={t("workspace.media.windowControls")}>
            {modal ? (
              <Tooltip title={t("workspace.media.minimize")}>
                <Button
                  size="small"
                  type="text"
                  icon={<MinusOutlined />}
                  aria-label={t("workspace.media.minimize")}
                  onClick={() => onPresentationChange("docked")}
                />
              </Tooltip>
            ) : null}
            <Tooltip title={maximized ? t("workspace.media.restore") : t("workspace.media.maximize")}>
              <Button
                size="small"
                type="text"
                icon={maximized ? <CompressOutlined /> : <ExpandOutlined />}
                aria-label={maximized ? t("workspace.media.restore") : t("workspace.media.maximize")}
                onClick={() => onMaximizedChange(!maximized)}
              />
            </Tooltip>
            <Tooltip title={t("common:close")}>
              <Button
                size="small"
                type="text"
                icon={<CloseOutlined />}
                aria-label={t("common:close")}
                onClick={onClose}
              />
            </Tooltip>
          </Space>
        </header>
        <div className="media-preview__path">{path}</div>
        <div className="media-preview__body">
          {kind === "video" ? <video className="media-preview__player" playsInline {...mediaEvents} /> : null}
          {kind === "audio" ? <audio className="media-preview__player" {...mediaEvents} /> : null}
          {phase === "loading" ? (
            <Spin tip={src ? t("workspace.media.buffering") : t("workspace.media.preparing")}>
              <div className="media-preview__wait" />
            </Spin>
          ) : null}
          {phase === "ready" && stalled ? (
            <div className="media-preview__stalled">{t("workspace.media.stalled")}</div>
          ) : null}
          {phase === "error" ? (
            <Alert
              type="error"
              showIcon
              message={t("workspace.media.loadFailed")}
              description={
                <>
                  {t("workspace.media.loadFailedHint")}
                  {openFailed ? <div>{t("workspace.media.systemOpenFailed")}</div> : null}
                </>
              }
              action={
                <Space direction="vertical">
                  <Button size="small" onClick={() => setAttempt((a) => a + 1)}>
                    {t("common:retry")}
                  </Button>
                  <Button size="small" onClick={() => void openWithSystem()}>
                    {t("workspace.openWithSystem")}
                  </Button>
                </Space>
              }
            />
          ) : null}
        </div>
        {kind === "audio" ? (
          <footer className="media-preview__tracks" aria-label={t("workspace.media.trackControls")}>
            <Button size="small" icon={<StepBackwardOutlined />} disabled={!many} onClick={() => step(-1)}>
              {t("workspace.media.previousTrack")}
            </Button>
            <span>{index >= 0 ? `${index + 1} / ${siblings.length}` : name}</span>
            <Button size="small" icon={<StepForwardOutlined />} disabled={!many} onClick={() => step(1)}>
              {t("workspace.media.nextTrack")}
            </Button>
          </footer>
        ) : null}
      </section>
    </div>
  );
}

export default MediaPreviewDialog;
