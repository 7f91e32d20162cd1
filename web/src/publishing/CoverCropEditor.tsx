// The cover's crop editor: one crop per ratio (2.35:1 for the message list,
// 1:1 for shared cards), each moved and zoomed in the cropper, with a preview
// card per ratio as WeChat shows it.
import { Button, Modal, Tooltip } from "antd";
import { useState } from "react";
import Cropper, { type Area } from "react-easy-crop";
import { useTranslation } from "react-i18next";
import { completeCrop, CROP_RATIOS, type CoverCrop, type CropRatio, type CropRect } from "./article";
import { CroppedImage } from "./coverView";
import { clamp } from "../base/clamp";

const unit = (n: number) => clamp(n, 0, 1);

function rectOf(area: Area): CropRect {
  return {
    x1: unit(area.x / 100),
    y1: unit(area.y / 100),
    x2: unit((area.x + area.width) / 100),
    y2: unit((area.y + area.height) / 100),
  };
}

function areaOf(rect: CropRect): Area {
  return { x: rect.x1 * 100, y: rect.y1 * 100, width: (rect.x2 - rect.x1) * 100, height: (rect.y2 - rect.y1) * 100 };
}

// Where each ratio's picture sits on its preview card.
const CARDS: Record<
  CropRatio,
  {
    card: { width: number; height: number };
    slot: { top: number; left?: number; right?: number; width: number; height: number; radius: number };
  }
> = {
  "2.35_1": { card: { width: 210, height: 134 }, slot: { top: 30, left: 2, width: 206, height: 88, radius: 0 } },
  "1_1": { card: { width: 210, height: 117 }, slot: { top: 36, right: 12, width: 54, height: 54, radius: 2 } },
};

export function CoverCropEditor(props: {
  url: string;
  crop?: CoverCrop;
  canGoBack: boolean;
  onBack(): void;
  onCancel(): void;
  onConfirm(crop: Record<CropRatio, CropRect>): void;
}) {
  const { t } = useTranslation("editor");
  const [aspect, setAspect] = useState<number | null>(null);
  const [crops, setCrops] = useState<Record<CropRatio, CropRect> | null>(null);
  const [active, setActive] = useState<CropRatio>("2.35_1");
  const [failed, setFailed] = useState(false);
  const [point, setPoint] = useState({ x: 0, y: 0 });
  const [zoom, setZoom] = useState(1);
  const [generation, setGeneration] = useState(0);
  const ratio = CROP_RATIOS.find((r) => r.key === active)!.ratio;

  const switchTo = (key: CropRatio) => {
    setActive(key);
    setPoint({ x: 0, y: 0 });
    setZoom(1);
    setGeneration((g) => g + 1);
  };
  const reset = () => {
    if (aspect === null) return;
    setCrops(completeCrop(undefined, aspect));
    setPoint({ x: 0, y: 0 });
    setZoom(1);
    setGeneration((g) => g + 1);
  };

  return (
    <Modal
      open
      width={900}
      centered
      title={t("publishWechat.coverCrop.title")}
      onCancel={props.onCancel}
      maskClosable={false}
      className="wechat-crop-editor"
      footer={[
        props.canGoBack ? (
          <Button key="back" onClick={props.onBack}>
            {t("publishWechat.coverCrop.back")}
          </Button>
        ) : null,
        <Button key="reset" disabled={!crops} onClick={reset}>
          {t("publishWechat.coverCrop.reset")}
        </Button>,
        <Button key="cancel" onClick={props.onCancel}>
          {t("publishWechat.panel.cancel")}
        </Button>,
        <Button key="ok" type="primary" disabled={!crops} onClick={() => crops && props.onConfirm(crops)}>
          {t("publishWechat.coverCrop.ok")}
        </Button>,
      ]}
    >
      <div className="wechat-crop-body">
        <div className="wechat-crop-stage" style={{ width: 594, height: 639 }}>
          {failed ? (
            <div className="wechat-crop-failed">{t("publishWechat.coverCrop.loadFailed")}</div>
          ) : (
            <Cropper
              key={`${active}-${generation}`}
              image={props.url}
              aspect={ratio}
              crop={point}
              zoom={zoom}
              minZoom={1}
              maxZoom={8}
              objectFit="contain"
              onCropChange={setPoint}
              onZoomChange={setZoom}
              initialCroppedAreaPercentages={crops ? areaOf(crops[active]) : undefined}
              onMediaLoaded={(media) => {
                const a = media.naturalWidth / Math.max(1, media.naturalHeight);
                setAspect(a);
                setCrops((current) => current ?? completeCrop(props.crop, a));
                setGeneration((g) => (crops ? g : g + 1));
              }}
              onCropComplete={(area) =>
                setCrops((current) => (current ? { ...current, [active]: rectOf(area) } : current))
              }
              mediaProps={{ referrerPolicy: "no-referrer", onError: () => setFailed(true) } as never}
            />
          )}
        </div>
        <div className="wechat-crop-side">
          {CROP_RATIOS.map(({ key }) => {
            const { card, slot } = CARDS[key];
            const label =
              key === "2.35_1" ? t("publishWechat.coverCrop.ratioWide") : t("publishWechat.coverCrop.ratioSquare");
            return (
              <button
                type="button"
                key={key}
                className={`wechat-crop-card${key === active ? " active" : ""}`}
                onClick={() => switchTo(key)}
                data-ratio={key}
              >
                <span className="wechat-crop-card-label">
                  {key === "2.35_1" ? (
                    <Tooltip title={t("publishWechat.coverCrop.ratioWideTip")}>{label}</Tooltip>
                  ) : (
                    label
                  )}
                </span>
                <span className="wechat-crop-card-frame" style={{ width: card.width, height: card.height }}>
                  <span style={{ position: "absolute", top: slot.top, left: slot.left, right: slot.right }}>
                    {crops ? (
                      <CroppedImage
                        url={props.url}
                        crop={crops[key]}
                        width={slot.width}
                        height={slot.height}
                        radius={slot.radius}
                      />
                    ) : null}
                  </span>
                </span>
              </button>
            );
          })}
          <p className="wechat-crop-hint">{t("publishWechat.coverCrop.hint")}</p>
        </div>
      </div>
    </Modal>
  );
}
