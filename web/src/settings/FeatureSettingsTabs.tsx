// The AI tab. Its service rows (provider, model, the key in the desktop's
// keyring, the connection test, custom endpoints) and its actions (the
// user's own, overrides of the built-in prompts) are the assistant's own
// sections; the WeChat tab is the publishing client's.
import { Alert, Input, InputNumber, Select, Switch } from "antd";
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { getLanguage, LANGUAGE_NATIVE_NAMES, SUPPORTED_LANGUAGES } from "../i18n";
import { AiActionSettings } from "./AiActionSettings";
import { AiProviderSettings } from "./AiProviderSettings";
import { SettingRow, SettingsHeading } from "./SettingRow";
import { useRecordPreference } from "./usePreference";

const ROLE_PRESETS: ReadonlyArray<{ id: string; en: string; zh: string }> = [
  {
    id: "professional",
    en: "You are a meticulous technical writer. Prioritize clarity, precision, and consistency; avoid filler.",
    zh: "你是一位严谨的技术文档写作者。优先保证清晰、准确与一致，避免空话套话。",
  },
  {
    id: "popularizer",
    en: "You are an approachable science communicator. Use plain language and vivid analogies; keep it easy to read.",
    zh: "你是一位亲切的科普作者。用通俗的语言和生动的类比，让内容易于理解。",
  },
  {
    id: "enNative",
    en: "You are an English-native editor. Polish the phrasing so it reads naturally to a native speaker.",
    zh: "你是一位英语母语的润色编辑。请将用户的英文文本润色得更自然地道，读起来像母语者所写。",
  },
  {
    id: "formal",
    en: "You are writing in a formal Chinese official tone. Stay sober, objective, and use standard official wording.",
    zh: "你正在用正式的中文公文体写作。保持沉稳、客观，使用规范的公文用语。",
  },
];

const DEFAULT_TEMPERATURE = 0.3;

export function AiSettingsTab() {
  const { t } = useTranslation("shell");
  const [ai, write] = useRecordPreference("ai");
  const zh = getLanguage().startsWith("zh");
  return (
    <div className="settings-tab" data-testid="settings-ai">
      <SettingsHeading>{t("settings.ai.title")}</SettingsHeading>
      <SettingRow label={t("settings.ai.enable")} hint={t("settings.ai.enableDesc")}>
        <Switch checked={ai.enabled} onChange={(v) => write({ enabled: v })} />
      </SettingRow>
      {ai.enabled ? (
        <>
          {!ai.providerId ? <Alert type="info" showIcon message={t("settings.ai.providerRequired")} /> : null}
          <AiProviderSettings ai={ai} write={write} />
          <SettingRow label={t("settings.ai.globalPrompt")} hint={t("settings.ai.baseSystemHint")}>
            <Select
              size="small"
              placeholder={t("settings.ai.rolePreset")}
              value={null}
              style={{ minWidth: 160 }}
              onChange={(id: string) => {
                const preset = ROLE_PRESETS.find((p) => p.id === id);
                if (!preset) return;
                write({ baseSystem: zh ? preset.zh : preset.en });
              }}
              options={ROLE_PRESETS.map((p) => ({ value: p.id, label: t(`settings.ai.rolePresets.${p.id}`) }))}
            />
          </SettingRow>
          <BlurField
            multiline
            value={ai.baseSystem}
            placeholder={t("settings.ai.baseSystemPlaceholder")}
            onSave={(baseSystem) => write({ baseSystem })}
          />
          <SettingRow
            label={t("settings.ai.enforceOutputLanguage")}
            hint={ai.outputOptions.enforceOutputLanguage ? undefined : t("settings.ai.keepLangOffHint")}
          >
            <Switch
              checked={ai.outputOptions.enforceOutputLanguage}
              onChange={(v) => write({ outputOptions: { ...ai.outputOptions, enforceOutputLanguage: v } })}
            />
          </SettingRow>
          <SettingRow label={t("settings.ai.outputLanguage")} hint={t("settings.ai.outputLanguageHint")}>
            <Select
              size="small"
              style={{ minWidth: 160 }}
              value={ai.outputLanguage}
              onChange={(v: string) => write({ outputLanguage: v })}
              options={[
                { value: "follow-ui", label: t("settings.ai.followUi") },
                ...SUPPORTED_LANGUAGES.map((lang) => ({ value: lang, label: LANGUAGE_NATIVE_NAMES[lang] })),
              ]}
            />
          </SettingRow>
          <SettingRow label={t("settings.ai.contextWindow")} hint={t("settings.ai.contextWindowHint")}>
            <InputNumber
              size="small"
              min={100}
              max={4000}
              step={100}
              value={ai.contextWindow}
              onChange={(v) => {
                if (typeof v === "number" && Number.isFinite(v)) write({ contextWindow: v });
              }}
            />
          </SettingRow>
          <SettingRow label={t("settings.ai.defaultTemperature")} hint={t("settings.ai.defaultTemperatureHint")}>
            <InputNumber
              size="small"
              min={0}
              max={2}
              step={0.1}
              value={ai.temperature}
              onChange={(v) =>
                write({ temperature: typeof v === "number" && Number.isFinite(v) ? v : DEFAULT_TEMPERATURE })
              }
            />
          </SettingRow>
          <AiActionSettings ai={ai} write={write} />
        </>
      ) : null}
    </div>
  );
}

/** A text field saved (trimmed) when it loses focus. */
function BlurField({
  value,
  placeholder,
  multiline,
  onSave,
}: {
  value: string;
  placeholder?: string;
  multiline?: boolean;
  onSave(text: string): void;
}) {
  const [text, setText] = useState<string | null>(null);
  const props = {
    value: text ?? value,
    placeholder,
    onChange: (e: { target: { value: string } }) => setText(e.target.value),
    onBlur: () => {
      if (text === null) return;
      onSave(text.trim());
      setText(null);
    },
  };
  return multiline ? (
    <Input.TextArea autoSize={{ minRows: 2, maxRows: 6 }} {...props} />
  ) : (
    <Input size="small" {...props} />
  );
}
