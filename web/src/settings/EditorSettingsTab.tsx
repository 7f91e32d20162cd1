// Editing behaviour: WYSIWYG input rules, spell check, image compression on
// export and the code-block theme. Every control writes its preference at once.
import { InputNumber, Segmented, Slider, Switch } from "antd";
import { useEffect, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { updatePreferences } from "../preferences/preferences";
import { CodeThemeSelect } from "../themes/CodeThemeSelect";
import { compressionPatch, DEFAULT_MAX_DIMENSION, keepSizeChange } from "./compression";
import { PreferenceSwitch, SettingRow, SettingsHeading } from "./SettingRow";
import { sameFields, usePreference } from "./usePreference";

export function EditorSettingsTab() {
  const { t } = useTranslation("shell");
  const [compression, setCompression] = usePreference("imageCompression", sameFields);
  const [quality, setQuality] = useState(compression.quality);
  const lastDimension = useRef<number | null>(compression.maxDimension > 0 ? compression.maxDimension : null);

  useEffect(() => setQuality(compression.quality), [compression.quality]);
  useEffect(() => {
    if (compression.maxDimension > 0) lastDimension.current = compression.maxDimension;
  }, [compression.maxDimension]);

  const changeCompression = (change: Parameters<typeof compressionPatch>[1]) => {
    const patch = compressionPatch(compression, change);
    setCompression(patch.imageCompression!);
    updatePreferences(patch);
  };

  const off = !compression.enabled;
  const keepSize = compression.maxDimension === 0;

  return (
    <div className="settings-tab" data-testid="settings-editor">
      <SettingsHeading>{t("settings.editor.title")}</SettingsHeading>
      <SettingRow label={t("settings.editor.inputRules")} hint={t("settings.editor.inputRulesHint")}>
        <PreferenceSwitch name="inputRulesEnabled" />
      </SettingRow>
      <SettingRow label={t("settings.editor.spellcheck")} hint={t("settings.editor.spellcheckHint")}>
        <PreferenceSwitch name="spellcheck" />
      </SettingRow>
      <SettingRow
        label={t("settings.editor.imageCompression")}
        hint={t("settings.editor.imageCompressionHint")}
        testId="settings-compression"
      >
        <Switch checked={compression.enabled} onChange={(v) => changeCompression({ enabled: v })} />
      </SettingRow>
      <div className={`settings-group${off ? " settings-group--off" : ""}`}>
        <SettingRow
          indent
          label={
            <>
              {t("settings.editor.imageCompressionQuality")} <code>{quality}</code>
            </>
          }
        >
          <Slider
            className="settings-row__slider"
            min={1}
            max={100}
            disabled={off}
            value={quality}
            onChange={(v: number) => setQuality(v)}
            onChangeComplete={(v: number) => changeCompression({ quality: v })}
          />
        </SettingRow>
        <SettingRow indent label={t("settings.editor.outputFormat")}>
          <Segmented
            disabled={off}
            value={compression.outputFormat}
            onChange={(v) => changeCompression({ outputFormat: v as "original" | "webp" })}
            options={[
              { value: "original", label: t("settings.editor.outputFormatOriginal") },
              { value: "webp", label: "WebP" },
            ]}
          />
        </SettingRow>
        <SettingRow indent label={t("settings.editor.maxDimension")}>
          <InputNumber
            min={320}
            max={7680}
            step={160}
            disabled={off || keepSize}
            value={keepSize ? DEFAULT_MAX_DIMENSION : compression.maxDimension}
            onChange={(v) => {
              if (typeof v === "number" && Number.isFinite(v)) changeCompression({ maxDimension: v });
            }}
          />
        </SettingRow>
        <SettingRow indent label={t("settings.editor.keepSize")} hint={t("settings.editor.keepSizeHint")}>
          <Switch
            disabled={off}
            checked={keepSize}
            onChange={(v) => changeCompression(keepSizeChange(v, lastDimension.current))}
          />
        </SettingRow>
        <SettingRow indent label={t("settings.editor.keepExif")} hint={t("settings.editor.keepExifHint")}>
          <Switch
            disabled={off || compression.outputFormat === "webp"}
            checked={compression.keepExif}
            onChange={(v) => changeCompression({ keepExif: v })}
          />
        </SettingRow>
      </div>
      <SettingRow label={t("settings.codeHighlightTheme")}>
        <div className="settings-row__select">
          <CodeThemeSelect />
        </div>
      </SettingRow>
    </div>
  );
}
