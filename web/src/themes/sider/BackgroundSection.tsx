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
import { gridSwitch, paperAction, paperSwitch } from "./siderLogic";
import { SiderSection } from "./SiderSection";

const TEXT_DELAY_MS = 400;

/** A text field applied 400 ms after the last keystroke. */
function DelayedInput({ value, placeholder, onCommit }: { value: string; placeholder?: string; onCommit(text: string): void }) {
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

function LayerHeader({ label, on, showReset, onToggle, onReset }: { label: string; on: boolean; showReset: boolean; onToggle(on: boolean): void; onReset(): void }) {
  const { t } = useTranslation("theme");
  return (
    <div className="theme-sider__row theme-sider__row--spread">
      <span className="theme-sider__label">{label}</span>
      <span className="theme-sider__row">
        {showReset ? (
          <Button size="small" type="link" onClick={onReset}>
            {t("sider.resetLayer")}
          </Button>
        ) : null}
        <Switch size="small" checked={on} onChange={onToggle} aria-label={label} />
      </span>
    </div>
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
      <LayerHeader
        label={t("sider.paperLayer")}
        on={sw.on}
        showReset={sw.showReset}
        onToggle={(on) => {
          const { value, isUserOverride } = sw.toggle(on);
          set(value, isUserOverride);
        }}
        onReset={() => {
          const { value, isUserOverride } = sw.reset();
          set(value, isUserOverride);
        }}
      />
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
            <span className="theme-sider__label">{mode === "dark" ? t("sider.darkBgCustom") : t("custom-theme:pd.279")}</span>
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
                      <label className="theme-sider__label">{t("custom-theme:pd.280")}</label>
                      <Select
                        size="small"
                        value={paper?.backgroundGradientType ?? "none"}
                        onChange={(v: string) => merge({ backgroundGradientType: v })}
                        options={[
                          { value: "none", label: t("custom-theme:pd.281") },
                          { value: "linear", label: t("custom-theme:pd.282") },
                          { value: "radial", label: t("custom-theme:pd.283") },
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
                      <DelayedInput value={paper?.backgroundImage ?? ""} placeholder={t("custom-theme:pd.286")} onCommit={(text) => merge({ backgroundImage: text })} />
                      <label className="theme-sider__label">{t("custom-theme:pd.287")}</label>
                      <Select
                        size="small"
                        value={paper?.backgroundRepeat ?? "repeat"}
                        onChange={(v: string) => merge({ backgroundRepeat: v })}
                        options={[
                          { value: "repeat", label: t("custom-theme:pd.288") },
                          { value: "no-repeat", label: t("custom-theme:pd.289") },
                          { value: "repeat-x", label: t("custom-theme:pd.290") },
                          { value: "repeat-y", label: t("custom-theme:pd.291") },
                        ]}
                      />
                      <label className="theme-sider__label">{t("custom-theme:pd.292")}</label>
                      <Select
                        size="small"
                        value={paper?.backgroundSize ?? "auto"}
                        onChange={(v: string) => merge({ backgroundSize: v })}
                        options={[
                          { value: "auto", label: t("custom-theme:pd.293") },
                          { value: "cover", label: t("custom-theme:pd.294") },
                          { value: "contain", label: t("custom-theme:pd.295") },
                        ]}
                      />
                      <label className="theme-sider__label">{t("custom-theme:pd.296")}</label>
                      <Select
                        size="small"
                        value={paper?.backgroundPosition ?? "center"}
                        onChange={(v: string) => merge({ backgroundPosition: v })}
                        options={[
                          { value: "center", label: t("custom-theme:pd.297") },
                          { value: "top", label: t("custom-theme:pd.298") },
                          { value: "bottom", label: t("custom-theme:pd.299") },
                          { value: "left", label: t("custom-theme:pd.300") },
                          { value: "right", label: t("custom-theme:pd.301") },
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
  const markedPreset = GRID_PRESETS.find((p) => p.patch.pattern === pattern && (p.patch.majorEvery ?? 0) === (grid?.majorEvery ?? 0));
  const slider = (key: keyof GridBackground, label: string, min: number, max: number, step: number, fallback: number, disabled = false, unit = "px") => (
    <div className="theme-sider__control">
      <span className="theme-sider__label">
        {t(label)} <code>{`${(grid?.[key] as number | undefined) ?? fallback}${unit}`}</code>
      </span>
      <Slider min={min} max={max} step={step} disabled={disabled} value={(grid?.[key] as number | undefined) ?? fallback} onChange={(v: number) => merge({ [key]: v })} />
    </div>
  );

  return (
    <>
      <LayerHeader
        label={t("sider.gridLayer")}
        on={sw.on}
        showReset={sw.showReset}
        onToggle={(on) => {
          const { value, isUserOverride } = sw.toggle(on);
          set(value, isUserOverride);
        }}
        onReset={() => {
          const { value, isUserOverride } = sw.reset();
          set(value, isUserOverride);
        }}
      />
      {sw.on ? (
        <>
          <div className="theme-sider__chips">
            {GRID_PRESETS.map((p) => (
              <Button key={p.id} size="small" type={markedPreset?.id === p.id ? "primary" : "default"} onClick={() => merge(p.patch)}>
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
                    {style === "dashed" && !noLineStyle ? slider("dashLength", "sider.gridDashLength", 1, 40, 1, 5) : null}
                    {(style === "dashed" || style === "dotted") && !noLineStyle ? slider("dashGap", "sider.gridDashGap", 1, 40, 1, 4) : null}
                    <div className="theme-sider__row theme-sider__row--spread">
                      <span className="theme-sider__label">{t("sider.gridAlign")}</span>
                      <Switch size="small" checked={grid?.alignToLineHeight === true} onChange={(v) => merge({ alignToLineHeight: v })} />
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
                      options={MAJOR_CHOICES.map((n) => ({ value: n, label: n ? t("sider.gridMajorEveryN", { n }) : t("sider.gridMajorNone") }))}
                    />
                    <div className="theme-sider__row theme-sider__row--spread">
                      <span className="theme-sider__label">{t("sider.gridHideInDark")}</span>
                      <Switch size="small" checked={grid?.hideInDark === true} onChange={(v) => merge({ hideInDark: v })} />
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
