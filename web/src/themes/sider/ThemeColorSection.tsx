// The theme colour: reset to the template's, a random draw, a picker, the
// presets and colours taken from a picture. Every movement applies at once.
import { Button, ColorPicker, Tabs, Tooltip } from "antd";
import { useTranslation } from "react-i18next";
import { isHexColor, randomThemeColor, toHexColor } from "../color";
import type { ContentTemplate } from "../contentTemplates";
import { DEFAULT_PRIMARY_COLOR } from "../palette";
import { useTheme } from "../ThemeProvider";
import { ImageColorPicker } from "./ImageColorPicker";
import { resetThemeColorAction } from "./siderLogic";
import { SiderSection } from "./SiderSection";

export const THEME_COLOR_PRESETS: ReadonlyArray<{ nameKey: string; color: string }> = [
  { nameKey: "colors.arcticBlue", color: "#5e81ac" },
  { nameKey: "colors.oceanBlue", color: "#1890ff" },
  { nameKey: "colors.sakuraPink", color: "#eb2f96" },
  { nameKey: "colors.forestGreen", color: "#52c41a" },
  { nameKey: "colors.sunsetOrange", color: "#fa8c16" },
  { nameKey: "colors.lavenderPurple", color: "#722ed1" },
  { nameKey: "colors.coralRed", color: "#f5222d" },
  { nameKey: "colors.skyBlue", color: "#13c2c2" },
  { nameKey: "colors.lemonYellow", color: "#fadb14" },
  { nameKey: "colors.deepSpaceGray", color: "#595959" },
];

export function ThemeColorSection({ active }: { active: ContentTemplate | null }) {
  const { t } = useTranslation("theme");
  const { state, dispatch } = useTheme();
  const current = state.primaryColor;
  const importColor = (primaryColor: string) => dispatch({ type: "IMPORT_THEME_COLORS", payload: { primaryColor } });

  return (
    <SiderSection
      title={t("sider.themeColor")}
      extra={
        state.primaryIsUserOverride ? (
          <Button size="small" type="link" onClick={() => dispatch(resetThemeColorAction(active))}>
            {t("sider.resetThemeColor")}
          </Button>
        ) : null
      }
    >
      <div className="theme-sider__row theme-sider__row--spread">
        <span className="theme-sider__label">{t("sider.customThemeColor")}</span>
        <span className="theme-sider__row">
          <ColorPicker
            disabledAlpha
            size="small"
            value={current ?? DEFAULT_PRIMARY_COLOR}
            onChange={(color) => {
              const hex = toHexColor(color.toHexString());
              if (hex && isHexColor(hex)) importColor(hex);
            }}
          >
            <button
              type="button"
              className="theme-sider__swatch theme-sider__swatch--current"
              style={{ background: current ?? "#e8e8e8" }}
            />
          </ColorPicker>
          <code className="theme-sider__hex">{current ? current.toUpperCase() : t("sider.unset")}</code>
          <Tooltip title={t("sider.luckyTip")}>
            <Button size="small" onClick={() => importColor(randomThemeColor())}>
              {t("sider.lucky")}
            </Button>
          </Tooltip>
        </span>
      </div>
      <Tabs
        size="small"
        items={[
          {
            key: "preset",
            label: t("sider.colorPreset"),
            children: (
              <div className="theme-sider__swatches">
                {THEME_COLOR_PRESETS.map((p) => (
                  <Tooltip key={p.color} title={t(p.nameKey)}>
                    <button
                      type="button"
                      aria-label={t(p.nameKey)}
                      aria-pressed={current?.toLowerCase() === p.color}
                      className={`theme-sider__swatch${current?.toLowerCase() === p.color ? " is-active" : ""}`}
                      style={{ background: p.color }}
                      onClick={() => importColor(p.color)}
                    />
                  </Tooltip>
                ))}
              </div>
            ),
          },
          { key: "image", label: t("sider.colorImage"), children: <ImageColorPicker onPick={importColor} /> },
        ]}
      />
    </SiderSection>
  );
}
