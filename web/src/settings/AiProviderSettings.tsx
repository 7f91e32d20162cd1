// The assistant's service in the settings dialog: the provider, its model,
// the API key (kept in the desktop's keyring, never in the preferences),
// the connection test, and the user's own endpoints.
import { Alert, AutoComplete, Button, Input, Select } from "antd";
import { useEffect, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { isConnectAdmitted, originOf } from "../ai/connectPolicy";
import { aiCredentialStore } from "../ai/credentialStore";
import { AiTransportError, listModels, streamChat } from "../ai/transport";
import {
  AI_PROTOCOLS,
  AI_VENDORS,
  customProvidersOf,
  findAiVendor,
  resolveAiProvider,
  type AiCustomProvider,
  type AiProtocol,
} from "../ai/vendors";
import type { AiPreferences } from "../preferences/preferences";
import { reloadPage } from "../ui/platform/reload";
import { SettingRow } from "./SettingRow";
import { scopedLog } from "../base/logger";
const log = scopedLog("AI");

const TIMEOUT_MS = 20000;

type TestResult = { ok: true } | { ok: false; message: string } | null;

/** "custom:" + the name in lower case, runs of other characters as "-". */
export function customProviderId(name: string): string {
  const slug = name
    .toLowerCase()
    .replace(/[^a-z0-9]+/g, "-")
    .replace(/^-+|-+$/g, "");
  return `custom:${slug || "provider"}`;
}

export function AiProviderSettings({ ai, write }: { ai: AiPreferences; write(change: Partial<AiPreferences>): void }) {
  const { t } = useTranslation("editor");
  const customs = customProvidersOf(ai);
  const provider = resolveAiProvider(ai, (key) => t(key));
  const [key, setKey] = useState("");
  const [keyError, setKeyError] = useState<string | null>(null);
  const [models, setModels] = useState<string[]>([]);
  const [testing, setTesting] = useState(false);
  const [result, setResult] = useState<TestResult>(null);
  const [form, setForm] = useState({ name: "", baseURL: "", protocol: "openai-chat" as AiProtocol, model: "" });
  const loadedFor = useRef<string | null>(null);
  // Whether the user typed in the field since the provider was chosen: a
  // stored key that arrives later must not replace what they typed.
  const typed = useRef(false);

  // The stored key of the chosen provider goes into the field.
  useEffect(() => {
    const ref = provider?.credentialRef ?? null;
    if (loadedFor.current === ref) return;
    loadedFor.current = ref;
    typed.current = false;
    setKey("");
    setKeyError(null);
    if (!ref) return;
    aiCredentialStore.get(ref).then(
      (stored) => {
        if (loadedFor.current === ref && !typed.current) setKey(stored ?? "");
      },
      (error: Error) => {
        if (loadedFor.current === ref) setKeyError(error.message);
      },
    );
  }, [provider?.credentialRef]);

  const choose = (id: string) => {
    const custom = customs.find((p) => p.id === id);
    write({ providerId: id, model: custom ? custom.model : (findAiVendor(id)?.defaultModel ?? "") });
    setResult(null);
    setModels([]);
  };

  const setModel = (model: string) => {
    const custom = customs.find((p) => p.id === ai.providerId);
    write({
      model,
      ...(custom ? { customProviders: customs.map((p) => (p.id === custom.id ? { ...p, model } : p)) } : {}),
    });
  };

  const saveKey = async (text: string): Promise<boolean> => {
    if (!provider) return false;
    try {
      await aiCredentialStore.set(provider.credentialRef, text);
      setKeyError(null);
      return true;
    } catch (error) {
      setKeyError(error instanceof Error ? error.message : String(error));
      return false;
    }
  };

  const fetchModels = async () => {
    if (!provider) return;
    const abort = new AbortController();
    const timer = setTimeout(() => abort.abort(), TIMEOUT_MS);
    try {
      const stored = key.trim() || (await aiCredentialStore.get(provider.credentialRef)) || "";
      setModels(await listModels(provider, stored, abort.signal));
    } catch (error) {
      log.warn("fetch models failed:", error instanceof Error ? error.message : error);
    } finally {
      clearTimeout(timer);
    }
  };

  const test = async () => {
    if (!provider) return;
    setTesting(true);
    setResult(null);
    const abort = new AbortController();
    const timer = setTimeout(() => abort.abort(), TIMEOUT_MS);
    try {
      const typed = key.trim();
      const usable = typed || (await aiCredentialStore.get(provider.credentialRef).catch(() => null));
      if (!usable) {
        setResult({ ok: false, message: t("ai.error.auth") });
        return;
      }
      if (!isConnectAdmitted(provider.baseURL)) {
        setResult({ ok: false, message: t("ai.panel.originNotAdmitted") });
        return;
      }
      for await (const event of streamChat(
        provider,
        usable,
        { system: "", user: "ping", temperature: 0 },
        abort.signal,
      )) {
        if (event.type === "done") break;
      }
      if (typed && !(await saveKey(typed))) return;
      setResult({ ok: true });
    } catch (error) {
      const kind = error instanceof AiTransportError ? error.kind : "unknown";
      log.warn("connection test failed:", kind);
      setResult({ ok: false, message: t(`ai.error.${kind}`) });
    } finally {
      clearTimeout(timer);
      setTesting(false);
    }
  };

  const addCustom = () => {
    const name = form.name.trim();
    const baseURL = form.baseURL.trim().replace(/\/+$/, "");
    if (!name || !baseURL) return;
    const entry: AiCustomProvider = {
      id: customProviderId(name),
      name,
      protocol: form.protocol,
      baseURL,
      model: form.model.trim(),
    };
    write({
      customProviders: [...customs.filter((p) => p.id !== entry.id), entry],
      providerId: entry.id,
      model: entry.model,
    });
    setForm({ name: "", baseURL: "", protocol: "openai-chat", model: "" });
    setResult(null);
    setModels([]);
  };

  const removeCustom = (id: string) => {
    write({
      customProviders: customs.filter((p) => p.id !== id),
      ...(ai.providerId === id ? { providerId: "", model: "" } : {}),
    });
  };

  const modelOptions = [...new Set([ai.model, ...models].filter(Boolean))].map((m) => ({ value: m }));
  const needsReload = provider && originOf(provider.baseURL) !== null && !isConnectAdmitted(provider.baseURL);

  return (
    <div className="settings-ai-provider" data-testid="settings-ai-provider">
      <SettingRow label={t("ai.settings.vendor")}>
        <Select
          size="small"
          style={{ minWidth: 220 }}
          value={ai.providerId || undefined}
          data-testid="ai-vendor"
          onChange={choose}
          options={[
            ...AI_VENDORS.map((v) => ({ value: v.id, label: t(v.nameKey) })),
            ...customs.map((p) => ({ value: p.id, label: `${p.name}（${t("ai.settings.custom")}）` })),
          ]}
        />
      </SettingRow>
      {provider ? (
        <>
          {provider.corsHint ? <Alert type="info" showIcon message={provider.corsHint} /> : null}
          <SettingRow label={t("ai.settings.model")}>
            <AutoComplete
              size="small"
              style={{ minWidth: 220 }}
              value={ai.model}
              placeholder={t("ai.settings.modelPlaceholder")}
              options={modelOptions}
              onChange={(v: string) => setModel(v)}
            />
            <Button size="small" onClick={() => void fetchModels()}>
              {t("ai.settings.fetchModels")}
            </Button>
          </SettingRow>
          <form className="settings-ai-key" autoComplete="off" onSubmit={(e) => e.preventDefault()}>
            <input type="text" name="username" autoComplete="username" value={provider.id} readOnly hidden />
            <SettingRow label={t("ai.settings.apiKey")}>
              <Input.Password
                size="small"
                style={{ minWidth: 220 }}
                value={key}
                data-testid="ai-api-key"
                autoComplete="new-password"
                placeholder={t("ai.settings.apiKeyPlaceholder")}
                onChange={(e) => {
                  typed.current = true;
                  setKey(e.target.value);
                }}
                onBlur={() => {
                  const trimmed = key.trim();
                  if (trimmed) void saveKey(trimmed);
                }}
              />
              <Button size="small" loading={testing} data-testid="ai-test" onClick={() => void test()}>
                {testing ? t("ai.settings.testing") : t("ai.settings.test")}
              </Button>
            </SettingRow>
          </form>
          {keyError ? <Alert type="error" showIcon message={keyError} data-testid="ai-key-error" /> : null}
          {result ? (
            <Alert
              type={result.ok ? "success" : "error"}
              showIcon
              data-testid="ai-test-result"
              data-ok={String(result.ok)}
              message={result.ok ? t("ai.settings.testOk") : result.message}
            />
          ) : null}
          {needsReload ? (
            <Alert
              type="warning"
              showIcon
              message={t("ai.settings.reloadToConnect")}
              action={
                <Button size="small" onClick={() => reloadPage()}>
                  {t("ai.settings.reload")}
                </Button>
              }
            />
          ) : null}
        </>
      ) : null}
      <div className="settings-ai-custom">
        <div className="settings-row__label">{t("ai.settings.custom")}</div>
        {customs.map((p) => (
          <div key={p.id} className="settings-ai-custom__item" data-provider={p.id}>
            <span>{p.name}</span>
            <span className="settings-row__hint">{p.baseURL}</span>
            <Button size="small" danger type="link" onClick={() => removeCustom(p.id)}>
              {t("ai.settings.customForm.delete")}
            </Button>
          </div>
        ))}
        <div className="settings-ai-custom__form" data-testid="ai-custom-form">
          <Input
            size="small"
            placeholder={t("ai.settings.customForm.name")}
            value={form.name}
            data-field="name"
            onChange={(e) => setForm({ ...form, name: e.target.value })}
          />
          <Input
            size="small"
            placeholder={t("ai.settings.customForm.baseURL")}
            value={form.baseURL}
            data-field="baseURL"
            onChange={(e) => setForm({ ...form, baseURL: e.target.value })}
          />
          <Select
            size="small"
            value={form.protocol}
            onChange={(protocol: AiProtocol) => setForm({ ...form, protocol })}
            options={AI_PROTOCOLS.map((p) => ({ value: p, label: p }))}
            aria-label={t("ai.settings.customForm.protocol")}
          />
          <Input
            size="small"
            placeholder={t("ai.settings.customForm.model")}
            value={form.model}
            data-field="model"
            onChange={(e) => setForm({ ...form, model: e.target.value })}
          />
          <Button size="small" data-testid="ai-custom-add" onClick={addCustom}>
            {t("ai.settings.customForm.add")}
          </Button>
        </div>
      </div>
    </div>
  );
}
