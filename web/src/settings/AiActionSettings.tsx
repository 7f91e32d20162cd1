// The assistant's actions in the settings dialog: the user's own actions
// (listed, edited, started from a template) and the overrides of the
// built-in prompts. Every save goes into the preference at once.
import { Button, Checkbox, Input, InputNumber, Select, Switch, Tooltip } from "antd";
import type { TextAreaRef } from "antd/es/input/TextArea";
import { useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import {
  AI_CAPABILITY_TEMPLATES,
  AI_PLACEHOLDERS,
  allowedSurfaces,
  emptyActionDraft,
  insertAtCaret,
  saveActionDraft,
  saveOverride,
  type AiActionDraft,
} from "../ai/actionEditing";
import { AI_ACTIONS, AI_SURFACES, customActionOf, type AiSurface } from "../ai/actions";
import { getLanguage } from "../i18n";
import type { AiPreferences } from "../preferences/preferences";
import { SettingRow } from "./SettingRow";

const SURFACE_KEYS: Record<AiSurface, string> = {
  slash: "ai.settings.surface.slash",
  toolbar: "ai.settings.surface.toolbar",
  "context-menu": "ai.settings.surface.contextMenu",
};

type Write = (change: Partial<AiPreferences>) => void;

export function AiActionSettings({ ai, write }: { ai: AiPreferences; write: Write }) {
  return (
    <>
      <CustomActions ai={ai} write={write} />
      <BuiltInOverrides ai={ai} write={write} />
    </>
  );
}

function CustomActions({ ai, write }: { ai: AiPreferences; write: Write }) {
  const { t } = useTranslation("editor");
  const [draft, setDraft] = useState<AiActionDraft>(emptyActionDraft);
  const entries = Array.isArray(ai.customActions) ? ai.customActions : [];
  const actions = entries.map(customActionOf).filter((a) => a !== null);
  const zh = getLanguage().startsWith("zh");

  const save = () => {
    const saved = saveActionDraft(entries, draft);
    if (!saved) return;
    write({ customActions: saved.actions });
    setDraft(emptyActionDraft());
  };

  return (
    <div className="settings-ai-actions" data-testid="ai-custom-actions">
      <div className="settings-row__label">{t("ai.settings.customActions")}</div>
      {actions.map((action) => (
        <div key={action.id} className="settings-ai-custom__item" data-action={action.id}>
          <span>{action.label}</span>
          <span className="settings-row__hint">{action.surfaces.map((s) => t(SURFACE_KEYS[s])).join(" / ")}</span>
          <Button
            size="small"
            type="link"
            onClick={() =>
              setDraft({
                id: action.id,
                label: action.label ?? "",
                systemPrompt: action.systemPrompt,
                userPromptTemplate: action.userPromptTemplate,
                surfaces: action.surfaces,
                requiresSelection: action.requiresSelection,
                temperature: action.temperature ?? null,
              })
            }
          >
            {t("ai.settings.actionForm.edit")}
          </Button>
          <Button
            size="small"
            type="link"
            danger
            onClick={() => {
              write({ customActions: entries.filter((e) => customActionOf(e)?.id !== action.id) });
              if (draft.id === action.id) setDraft(emptyActionDraft());
            }}
          >
            {t("ai.settings.customForm.delete")}
          </Button>
        </div>
      ))}
      <div className="settings-ai-actions__form" data-testid="ai-action-form">
        <SettingRow label={t("ai.settings.capabilityTemplate")} hint={t("ai.settings.capabilityTemplateHint")}>
          <Select
            size="small"
            className="settings-row__select"
            value={null}
            placeholder={t("ai.settings.capabilityTemplate")}
            options={AI_CAPABILITY_TEMPLATES.map((c) => ({
              value: c.id,
              label: t(`ai.settings.capabilityTemplates.${c.id}`),
            }))}
            onChange={(id: string) => {
              const chosen = AI_CAPABILITY_TEMPLATES.find((c) => c.id === id);
              if (!chosen) return;
              const texts = zh ? chosen.zh : chosen.en;
              setDraft((d) => ({
                ...d,
                label: t(`ai.settings.capabilityTemplates.${chosen.id}`),
                systemPrompt: texts.system,
                userPromptTemplate: texts.template,
                requiresSelection: true,
                surfaces: allowedSurfaces(d.surfaces, true),
              }));
            }}
          />
        </SettingRow>
        <Input
          size="small"
          data-field="label"
          placeholder={t("ai.settings.customForm.name")}
          value={draft.label}
          onChange={(e) => setDraft({ ...draft, label: e.target.value })}
        />
        <PromptFields
          system={draft.systemPrompt}
          template={draft.userPromptTemplate}
          systemHint={t("ai.settings.actionSystemHint")}
          onSystem={(systemPrompt) => setDraft((d) => ({ ...d, systemPrompt }))}
          onTemplate={(userPromptTemplate) => setDraft((d) => ({ ...d, userPromptTemplate }))}
        />
        <SettingRow label={t("ai.settings.actionForm.surfaces")}>
          <Checkbox.Group
            value={draft.surfaces}
            onChange={(values) =>
              setDraft({ ...draft, surfaces: allowedSurfaces(values as AiSurface[], draft.requiresSelection) })
            }
            options={AI_SURFACES.map((s) => ({
              value: s,
              label: t(SURFACE_KEYS[s]),
              disabled: s === "slash" && draft.requiresSelection,
            }))}
          />
        </SettingRow>
        <SettingRow label={t("ai.settings.actionForm.requiresSelection")}>
          <Switch
            size="small"
            checked={draft.requiresSelection}
            onChange={(requiresSelection) =>
              setDraft({ ...draft, requiresSelection, surfaces: allowedSurfaces(draft.surfaces, requiresSelection) })
            }
          />
        </SettingRow>
        <TemperatureRow value={draft.temperature} onChange={(temperature) => setDraft({ ...draft, temperature })} />
        <div className="settings-ai-actions__buttons">
          <Button
            size="small"
            type="primary"
            data-testid="ai-action-save"
            disabled={!draft.label.trim() || !draft.userPromptTemplate.trim()}
            onClick={save}
          >
            {t("ai.settings.actionForm.save")}
          </Button>
          {draft.id ? (
            <Button size="small" onClick={() => setDraft(emptyActionDraft())}>
              {t("ai.panel.cancel")}
            </Button>
          ) : null}
        </div>
      </div>
    </div>
  );
}

function BuiltInOverrides({ ai, write }: { ai: AiPreferences; write: Write }) {
  const { t } = useTranslation("editor");
  const overrides = (
    typeof ai.actionOverrides === "object" && ai.actionOverrides !== null ? ai.actionOverrides : {}
  ) as Record<string, unknown>;
  const [actionId, setActionId] = useState<string | null>(null);
  const [fields, setFields] = useState({
    systemPrompt: "",
    userPromptTemplate: "",
    temperature: null as number | null,
  });

  const pick = (id: string) => {
    const current = (overrides[id] ?? {}) as {
      systemPrompt?: unknown;
      userPromptTemplate?: unknown;
      temperature?: unknown;
    };
    setActionId(id);
    setFields({
      systemPrompt: typeof current.systemPrompt === "string" ? current.systemPrompt : "",
      userPromptTemplate: typeof current.userPromptTemplate === "string" ? current.userPromptTemplate : "",
      temperature: typeof current.temperature === "number" ? current.temperature : null,
    });
  };

  return (
    <div className="settings-ai-actions" data-testid="ai-overrides">
      <SettingRow label={t("ai.settings.overrideBuiltin")} hint={t("ai.settings.overrideBuiltinHint")}>
        <Select
          size="small"
          className="settings-row__select"
          value={actionId ?? undefined}
          placeholder={t("ai.settings.overrideBuiltinSelect")}
          options={AI_ACTIONS.map((a) => ({
            value: a.id,
            label: `${t(a.labelKey ?? "")}${overrides[a.id] ? " ✓" : ""}`,
          }))}
          onChange={pick}
        />
      </SettingRow>
      {actionId ? (
        <div className="settings-ai-actions__form">
          <PromptFields
            system={fields.systemPrompt}
            template={fields.userPromptTemplate}
            onSystem={(systemPrompt) => setFields((f) => ({ ...f, systemPrompt }))}
            onTemplate={(userPromptTemplate) => setFields((f) => ({ ...f, userPromptTemplate }))}
          />
          <TemperatureRow
            value={fields.temperature}
            onChange={(temperature) => setFields({ ...fields, temperature })}
          />
          <div className="settings-ai-actions__buttons">
            <Button
              size="small"
              type="primary"
              onClick={() => write({ actionOverrides: saveOverride(overrides, actionId, fields) })}
            >
              {t("ai.settings.actionForm.save")}
            </Button>
            {overrides[actionId] ? (
              <Button
                size="small"
                onClick={() => {
                  write({
                    actionOverrides: saveOverride(overrides, actionId, {
                      systemPrompt: "",
                      userPromptTemplate: "",
                      temperature: null,
                    }),
                  });
                  setFields({ systemPrompt: "", userPromptTemplate: "", temperature: null });
                }}
              >
                {t("ai.settings.overrideReset")}
              </Button>
            ) : null}
          </div>
        </div>
      ) : null}
    </div>
  );
}

/** The system prompt and the template, with buttons that put a placeholder at the template's caret. */
function PromptFields({
  system,
  template,
  systemHint,
  onSystem,
  onTemplate,
}: {
  system: string;
  template: string;
  systemHint?: string;
  onSystem(text: string): void;
  onTemplate(text: string): void;
}) {
  const { t } = useTranslation("editor");
  // The caret of the template field, for the text it was taken in; a text
  // filled in from elsewhere (a template, another action) takes the
  // placeholder at its end.
  const caret = useRef({ text: template, start: template.length, end: template.length });
  const field = useRef<TextAreaRef | null>(null);
  const track = (area: HTMLTextAreaElement) => {
    caret.current = { text: area.value, start: area.selectionStart, end: area.selectionEnd };
  };

  const insert = (placeholder: string) => {
    const known = caret.current.text === template;
    const next = insertAtCaret(
      template,
      placeholder,
      known ? caret.current.start : template.length,
      known ? caret.current.end : template.length,
    );
    onTemplate(next.text);
    caret.current = { text: next.text, start: next.caret, end: next.caret };
    requestAnimationFrame(() => {
      const area = field.current?.resizableTextArea?.textArea;
      area?.focus();
      area?.setSelectionRange(next.caret, next.caret);
    });
  };

  return (
    <>
      <div className="settings-ai-actions__field">
        <div className="settings-row__label">{t("ai.settings.actionForm.system")}</div>
        {systemHint ? <div className="settings-row__hint">{systemHint}</div> : null}
        <Input.TextArea
          data-field="systemPrompt"
          autoSize={{ minRows: 2, maxRows: 6 }}
          value={system}
          onChange={(e) => onSystem(e.target.value)}
        />
      </div>
      <div className="settings-ai-actions__field">
        <div className="settings-row__label">{t("ai.settings.actionForm.prompt")}</div>
        <div className="settings-row__hint">{t("ai.settings.actionForm.promptHint")}</div>
        <Input.TextArea
          ref={field}
          data-field="userPromptTemplate"
          autoSize={{ minRows: 3, maxRows: 10 }}
          value={template}
          onChange={(e) => {
            onTemplate(e.target.value);
            track(e.target);
          }}
          onSelect={(e) => track(e.currentTarget)}
        />
        <div className="settings-ai-actions__placeholders" aria-label={t("ai.settings.insertPlaceholder")}>
          <span className="settings-row__hint">{t("ai.settings.insertPlaceholder")}</span>
          {AI_PLACEHOLDERS.map((p) => (
            <Tooltip key={p.text} title={t(`ai.settings.placeholders.${p.descriptionKey}`)}>
              <Button
                size="small"
                data-placeholder={p.text}
                onMouseDown={(e) => e.preventDefault()}
                onClick={() => insert(p.text)}
              >
                {p.text}
              </Button>
            </Tooltip>
          ))}
        </div>
      </div>
    </>
  );
}

function TemperatureRow({ value, onChange }: { value: number | null; onChange(value: number | null): void }) {
  const { t } = useTranslation("editor");
  return (
    <SettingRow label={t("ai.settings.actionForm.temperature")} hint={t("ai.settings.temperatureOptional")}>
      <InputNumber
        size="small"
        min={0}
        max={2}
        step={0.1}
        value={value}
        onChange={(v) => onChange(typeof v === "number" && Number.isFinite(v) ? v : null)}
      />
    </SettingRow>
  );
}
