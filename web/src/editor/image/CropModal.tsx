// The crop dialog: aspect presets, zoom, quarter turns, and the crop size;
// confirming draws the cropped pixels into a new file of the image's type.
import { useEffect, useMemo, useState } from "react";
import Cropper, { type Area, type Point } from "react-easy-crop";
import { Button, Modal, Segmented, Slider, Space, Typography } from "antd";
import { RotateLeftOutlined, RotateRightOutlined } from "@ant-design/icons";
import { useTranslation } from "react-i18next";
import { CropLoadError, cropToFile } from "./cropCanvas";

const ASPECTS: Array<[string, number]> = [
  ["1:1", 1],
  ["4:3", 4 / 3],
  ["3:2", 3 / 2],
  ["5:4", 5 / 4],
  ["16:9", 16 / 9],
  ["21:9", 21 / 9],
  ["2:1", 2],
  ["4:1", 4],
  ["9:16", 9 / 16],
];
const LARGE_SIDE = 3000;

// Where a cancelled crop of an image stood, for its next opening.
const remembered = new Map<string, { crop: Point; zoom: number }>();

export interface CropModalProps {
  file: File;
  /** Identifies the image across openings. */
  sourceKey: string;
  onCancel(): void;
  onConfirm(cropped: File): Promise<void> | void;
}

export function CropModal({ file, sourceKey, onCancel, onConfirm }: CropModalProps) {
  const { t } = useTranslation("editor");
  const url = useMemo(() => URL.createObjectURL(file), [file]);
  useEffect(() => () => URL.revokeObjectURL(url), [url]);
  const kept = remembered.get(sourceKey);
  const [crop, setCrop] = useState<Point>(kept?.crop ?? { x: 0, y: 0 });
  const [zoom, setZoom] = useState(kept?.zoom ?? 1);
  const [rotation, setRotation] = useState(0);
  const [aspect, setAspect] = useState("1:1");
  const [area, setArea] = useState<Area | null>(null);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const type = file.type || "image/webp";

  const cancel = () => {
    if (busy) return;
    remembered.set(sourceKey, { crop, zoom });
    onCancel();
  };

  const confirm = async () => {
    if (!area) return;
    setBusy(true);
    setError(null);
    try {
      await onConfirm(await cropToFile(url, area, rotation, file.name, type));
    } catch (e) {
      setError(
        e instanceof CropLoadError
          ? t("image.loadFailed")
          : e instanceof Error && e.message === "Canvas toBlob 失败"
            ? e.message
            : t("image.cropFailed"),
      );
    } finally {
      setBusy(false);
    }
  };

  return (
    <Modal
      open
      title={t("image.cropTitle")}
      width={Math.min(window.innerWidth - 48, 900)}
      onCancel={cancel}
      closable={!busy}
      maskClosable={!busy}
      keyboard={!busy}
      footer={
        <Space>
          <Button onClick={cancel} disabled={busy}>
            {t("common:cancel")}
          </Button>
          <Button
            type="primary"
            onClick={() => void confirm()}
            loading={busy}
            disabled={!area}
            data-testid="crop-confirm"
          >
            {busy ? t("image.processing") : t("image.confirmCrop")}
          </Button>
        </Space>
      }
    >
      <div className="image-crop" data-testid="image-crop">
        <div className="image-crop__stage">
          <Cropper
            image={url}
            crop={crop}
            zoom={zoom}
            rotation={rotation}
            aspect={ASPECTS.find(([label]) => label === aspect)![1]}
            minZoom={0.5}
            maxZoom={5}
            zoomSpeed={0.2}
            keyboardStep={5}
            restrictPosition={false}
            onCropChange={setCrop}
            onZoomChange={setZoom}
            onCropComplete={(_a, pixels) => setArea(pixels)}
            onMediaLoaded={(media) => {
              if (!kept && (media.naturalWidth > LARGE_SIDE || media.naturalHeight > LARGE_SIDE)) setZoom(0.6);
            }}
          />
        </div>
        <Space wrap className="image-crop__controls">
          <Segmented
            size="small"
            value={aspect}
            options={ASPECTS.map(([label]) => label)}
            onChange={(v) => setAspect(String(v))}
          />
          <Slider min={0.5} max={5} step={0.1} value={zoom} onChange={setZoom} style={{ width: 160 }} />
          <Button size="small" icon={<RotateLeftOutlined />} onClick={() => setRotation((r) => r - 90)}>
            {t("image.rotateLeft")}
          </Button>
          <Button size="small" icon={<RotateRightOutlined />} onClick={() => setRotation((r) => r + 90)}>
            {t("image.rotateRight")}
          </Button>
          <Button size="small" disabled={rotation === 0} onClick={() => setRotation(0)}>
            {t("image.resetRotation")}
          </Button>
          {area ? (
            <Typography.Text type="secondary">
              {t("image.cropSize", { width: Math.round(area.width), height: Math.round(area.height) })}
            </Typography.Text>
          ) : null}
        </Space>
        {/\.gif$/i.test(file.name) || file.type === "image/gif" ? (
          <Typography.Text type="warning">{t("image.gifHint")}</Typography.Text>
        ) : null}
        {error ? <Typography.Text type="danger">{error}</Typography.Text> : null}
      </div>
    </Modal>
  );
}
