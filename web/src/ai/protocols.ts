// The three request protocols: how a chat request becomes an HTTP request,
// and how the data of one streamed event becomes a stream event.
import type { AiProtocol, AiProviderConfig } from "./vendors";

export interface ChatRequest {
  system: string;
  user: string;
  temperature: number;
}

export type StreamEvent = { type: "delta"; text: string } | { type: "usage"; totalTokens: number } | { type: "done" };

export interface HttpRequest {
  url: string;
  headers: Record<string, string>;
  body: string;
}

const JSON_TYPE = { "Content-Type": "application/json" };

export const trimSlash = (url: string): string => url.replace(/\/+$/, "");

function withSuffix(base: string, suffix: string): string {
  const trimmed = trimSlash(base);
  return trimmed.endsWith(suffix) ? trimmed : trimmed + suffix;
}

export function protocolOf(config: Pick<AiProviderConfig, "protocol">): AiProtocol {
  return config.protocol === "anthropic-messages" || config.protocol === "gemini-generate"
    ? config.protocol
    : "openai-chat";
}

/** The headers a protocol authenticates with, the provider's extra headers last. */
export function headersFor(config: AiProviderConfig, key: string): Record<string, string> {
  switch (protocolOf(config)) {
    case "anthropic-messages":
      return {
        ...JSON_TYPE,
        "x-api-key": key,
        "anthropic-version": "2023-06-01",
        "anthropic-dangerous-direct-browser-access": "true",
        ...config.extraHeaders,
      };
    case "gemini-generate":
      return { ...JSON_TYPE };
    default:
      return { ...JSON_TYPE, Authorization: `Bearer ${key}`, ...config.extraHeaders };
  }
}

export function buildChatRequest(config: AiProviderConfig, key: string, request: ChatRequest): HttpRequest {
  const headers = headersFor(config, key);
  switch (protocolOf(config)) {
    case "anthropic-messages": {
      const body: Record<string, unknown> = {
        model: config.model,
        max_tokens: 4096,
        system: request.system,
        messages: [{ role: "user", content: request.user }],
        stream: true,
      };
      if (typeof request.temperature === "number" && Number.isFinite(request.temperature))
        body.temperature = request.temperature;
      return { url: withSuffix(config.baseURL, "/messages"), headers, body: JSON.stringify(body) };
    }
    case "gemini-generate":
      return {
        // The key travels in the query: this address is never logged.
        url: `${trimSlash(config.baseURL)}/models/${encodeURIComponent(config.model)}:streamGenerateContent?alt=sse&key=${encodeURIComponent(key)}`,
        headers,
        body: JSON.stringify({
          systemInstruction: { parts: [{ text: request.system }] },
          contents: [{ role: "user", parts: [{ text: request.user }] }],
          generationConfig: { temperature: request.temperature },
        }),
      };
    default:
      return {
        url: withSuffix(config.baseURL, "/chat/completions"),
        headers,
        body: JSON.stringify({
          model: config.model,
          stream: true,
          temperature: request.temperature,
          messages: [
            { role: "system", content: request.system },
            { role: "user", content: request.user },
          ],
        }),
      };
  }
}

const isRecord = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);
const isNumber = (v: unknown): v is number => typeof v === "number" && Number.isFinite(v);

/** The stream event one event's data carries under a protocol; null for nothing. */
export function parseEventData(protocol: AiProtocol, data: string): StreamEvent | null {
  if (data === "") return null;
  if (protocol === "openai-chat" && data === "[DONE]") return { type: "done" };
  let json: unknown;
  try {
    json = JSON.parse(data);
  } catch {
    return null;
  }
  if (!isRecord(json)) return null;
  if (protocol === "anthropic-messages") {
    const delta = isRecord(json.delta) ? json.delta : null;
    if (
      json.type === "content_block_delta" &&
      delta?.type === "text_delta" &&
      typeof delta.text === "string" &&
      delta.text
    )
      return { type: "delta", text: delta.text };
    if (json.type === "message_delta" && isRecord(json.usage) && isNumber(json.usage.output_tokens))
      return { type: "usage", totalTokens: json.usage.output_tokens };
    if (json.type === "message_stop") return { type: "done" };
    return null;
  }
  if (protocol === "gemini-generate") {
    const candidate = Array.isArray(json.candidates) && isRecord(json.candidates[0]) ? json.candidates[0] : null;
    const parts =
      candidate && isRecord(candidate.content) && Array.isArray(candidate.content.parts) ? candidate.content.parts : [];
    const text = parts.map((p) => (isRecord(p) && typeof p.text === "string" ? p.text : "")).join("");
    if (text) return { type: "delta", text };
    if (isRecord(json.usageMetadata) && isNumber(json.usageMetadata.totalTokenCount))
      return { type: "usage", totalTokens: json.usageMetadata.totalTokenCount };
    return null;
  }
  const choice = Array.isArray(json.choices) && isRecord(json.choices[0]) ? json.choices[0] : null;
  const content = choice && isRecord(choice.delta) ? choice.delta.content : undefined;
  if (typeof content === "string" && content) return { type: "delta", text: content };
  if (isRecord(json.usage) && isNumber(json.usage.total_tokens))
    return { type: "usage", totalTokens: json.usage.total_tokens };
  return null;
}

/** The model listing request of a protocol. */
export function buildModelsRequest(
  config: AiProviderConfig,
  key: string,
): { url: string; headers: Record<string, string> } {
  if (protocolOf(config) === "gemini-generate")
    return { url: `${trimSlash(config.baseURL)}/models?key=${encodeURIComponent(key)}`, headers: { ...JSON_TYPE } };
  return { url: `${trimSlash(config.baseURL)}/models`, headers: headersFor(config, key) };
}

/** Model names of a listing body: `models[].name` without "models/", or `data[].id`. */
export function modelNamesOf(body: unknown): string[] {
  if (!isRecord(body)) return [];
  if (Array.isArray(body.models))
    return body.models
      .map((m) => (isRecord(m) && typeof m.name === "string" ? m.name.replace(/^models\//, "") : ""))
      .filter(Boolean);
  if (Array.isArray(body.data))
    return body.data.map((m) => (isRecord(m) && typeof m.id === "string" ? m.id : "")).filter(Boolean);
  return [];
}
