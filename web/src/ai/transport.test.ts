import { describe, expect, it } from "vitest";
import { buildChatRequest, parseEventData } from "./protocols";
import { createSseFramer } from "./sse";
import {
  AiTransportError,
  kindOfStatus,
  listModels,
  messageOfErrorBody,
  requestFailure,
  streamChat,
  type Fetch,
} from "./transport";
import type { AiProviderConfig } from "./vendors";

const openai: AiProviderConfig = {
  id: "c",
  name: "c",
  protocol: "openai-chat",
  baseURL: "http://127.0.0.1:9/v1",
  model: "m",
  credentialRef: "provider:c",
};
const gemini: AiProviderConfig = { ...openai, protocol: "gemini-generate", baseURL: "https://g.example/v1beta/" };
const anthropic: AiProviderConfig = { ...openai, protocol: "anthropic-messages" };

function framed(pieces: string[]): string[] {
  const framer = createSseFramer();
  return [...pieces.flatMap((p) => framer.push(p)), ...framer.flush()];
}

describe("server-sent-event framing", () => {
  const cases: Array<[string, string[], string[]]> = [
    ["LF events", ["data: a\n\ndata: b\n\n"], ["a", "b"]],
    ["CR LF, split between CR and LF", ["data: a\r", "\n\r\ndata: b\r\n\r\n"], ["a", "b"]],
    ["lone CR", ["data: a\r\rdata: b\r\r"], ["a", "b"]],
    ["DATA: in any case, the first data line only, trimmed", ["event: x\nDaTa:  one \ndata: two\n\n"], ["one"]],
    ["an event without data is skipped", ["event: ping\n\n: comment\n\ndata: z\n\n"], ["z"]],
    ["split inside the field name", ["da", "ta: split\n", "\n"], ["split"]],
    ["leftover without a blank line is flushed", ["data: a\n\ndata: tail"], ["a", "tail"]],
    ["blank leftover gives nothing", ["data: a\n\n  \n"], ["a"]],
  ];
  it.each(cases)("%s", (_name, pieces, want) => expect(framed(pieces)).toEqual(want));
});

describe("the failure of a call", () => {
  it.each([
    [401, "auth"],
    [403, "auth"],
    [404, "model"],
    [429, "rate"],
    [500, "server"],
    [502, "server"],
    [400, "unknown"],
  ])("status %i is %s", (status, kind) => expect(kindOfStatus(status)).toBe(kind));

  it.each([
    ['{"error":{"message":"bad key"}}', 401, "bad key"],
    ['{"message":"no such model"}', 404, "no such model"],
    ['{"detail":"x"}', 400, "HTTP 400"],
    ["", 500, "HTTP 500"],
    ["<html>" + "x".repeat(300), 502, ("<html>" + "x".repeat(300)).slice(0, 200)],
  ])("body %s of %i gives the message %s", (body, status, message) =>
    expect(messageOfErrorBody(body, status)).toBe(message),
  );

  it("tells an aborted call, a blocked endpoint and other failures apart", () => {
    const aborted = new AbortController();
    aborted.abort();
    expect(requestFailure(new Error("x"), aborted.signal).kind).toBe("aborted");
    expect(requestFailure(new Error("x"), aborted.signal).message).toBe("Request aborted by user");
    const cors = requestFailure(new TypeError("Load failed"), undefined, "Set OLLAMA_ORIGINS.");
    expect(cors.kind).toBe("cors");
    expect(cors.message).toBe(
      "Network request failed. This endpoint most likely does not allow direct browser access. Set OLLAMA_ORIGINS.",
    );
    expect(requestFailure(new Error("socket hang up"), undefined)).toMatchObject({
      kind: "network",
      message: "socket hang up",
    });
    expect(requestFailure({}, undefined)).toMatchObject({ kind: "network", message: "Network error" });
  });
});

/** A response whose body arrives in the given byte pieces. */
function streamed(pieces: Uint8Array[], status = 200): Response {
  const body = new ReadableStream<Uint8Array>({
    start(controller) {
      for (const p of pieces) controller.enqueue(p);
      controller.close();
    },
  });
  return new Response(body, { status });
}

async function collect(config: AiProviderConfig, fetchImpl: Fetch) {
  const out = [];
  for await (const e of streamChat(
    config,
    "sk-test",
    { system: "s", user: "u", temperature: 0.3 },
    undefined,
    fetchImpl,
  ))
    out.push(e);
  return out;
}

describe("streaming an answer", () => {
  it("decodes a UTF-8 character split between two reads and keeps every delta without [DONE]", async () => {
    const bytes = new TextEncoder().encode(
      'data: {"choices":[{"delta":{"content":"润色"}}]}\n\ndata: {"usage":{"total_tokens":7}}',
    );
    const split = bytes.indexOf(0xe6) + 1;
    const events = await collect(openai, async () => streamed([bytes.slice(0, split), bytes.slice(split)]));
    expect(events).toEqual([
      { type: "delta", text: "润色" },
      { type: "usage", totalTokens: 7 },
    ]);
  });

  it("fails with the status's kind and a message that never holds the key", async () => {
    const call = collect(
      openai,
      async () => new Response('{"error":{"message":"key sk-test is wrong"}}', { status: 401 }),
    );
    await expect(call).rejects.toMatchObject({
      name: "AiTransportError",
      kind: "auth",
      status: 401,
      message: "key *** is wrong",
    });
  });

  it("sends each protocol's request", () => {
    const chat = buildChatRequest({ ...openai, baseURL: "http://h/v1/chat/completions/" }, "k", {
      system: "s",
      user: "u",
      temperature: 0.5,
    });
    expect(chat.url).toBe("http://h/v1/chat/completions");
    expect(chat.headers.Authorization).toBe("Bearer k");
    const messages = buildChatRequest(anthropic, "k", { system: "s", user: "u", temperature: Number.NaN });
    expect(messages.url).toBe("http://127.0.0.1:9/v1/messages");
    expect(JSON.parse(messages.body)).not.toHaveProperty("temperature");
    expect(messages.headers["x-api-key"]).toBe("k");
    const generate = buildChatRequest(gemini, "k/1", { system: "s", user: "u", temperature: 0 });
    expect(generate.url).toBe("https://g.example/v1beta/models/m:streamGenerateContent?alt=sse&key=k%2F1");
    expect(generate.headers).toEqual({ "Content-Type": "application/json" });
  });

  it("reads each protocol's events", () => {
    expect(
      parseEventData("gemini-generate", '{"candidates":[{"content":{"parts":[{"text":"a"},{"text":"b"}]}}]}'),
    ).toEqual({ type: "delta", text: "ab" });
    expect(
      parseEventData("anthropic-messages", '{"type":"content_block_delta","delta":{"type":"text_delta","text":"x"}}'),
    ).toEqual({ type: "delta", text: "x" });
    expect(parseEventData("anthropic-messages", '{"type":"message_stop"}')).toEqual({ type: "done" });
    expect(parseEventData("openai-chat", "[DONE]")).toEqual({ type: "done" });
    expect(parseEventData("openai-chat", "not json")).toBeNull();
  });

  it("lists models, empty on any problem", async () => {
    expect(
      await listModels(gemini, "k", undefined, async () =>
        Response.json({ models: [{ name: "models/g1" }, { name: "" }] }),
      ),
    ).toEqual(["g1"]);
    expect(await listModels(openai, "k", undefined, async () => Response.json({ data: [{ id: "m1" }] }))).toEqual([
      "m1",
    ]);
    expect(await listModels(openai, "k", undefined, async () => new Response("x", { status: 500 }))).toEqual([]);
    expect(await listModels(openai, "k", undefined, async () => Promise.reject(new TypeError("blocked")))).toEqual([]);
    expect(new AiTransportError("rate", "r")).toBeInstanceOf(Error);
  });
});
