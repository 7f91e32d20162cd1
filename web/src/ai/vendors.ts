// The chat services the assistant can talk to: the built-in vendors, the
// user's custom endpoints, and the resolution of the configured one.
import { translate } from "../i18n";
import { getPreference, type AiPreferences } from "../preferences/preferences";

export type AiProtocol = "openai-chat" | "anthropic-messages" | "gemini-generate";
export const AI_PROTOCOLS: readonly AiProtocol[] = ["openai-chat", "anthropic-messages", "gemini-generate"];

export interface AiVendor {
  id: string;
  nameKey: string;
  protocol: AiProtocol;
  baseURL: string;
  defaultModel: string;
  corsHintKey?: string;
}

export interface AiCustomProvider {
  id: string;
  name: string;
  protocol: AiProtocol;
  baseURL: string;
  model: string;
}

export interface AiProviderConfig {
  id: string;
  name: string;
  protocol: AiProtocol;
  baseURL: string;
  model: string;
  credentialRef: string;
  extraHeaders?: Record<string, string>;
  corsHint?: string;
}

const vendor = (
  id: string,
  protocol: AiProtocol,
  baseURL: string,
  defaultModel: string,
  corsHintKey?: string,
): AiVendor => ({
  id,
  nameKey: `editor:ai.vendor.${id}`,
  protocol,
  baseURL,
  defaultModel,
  ...(corsHintKey ? { corsHintKey } : {}),
});

// Every origin here is also admitted by the page's content-security policy
// (index.html); a test keeps the two lists in step.
export const AI_VENDORS: readonly AiVendor[] = [
  vendor("deepseek", "openai-chat", "https://api.deepseek.com/v1", "deepseek-chat"),
  vendor("moonshot", "openai-chat", "https://api.moonshot.cn/v1", "moonshot-v1-8k"),
  vendor("zhipu", "openai-chat", "https://open.bigmodel.cn/api/paas/v4", "glm-4-flash"),
  vendor("qwen", "openai-chat", "https://dashscope.aliyuncs.com/compatible-mode/v1", "qwen-plus"),
  vendor("openai", "openai-chat", "https://api.openai.com/v1", "gpt-4o-mini"),
  vendor("groq", "openai-chat", "https://api.groq.com/openai/v1", "llama-3.3-70b-versatile"),
  vendor(
    "anthropic",
    "anthropic-messages",
    "https://api.anthropic.com/v1",
    "claude-3-5-sonnet-latest",
    "editor:ai.corsHint.anthropic",
  ),
  vendor("ollama", "openai-chat", "http://127.0.0.1:11434/v1", "qwen2.5", "editor:ai.corsHint.ollama"),
];

export function findAiVendor(id: string): AiVendor | undefined {
  return AI_VENDORS.find((v) => v.id === id);
}

export const credentialRefOf = (providerId: string): string => `provider:${providerId}`;

const ANTHROPIC_BROWSER_HEADER = { "anthropic-dangerous-direct-browser-access": "true" };

function isProtocol(value: unknown): value is AiProtocol {
  return typeof value === "string" && (AI_PROTOCOLS as readonly string[]).includes(value);
}

/** The custom providers of the preference that have the fields a provider needs. */
export function customProvidersOf(ai: Pick<AiPreferences, "customProviders">): AiCustomProvider[] {
  const list = Array.isArray(ai.customProviders) ? ai.customProviders : [];
  return list.flatMap((entry) => {
    if (!entry || typeof entry !== "object") return [];
    const p = entry as Record<string, unknown>;
    if (typeof p.id !== "string" || !p.id || typeof p.baseURL !== "string") return [];
    return [
      {
        id: p.id,
        name: typeof p.name === "string" ? p.name : p.id,
        protocol: isProtocol(p.protocol) ? p.protocol : "openai-chat",
        baseURL: p.baseURL,
        model: typeof p.model === "string" ? p.model : "",
      },
    ];
  });
}

/** The configured provider, or null when none is chosen or it no longer exists. */
export function resolveAiProvider(
  ai: AiPreferences = getPreference("ai"),
  t: (key: string) => string = (key) => translate(key),
): AiProviderConfig | null {
  const id = ai.providerId;
  if (!id) return null;
  const custom = customProvidersOf(ai).find((p) => p.id === id);
  if (custom) {
    return {
      ...custom,
      credentialRef: credentialRefOf(id),
      ...(custom.protocol === "anthropic-messages" ? { extraHeaders: { ...ANTHROPIC_BROWSER_HEADER } } : {}),
    };
  }
  const builtIn = findAiVendor(id);
  if (!builtIn) return null;
  const model = typeof ai.model === "string" ? ai.model.trim() : "";
  return {
    id,
    name: t(builtIn.nameKey),
    protocol: builtIn.protocol,
    baseURL: builtIn.baseURL,
    model: model || builtIn.defaultModel,
    credentialRef: credentialRefOf(id),
    ...(builtIn.protocol === "anthropic-messages" ? { extraHeaders: { ...ANTHROPIC_BROWSER_HEADER } } : {}),
    ...(builtIn.corsHintKey ? { corsHint: t(builtIn.corsHintKey) } : {}),
  };
}
