// The editor background: the paper of the current interface mode (colour and
// opacity; in light mode also gradient and image) and the grid over it.
import { Button, Collapse, ColorPicker, Input, Select, Slider, Switch, Tooltip } from "antd";
import { useEffect, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { alphaPercent, rgbTriple, toHexColor, withAlphaPercent } from "../color";
import type { ContentTemplate } from "../contentTemplates";
import {
  DARK_PAPER_SWATCHES,
  GRID_PRESETS,
  gridCellSize,
  LIGHT_PAPER_SWATCHES,
  type GridBackground,
  type GridLineStyle,
  type PageBackground,
  type PaperMode,
} from "../paper";
import { usePalette, useTheme } from "../ThemeProvider";
import { gridSwitch, paperAction, paperSwitch, type LayerSwitch } from "./siderLogic";
import { SiderSection } from "./SiderSection";

const TEXT_DELAY_MS = 400;

/** A text field applied 400 ms after the last keystroke. */
function DelayedInput({
  value,
  placeholder,
  onCommit,
}: {
  value: string;
  placeholder?: string;
  onCommit(text: string): void;
}) {
  const [text, setText] = useState(value);
  const commit = useRef(onCommit);
  commit.current = onCommit;
  useEffect(() => setText(value), [value]);
  useEffect(() => {
    if (text === value) return;
    const timer = setTimeout(() => commit.current(text), TEXT_DELAY_MS);
    return () => clearTimeout(timer);
  }, [text, value]);
  return <Input size="small" value={text} placeholder={placeholder} onChange={(e) => setText(e.target.value)} />;
}

/** The on/off switch and reset button of a layer, applying what the switch rules answer. */
function LayerHeader<T>({
  label,
  layer,
  apply,
}: {
  label: string;
  layer: LayerSwitch<T>;
  apply(value: T | null, isUserOverride: boolean): void;
}) {
  const { t } = useTranslation("theme");
  return (
    <div className="theme-sider__row theme-sider__row--spread">
      <span className="theme-sider__label">{label}</span>
      <span className="theme-sider__row">
        {layer.showReset ? (
          <Button
            size="small"
            type="link"
            onClick={() => {
              const { value, isUserOverride } = layer.reset();
              apply(value, isUserOverride);
            }}
          >
            {t("sider.resetLayer")}
          </Button>
        ) : null}
        <Switch
          size="small"
          checked={layer.on}
          aria-label={label}
          onChange={(on) => {
            const { value, isUserOverride } = layer.toggle(on);
            apply(value, isUserOverride);
          }}
        />
      </span>
    </div>
  );
}

/** A labelled choice of the advanced paper settings; option labels are message keys of the custom-theme namespace. */
function PaperSelect({
  label,
  value,
  options,
  onChange,
}: {
  label: string;
  value: string;
  options: Array<[string, string]>;
  onChange(value: string): void;
}) {
  const { t } = useTranslation("theme");
  return (
    <>
      <label className="theme-sider__label">{t(label)}</label>
      <Select
        size="small"
        value={value}
        onChange={onChange}
        options={options.map(([v, key]) => ({ value: v, label: t(key) }))}
      />
    </>
  );
}

function PaperControls({ mode, active }: { mode: PaperMode; active: ContentTemplate | null }) {
  const { t } = useTranslation("theme");
  const { state, dispatch } = useTheme();
  const palette = usePalette();
  const sw = paperSwitch(state, active, mode);
  const paper: PageBackground | null = mode === "dark" ? state.darkPageBackground : state.pageBackground;
  const set = (next: PageBackground | null, isUserOverride = true) => dispatch(paperAction(mode, next, isUserOverride));

  // A palette reference shows as the palette entry's value.
  const rawColor = paper?.backgroundColor ?? "";
  const ref = /^var\(--c-([\w-]+)\)$/.exec(rawColor.trim());
  const shownColor = ref ? (palette.find((e) => e.id === ref[1])?.value ?? rawColor) : rawColor;
  const opacity = alphaPercent(shownColor);
  const setColor = (hex: string) => set({ ...(paper ?? {}), backgroundColor: withAlphaPercent(hex, opacity ?? 100) });
  const swatches = mode === "dark" ? DARK_PAPER_SWATCHES : LIGHT_PAPER_SWATCHES;
  const nameKey = (i: number) => (mode === "dark" ? `sider.darkPreset${i + 1}` : `sider.paperPreset${i + 1}`);
  const merge = (patch: Partial<PageBackground>) => set({ ...(paper ?? {}), ...patch });

  return (
    <>
      <LayerHeader label={t("sider.paperLayer")} layer={sw} apply={set} />
      {sw.on ? (
        <>
          <div className="theme-sider__swatches">
            {swatches.map((color, i) => {
              const marked = rgbTriple(color) === rgbTriple(shownColor);
              return (
                <Tooltip key={color} title={t(nameKey(i))}>
                  <button
                    type="button"
                    aria-label={t(nameKey(i))}
                    aria-pressed={marked}
                    className={`theme-sider__swatch${marked ? " is-active" : ""}`}
                    style={{ background: color }}
                    onClick={() => setColor(color)}
                  />
                </Tooltip>
              );
            })}
          </div>
          <div className="theme-sider__row theme-sider__row--spread">
            <span className="theme-sider__label">
              {mode === "dark" ? t("sider.darkBgCustom") : t("custom-theme:pd.279")}
            </span>
            <ColorPicker
              disabledAlpha
              size="small"
              value={toHexColor(shownColor) ?? "#ffffff"}
              onChange={(c) => setColor(toHexColor(c.toHexString()) ?? "#ffffff")}
            />
          </div>
          <div className="theme-sider__control">
            <span className="theme-sider__label">
              {t("sider.paperOpacity")} <code>{opacity ?? "—"}%</code>
            </span>
            <Slider
              min={0}
              max={100}
              disabled={opacity === null}
              value={opacity ?? 100}
              onChange={(v: number) => set({ ...(paper ?? {}), backgroundColor: withAlphaPercent(shownColor, v) })}
            />
          </div>
          {mode === "light" ? (
            <Collapse
              size="small"
              ghost
              items={[
                {
                  key: "advanced",
                  label: t("sider.paperAdvanced"),
                  children: (
                    <div className="theme-sider__stack">
                      <PaperSelect
                        label="custom-theme:pd.280"
                        value={paper?.backgroundGradientType ?? "none"}
                        onChange={(v) => merge({ backgroundGradientType: v })}
                        options={[
                          ["none", "custom-theme:pd.281"],
                          ["linear", "custom-theme:pd.282"],
                          ["radial", "custom-theme:pd.283"],
                        ]}
                      />
                      {paper?.backgroundGradientType && paper.backgroundGradientType !== "none" ? (
                        <DelayedInput
                          value={paper.backgroundGradientColors ?? ""}
                          placeholder={t("custom-theme:pd.284")}
                          onCommit={(text) => merge({ backgroundGradientColors: text })}
                        />
                      ) : null}
                      <label className="theme-sider__label">{t("custom-theme:pd.285")}</label>
                      <DelayedInput
                        value={paper?.backgroundImage ?? ""}
                        placeholder={t("custom-theme:pd.286")}
                        onCommit={(text) => merge({ backgroundImage: text })}
                      />
                      <PaperSelect
                        label="custom-theme:pd.287"
                        value={paper?.backgroundRepeat ?? "repeat"}
                        onChange={(v) => merge({ backgroundRepeat: v })}
                        options={[
                          ["repeat", "custom-theme:pd.288"],
                          ["no-repeat", "custom-theme:pd.289"],
                          ["repeat-x", "custom-theme:pd.290"],
                          ["repeat-y", "custom-theme:pd.291"],
                        ]}
                      />
                      <PaperSelect
                        label="custom-theme:pd.292"
                        value={paper?.backgroundSize ?? "auto"}
                        onChange={(v) => merge({ backgroundSize: v })}
                        options={[
                          ["auto", "custom-theme:pd.293"],
                          ["cover", "custom-theme:pd.294"],
                          ["contain", "custom-theme:pd.295"],
                        ]}
                      />
                      <PaperSelect
                        label="custom-theme:pd.296"
                        value={paper?.backgroundPosition ?? "center"}
                        onChange={(v) => merge({ backgroundPosition: v })}
                        options={[
                          ["center", "custom-theme:pd.297"],
                          ["top", "custom-theme:pd.298"],
                          ["bottom", "custom-theme:pd.299"],
                          ["left", "custom-theme:pd.300"],
                          ["right", "custom-theme:pd.301"],
                        ]}
                      />
                    </div>
                  ),
                },
              ]}
            />
          ) : null}
        </>
      ) : null}
    </>
  );
}

const LINE_STYLES: ReadonlyArray<[GridLineStyle, string]> = [
  ["solid", "sider.lineSolid"],
  ["fade", "sider.lineFade"],
  ["dashed", "sider.lineDashed"],
  ["dotted", "sider.lineDotted"],
];
const MAJOR_CHOICES = [0, 2, 3, 4, 5, 6, 8, 10, 12];

function GridControls({ mode, active }: { mode: PaperMode; active: ContentTemplate | null }) {
  const { t } = useTranslation("theme");
  const { state, dispatch } = useTheme();
  const sw = gridSwitch(state, active);
  const grid = state.gridBackground;
  const set = (next: Partial<GridBackground> | null, isUserOverride = true) =>
    dispatch({ type: "SET_GRID_BACKGROUND", payload: { gridBackground: next, isUserOverride } });
  const merge = (patch: Partial<GridBackground>) => set({ ...(grid ?? {}), ...patch });
  const pattern = grid?.pattern ?? "square";
  const style = grid?.lineStyle ?? "solid";
  const noLineStyle = pattern === "dot" || pattern === "diamond";
  const pageStyle = state.styleTree.page?.style;
  const markedPreset = GRID_PRESETS.find(
    (p) => p.patch.pattern === pattern && (p.patch.majorEvery ?? 0) === (grid?.majorEvery ?? 0),
  );
  const slider = (
    key: keyof GridBackground,
    label: string,
    min: number,
    max: number,
    step: number,
    fallback: number,
    disabled = false,
    unit = "px",
  ) => (
    <div className="theme-sider__control">
      <span className="theme-sider__label">
        {t(label)} <code>{`${(grid?.[key] as number | undefined) ?? fallback}${unit}`}</code>
      </span>
      <Slider
        min={min}
        max={max}
        step={step}
        disabled={disabled}
        value={(grid?.[key] as number | undefined) ?? fallback}
        onChange={(v: number) => merge({ [key]: v })}
      />
    </div>
  );

  return (
    <>
      <LayerHeader label={t("sider.gridLayer")} layer={sw} apply={set} />
      {sw.on ? (
        <>
          <div className="theme-sider__chips">
            {GRID_PRESETS.map((p) => (
              <Button
                key={p.id}
                size="small"
                type={markedPreset?.id === p.id ? "primary" : "default"}
                onClick={() => merge(p.patch)}
              >
                {t(p.labelKey)}
              </Button>
            ))}
          </div>
          <Collapse
            size="small"
            ghost
            items={[
              {
                key: "advanced",
                label: t("sider.gridAdvanced"),
                children: (
                  <div className="theme-sider__stack">
                    <div className="theme-sider__row theme-sider__row--spread">
                      <span className="theme-sider__label">{t("sider.gridLineColor")}</span>
                      <span className="theme-sider__row">
                        <ColorPicker
                          disabledAlpha
                          size="small"
                          value={toHexColor(grid?.lineColor ?? "") ?? (mode === "dark" ? "#ffffff" : "#000000")}
                          onChange={(c) => merge({ lineColor: toHexColor(c.toHexString()) ?? undefined })}
                        />
                        <Button
                          size="small"
                          type={grid?.lineColor ? "default" : "primary"}
                          onClick={() => {
                            const { lineColor: _drop, ...restGrid } = grid ?? {};
                            set(restGrid);
                          }}
                        >
                          {t("common:auto")}
                        </Button>
                      </span>
                    </div>
                    <label className="theme-sider__label">{t("sider.gridLineStyle")}</label>
                    <Select
                      size="small"
                      disabled={noLineStyle}
                      value={style}
                      onChange={(v: GridLineStyle) => merge({ lineStyle: v })}
                      options={LINE_STYLES.map(([value, label]) => ({ value, label: t(label) }))}
                    />
                    {style === "dashed" && !noLineStyle
                      ? slider("dashLength", "sider.gridDashLength", 1, 40, 1, 5)
                      : null}
                    {(style === "dashed" || style === "dotted") && !noLineStyle
                      ? slider("dashGap", "sider.gridDashGap", 1, 40, 1, 4)
                      : null}
                    <div className="theme-sider__row theme-sider__row--spread">
                      <span className="theme-sider__label">{t("sider.gridAlign")}</span>
                      <Switch
                        size="small"
                        checked={grid?.alignToLineHeight === true}
                        onChange={(v) => merge({ alignToLineHeight: v })}
                      />
                    </div>
                    {slider("cell", "sider.gridCell", 12, 64, 1, 26, grid?.alignToLineHeight === true)}
                    {grid?.alignToLineHeight ? (
                      <div className="image-color-picker__hint">
                        {t("sider.gridCellActual", {
                          px: gridCellSize(grid, {
                            fontSize: pageStyle?.fontSize as string | number | undefined,
                            lineHeight: pageStyle?.lineHeight as string | number | undefined,
                          }),
                        })}
                      </div>
                    ) : null}
                    {slider("lineOpacity", "sider.gridOpacity", 0, 40, 1, 5, false, "%")}
                    {slider("lineWidth", "sider.gridLineWidth", 0.5, 3, 0.5, 1)}
                    <label className="theme-sider__label">{t("sider.gridMajorEvery")}</label>
                    <Select
                      size="small"
                      value={grid?.majorEvery ?? 0}
                      onChange={(v: number) => merge({ majorEvery: v })}
                      options={MAJOR_CHOICES.map((n) => ({
                        value: n,
                        label: n ? t("sider.gridMajorEveryN", { n }) : t("sider.gridMajorNone"),
                      }))}
                    />
                    <div className="theme-sider__row theme-sider__row--spread">
                      <span className="theme-sider__label">{t("sider.gridHideInDark")}</span>
                      <Switch
                        size="small"
                        checked={grid?.hideInDark === true}
                        onChange={(v) => merge({ hideInDark: v })}
                      />
                    </div>
                  </div>
                ),
              },
            ]}
          />
        </>
      ) : null}
    </>
  );
}

export function BackgroundSection({ active, mode }: { active: ContentTemplate | null; mode: PaperMode }) {
  const { t } = useTranslation("theme");
  return (
    <SiderSection title={t("sider.editorBackground")}>
      <PaperControls mode={mode} active={active} />
      <GridControls mode={mode} active={active} />
    </SiderSection>
  );
}
