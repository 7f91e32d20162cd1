// Streaming a chat answer from the configured provider with fetch and a
// streamed body: the request, the failure kinds, the framing of the events
// and the model listing. No address is ever logged (one protocol carries
// the key in it) and no key reaches an error's message.
import {
  buildChatRequest,
  buildModelsRequest,
  modelNamesOf,
  parseEventData,
  protocolOf,
  type ChatRequest,
  type StreamEvent,
} from "./protocols";
import { createSseFramer } from "./sse";
import type { AiProviderConfig } from "./vendors";

export type AiErrorKind = "auth" | "model" | "rate" | "server" | "unknown" | "cors" | "network" | "aborted";

export class AiTransportError extends Error {
  readonly kind: AiErrorKind;
  readonly status?: number;
  constructor(kind: AiErrorKind, message: string, status?: number) {
    super(message);
    this.name = "AiTransportError";
    this.kind = kind;
    if (status !== undefined) this.status = status;
  }
}

export type Fetch = (input: string, init: RequestInit) => Promise<Response>;

const CORS_MESSAGE = "Network request failed. This endpoint most likely does not allow direct browser access.";

/** The kind of a status that is not OK. */
export function kindOfStatus(status: number): AiErrorKind {
  if (status === 401 || status === 403) return "auth";
  if (status === 404) return "model";
  if (status === 429) return "rate";
  if (status >= 500) return "server";
  return "unknown";
}

/** The message of a failed answer's body: error.message, else message, else (not JSON) the text's first 200 characters, else "HTTP <status>". */
export function messageOfErrorBody(text: string, status: number): string {
  let json: unknown;
  try {
    json = JSON.parse(text);
  } catch {
    return text ? text.slice(0, 200) : `HTTP ${status}`;
  }
  if (json && typeof json === "object") {
    const { error, message } = json as { error?: { message?: unknown }; message?: unknown };
    if (error && typeof error === "object" && typeof error.message === "string" && error.message) return error.message;
    if (typeof message === "string" && message) return message;
  }
  return `HTTP ${status}`;
}

/** The failure of a request that could not be made. */
export function requestFailure(error: unknown, signal: AbortSignal | undefined, corsHint?: string): AiTransportError {
  if (signal?.aborted || (error instanceof DOMException && error.name === "AbortError"))
    return new AiTransportError("aborted", "Request aborted by user");
  if (error instanceof TypeError)
    return new AiTransportError("cors", corsHint ? `${CORS_MESSAGE} ${corsHint}` : CORS_MESSAGE);
  const message = error instanceof Error && error.message ? error.message : "Network error";
  return new AiTransportError("network", message);
}

/** Removes the key from a text before it reaches an error (a server may echo it). */
function withoutKey(text: string, key: string): string {
  return key ? text.split(key).join("***") : text;
}

export async function* streamChat(
  config: AiProviderConfig,
  key: string,
  request: ChatRequest,
  signal?: AbortSignal,
  fetchImpl: Fetch = (input, init) => fetch(input, init),
): AsyncGenerator<StreamEvent> {
  const http = buildChatRequest(config, key, request);
  let response: Response;
  try {
    response = await fetchImpl(http.url, { method: "POST", headers: http.headers, body: http.body, signal });
  } catch (error) {
    throw requestFailure(error, signal, config.corsHint);
  }
  if (!response.ok) {
    let text = "";
    try {
      text = await response.text();
    } catch {
      // The status alone tells what went wrong.
    }
    throw new AiTransportError(
      kindOfStatus(response.status),
      withoutKey(messageOfErrorBody(text, response.status), key),
      response.status,
    );
  }
  if (!response.body) throw new AiTransportError("unknown", "Response has no body");
  const protocol = protocolOf(config);
  const reader = response.body.getReader();
  const decoder = new TextDecoder("utf-8");
  const framer = createSseFramer();
  try {
    for (;;) {
      let chunk: ReadableStreamReadResult<Uint8Array>;
      try {
        chunk = await reader.read();
      } catch (error) {
        throw requestFailure(error, signal, config.corsHint);
      }
      if (chunk.done) break;
      for (const data of framer.push(decoder.decode(chunk.value, { stream: true }))) {
        const event = parseEventData(protocol, data);
        if (event) yield event;
      }
    }
    for (const data of framer.push(decoder.decode())) {
      const event = parseEventData(protocol, data);
      if (event) yield event;
    }
    for (const data of framer.flush()) {
      const event = parseEventData(protocol, data);
      if (event) yield event;
    }
  } finally {
    // Also when the consumer stops early: the connection is released.
    reader.cancel().catch(() => undefined);
  }
}

/** The provider's model names; empty on any problem. */
export async function listModels(
  config: AiProviderConfig,
  key: string,
  signal?: AbortSignal,
  fetchImpl: Fetch = (input, init) => fetch(input, init),
): Promise<string[]> {
  try {
    const { url, headers } = buildModelsRequest(config, key);
    const response = await fetchImpl(url, { method: "GET", headers, signal });
    if (!response.ok) return [];
    return modelNamesOf(await response.json());
  } catch {
    return [];
  }
}
