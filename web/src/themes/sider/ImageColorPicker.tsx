// Colours from a local picture: the picture never leaves the page. Choosing a
// colour sets the theme colour; the extraction's parameters can be tuned and
// are kept for next time.
import { Button, Slider, Switch, Tooltip } from "antd";
import { useEffect, useRef, useState, type DragEvent, type KeyboardEvent } from "react";
import { useTranslation } from "react-i18next";
import { pageMessage } from "../../base/pageMessage";
import { logger } from "../../base/logger";
import { pageStorage } from "../../preferences/pageStorage";
import {
  extractImageColors,
  IMAGE_COLOR_CONFIG_KEY,
  IMAGE_COLOR_DEFAULTS,
  IMAGE_COLOR_PRESETS,
  IMAGE_COLOR_RANGES,
  normalizeImageColorConfig,
  type ImageColorConfig,
  type ImagePresetId,
} from "./imageColors";

const MAX_IMAGE_BYTES = 10_485_760;
const SAVE_DELAY_MS = 400;

function readConfig(): ImageColorConfig {
  const text = pageStorage.getItemSync(IMAGE_COLOR_CONFIG_KEY);
  try {
    return normalizeImageColorConfig(text ? JSON.parse(text) : null);
  } catch {
    return { ...IMAGE_COLOR_DEFAULTS };
  }
}

const writeConfig = (config: ImageColorConfig) =>
  pageStorage
    .setItem(IMAGE_COLOR_CONFIG_KEY, JSON.stringify(config))
    .catch((e) => logger.warn("ImageColor", "保存取色参数失败", e));

type SliderKey = "colorCount" | "quality" | "popWeight" | "satWeight" | "minPop" | "dedupDeltaE" | "candidateScale";
const SLIDERS: ReadonlyArray<[SliderKey, string, number]> = [
  ["colorCount", "sider.imageColorCount", 1],
  ["quality", "sider.imageQuality", 1],
  ["popWeight", "sider.imagePopWeight", 0.05],
  ["satWeight", "sider.imageSatWeight", 0.05],
  ["minPop", "sider.imageMinPop", 0.01],
  ["dedupDeltaE", "sider.imageDedup", 1],
  ["candidateScale", "sider.imageCandidateScale", 1],
];

const PRESET_LABELS: Record<ImagePresetId, string> = {
  photo: "sider.imagePresetPhoto",
  screenshot: "sider.imagePresetScreenshot",
  illustration: "sider.imagePresetIllustration",
  wireframe: "sider.imagePresetWireframe",
};

export function ImageColorPicker({ onPick }: { onPick(color: string): void }) {
  const { t } = useTranslation("theme");
  const [config, setConfig] = useState(readConfig);
  const [url, setUrl] = useState<string | null>(null);
  const [colors, setColors] = useState<string[] | null>(null);
  const [busy, setBusy] = useState(false);
  const [tuning, setTuning] = useState(false);
  const image = useRef<HTMLImageElement>(null);
  const input = useRef<HTMLInputElement>(null);
  const run = useRef(0);
  const unsaved = useRef<ImageColorConfig | null>(null);

  // The object URL is released when replaced or when the panel goes.
  useEffect(() => () => void (url && URL.revokeObjectURL(url)), [url]);

  useEffect(() => {
    if (unsaved.current !== config) return;
    const timer = setTimeout(() => {
      unsaved.current = null;
      void writeConfig(config);
    }, SAVE_DELAY_MS);
    return () => clearTimeout(timer);
  }, [config]);
  useEffect(
    () => () => {
      if (unsaved.current) void writeConfig(unsaved.current);
    },
    [],
  );

  const change = (next: ImageColorConfig) => {
    unsaved.current = next;
    setConfig(next);
  };

  const extract = (cfg: ImageColorConfig) => {
    const img = image.current;
    if (!img || !img.complete || !img.naturalWidth) return;
    const mine = ++run.current;
    setBusy(true);
    requestAnimationFrame(() => {
      if (mine !== run.current) return;
      try {
        setColors(extractImageColors(img, cfg));
      } catch (e) {
        logger.warn("ImageColor", "颜色提取失败", e);
        pageMessage.warning(t("sider.imageExtractFailed"));
      } finally {
        if (mine === run.current) setBusy(false);
      }
    });
  };

  // A parameter change extracts again; a new picture extracts when it has loaded.
  useEffect(() => extract(config), [config]);

  const accept = (file: File | undefined) => {
    if (!file) return;
    if (!file.type.startsWith("image/") || file.type === "image/svg+xml") {
      pageMessage.warning(t("sider.imageFileInvalid"));
      return;
    }
    if (file.size > MAX_IMAGE_BYTES) {
      pageMessage.warning(t("sider.imageFileTooLarge", { size: (file.size / 1_048_576).toFixed(1), max: 10 }));
      return;
    }
    setColors(null);
    setUrl(URL.createObjectURL(file));
  };

  const onKey = (e: KeyboardEvent) => {
    if (e.key === "Enter" || e.key === " ") {
      e.preventDefault();
      input.current?.click();
    }
  };

  const onDrop = (e: DragEvent) => {
    e.preventDefault();
    accept(e.dataTransfer.files[0]);
  };

  const setNumber = (key: SliderKey, value: number) => {
    const next: ImageColorConfig = { ...config, [key]: value, activePreset: null };
    if (key === "popWeight") next.satWeight = Math.round((1 - value) * 100) / 100;
    if (key === "satWeight") next.popWeight = Math.round((1 - value) * 100) / 100;
    change(next);
  };

  const [dominant, ...rest] = colors ?? [];
  const swatch = (color: string) => (
    <Tooltip key={color} title={color.toUpperCase()}>
      <button
        type="button"
        className="theme-sider__swatch"
        style={{ background: color }}
        aria-label={color.toUpperCase()}
        onClick={() => onPick(color)}
      />
    </Tooltip>
  );

  return (
    <div className="image-color-picker">
      <input
        ref={input}
        type="file"
        accept="image/*"
        hidden
        onChange={(e) => (accept(e.target.files?.[0]), (e.target.value = ""))}
      />
      <div
        role="button"
        tabIndex={0}
        className="image-color-picker__zone"
        onClick={() => input.current?.click()}
        onKeyDown={onKey}
        onDragOver={(e) => e.preventDefault()}
        onDrop={onDrop}
      >
        {url ? (
          <div className="image-color-picker__preview">
            <img
              ref={image}
              src={url}
              alt=""
              draggable={false}
              onLoad={() => extract(config)}
              onError={() => pageMessage.warning(t("sider.imageFailed"))}
            />
            {busy ? <div className="image-color-picker__busy">{t("sider.imageProcessing")}</div> : null}
          </div>
        ) : (
          <>
            <div>{t("sider.imageDropHint")}</div>
            <div className="image-color-picker__hint">{t("sider.imageLocalOnly")}</div>
          </>
        )}
      </div>
      {colors ? (
        <div className="image-color-picker__result">
          {dominant ? (
            <div className="theme-sider__row">
              <span className="theme-sider__label">{t("sider.imageDominant")}</span>
              {swatch(dominant)}
              <code className="theme-sider__hex">{dominant.toUpperCase()}</code>
            </div>
          ) : null}
          {rest.length ? (
            <>
              <div className="theme-sider__label">{t("sider.imagePalette")}</div>
              <div className="theme-sider__swatches">{rest.map(swatch)}</div>
            </>
          ) : (
            <div className="image-color-picker__hint">{t("sider.imageSingleColor")}</div>
          )}
          {!tuning ? (
            <Button type="link" size="small" onClick={() => setTuning(true)}>
              {t("sider.imageTuneTip")}
            </Button>
          ) : null}
        </div>
      ) : null}
      {tuning || (url && !colors && !busy) ? (
        <div className="image-color-picker__advanced">
          <div className="theme-sider__row theme-sider__row--spread">
            <span className="theme-sider__label">{t("sider.imageAdvanced")}</span>
            <Button size="small" type="link" onClick={() => change({ ...IMAGE_COLOR_DEFAULTS })}>
              {t("sider.imageAdvancedReset")}
            </Button>
          </div>
          <div className="theme-sider__chips">
            {(Object.keys(IMAGE_COLOR_PRESETS) as ImagePresetId[]).map((id) => (
              <Tooltip key={id} title={t(`${PRESET_LABELS[id]}Tip`)}>
                <Button
                  size="small"
                  type={config.activePreset === id ? "primary" : "default"}
                  onClick={() => change({ ...IMAGE_COLOR_PRESETS[id], activePreset: id })}
                >
                  {t(PRESET_LABELS[id])}
                </Button>
              </Tooltip>
            ))}
          </div>
          {SLIDERS.map(([key, label, step]) => {
            const [min, max] = IMAGE_COLOR_RANGES[key]!;
            return (
              <div key={key} className="theme-sider__control">
                <span className="theme-sider__label">
                  {t(label)} <code>{config[key]}</code>
                </span>
                <Slider
                  min={min}
                  max={max}
                  step={step}
                  value={config[key]}
                  onChange={(v: number) => setNumber(key, v)}
                />
              </div>
            );
          })}
          <div className="theme-sider__row theme-sider__row--spread">
            <span className="theme-sider__label">{t("sider.imageIgnoreNearWhiteBlack")}</span>
            <Switch
              size="small"
              checked={config.ignoreNearWhiteBlack}
              onChange={(v) => change({ ...config, ignoreNearWhiteBlack: v, activePreset: null })}
            />
          </div>
        </div>
      ) : null}
    </div>
  );
}
