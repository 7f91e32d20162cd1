// The writing aid's side panel: focus mode with its dimming, colour, wash
// and feather, and typewriter follow with its anchor. Sliders and the
// colour write the preference as they move.
import { Button, ColorPicker, Slider, Switch } from "antd";
import { useTranslation } from "react-i18next";
import { useWritingAidSettings } from "../../ui/hooks/writingAid";
import { clampTypewriterAnchor } from "./writingAidRules";

const TEXT_COLOUR_FALLBACK = "#1f2329";

function interfaceTextColour(): string {
  const value = getComputedStyle(document.documentElement).getPropertyValue("--color-text").trim();
  return value || TEXT_COLOUR_FALLBACK;
}

function Row({ label, children }: { label: string; children: React.ReactNode }) {
  return (
    <div className="writing-aid-panel__row">
      <span className="writing-aid-panel__label">{label}</span>
      {children}
    </div>
  );
}

export function WritingAidPanel() {
  const { t } = useTranslation(["layout", "common"]);
  const { aid, valuesAtDefault, toggle, reset, setNumber, setFocusColor } = useWritingAidSettings();
  const percent = (v?: number) => `${v ?? 0}%`;
  return (
    <div className="writing-aid-panel" data-testid="writing-aid-panel">
      <section className="writing-aid-panel__group">
        <Row label={t("layout:menu.writingAidFocus")}>
          <Switch checked={aid.focusMode} onChange={() => toggle("focusMode")} />
          {aid.focusMode && !valuesAtDefault.focus ? (
            <Button size="small" type="link" onClick={() => reset("focus")}>
              {t("layout:sider.writingAid.reset")}
            </Button>
          ) : null}
        </Row>
        {aid.focusMode ? (
          <>
            <Slider
              min={0}
              max={100}
              value={aid.dimStrength}
              tooltip={{ formatter: percent }}
              onChange={(v: number) => setNumber("dimStrength", v)}
            />
            <p className="writing-aid-panel__hint">
              {t(
                aid.dimStrength >= 100
                  ? "layout:sider.writingAid.dimStrengthMax"
                  : "layout:sider.writingAid.dimStrengthHint",
              )}
            </p>
            <Row label={t("layout:sider.writingAid.focusColor")}>
              <ColorPicker
                size="small"
                disabledAlpha
                value={aid.focusColor === "auto" ? interfaceTextColour() : aid.focusColor}
                onChange={(colour) => setFocusColor(colour.toHexString())}
              />
              {aid.focusColor !== "auto" ? (
                <Button size="small" onClick={() => setFocusColor("auto")}>
                  {t("common:auto")}
                </Button>
              ) : null}
            </Row>
            <Row label={t("layout:sider.writingAid.focusStrength")}>
              <span />
            </Row>
            <Slider
              min={0}
              max={100}
              value={aid.focusStrength}
              tooltip={{ formatter: percent }}
              onChange={(v: number) => setNumber("focusStrength", v)}
            />
            <p className="writing-aid-panel__hint">{t("layout:sider.writingAid.focusStrengthHint")}</p>
            <Slider
              min={0}
              max={60}
              value={aid.featherPx}
              tooltip={{ formatter: (v?: number) => `${v ?? 0}px` }}
              onChange={(v: number) => setNumber("featherPx", v)}
            />
            <p className="writing-aid-panel__hint">{t("layout:sider.writingAid.featherHint")}</p>
          </>
        ) : null}
      </section>
      <section className="writing-aid-panel__group">
        <Row label={t("layout:menu.writingAidTypewriter")}>
          <Switch checked={aid.typewriterFollow} onChange={() => toggle("typewriterFollow")} />
          {aid.typewriterFollow && !valuesAtDefault.typewriter ? (
            <Button size="small" type="link" onClick={() => reset("typewriter")}>
              {t("layout:sider.writingAid.reset")}
            </Button>
          ) : null}
        </Row>
        {aid.typewriterFollow ? (
          <>
            <p className="writing-aid-panel__hint">{t("layout:sider.writingAid.typewriterHint")}</p>
            <Slider
              min={10}
              max={90}
              value={clampTypewriterAnchor(aid.typewriterAnchor)}
              tooltip={{ formatter: percent }}
              onChange={(v: number) => setNumber("typewriterAnchor", clampTypewriterAnchor(v))}
            />
            <p className="writing-aid-panel__hint">{t("layout:sider.writingAid.anchorHint")}</p>
          </>
        ) : null}
      </section>
    </div>
  );
}
