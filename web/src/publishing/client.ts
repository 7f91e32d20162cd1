// The client of the native WeChat proxy: one call per API route, each with an
// access token from a per-AppID cache, WeChat's error codes turned into
// failures the user can act on, and the image download of the image hosts.
import { WechatIpcError, wechatError } from "../bridge/commands";
import {
  readDraftArticle,
  readDraftListPage,
  readMaterialListPage,
  type DraftArticle,
  type DraftListPage,
  type MaterialListPage,
} from "./article";
import { failureForErrcode, PublishError, type PublishFailure } from "./failures";

export interface Credentials {
  appid: string;
  secret: string;
}

/** One image file as the proxy takes it: the bytes in standard Base64. */
export interface WechatMedia {
  filename: string;
  mime: string;
  data: string;
}

export interface ClientDeps {
  invoke(cmd: string, args: Record<string, unknown>): Promise<unknown>;
  /** Milliseconds since 1970. */
  now(): number;
}

type Reply = Record<string, unknown>;

const first120 = (text: string) => text.slice(0, 120);

/** Reads a reply text: the object when its errcode is 0 (or absent), else the failure it stands for. */
export function readReply(text: string): Reply {
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    throw new PublishError({ kind: "unexpected-response", detail: first120(text) });
  }
  if (!parsed || typeof parsed !== "object" || Array.isArray(parsed))
    throw new PublishError({ kind: "unexpected-response", detail: first120(text) });
  const reply = parsed as Reply;
  const errcode = typeof reply.errcode === "number" ? reply.errcode : 0;
  if (errcode !== 0)
    throw new PublishError(failureForErrcode(errcode, typeof reply.errmsg === "string" ? reply.errmsg : ""));
  return reply;
}

function nativeFailure(reason: unknown): PublishFailure {
  const error = wechatError(reason);
  if (!(error instanceof WechatIpcError)) return { kind: "internal-error", detail: error.message };
  if (error.kind === "network") return { kind: "direct-network-error", detail: error.message };
  if (error.kind === "rejected") return { kind: "internal-error", detail: error.message };
  try {
    readReply(error.message);
  } catch (e) {
    if (e instanceof PublishError) return e.failure;
  }
  return { kind: "unexpected-response", detail: first120(error.message) };
}

function requireText(reply: Reply, field: string): string {
  const value = reply[field];
  if (typeof value !== "string" || value === "")
    throw new PublishError({ kind: "unexpected-response", detail: first120(JSON.stringify(reply)) });
  return value;
}

const TOKEN_CODES = [40001, 42001];

export function createWechatClient(deps: ClientDeps) {
  const tokens = new Map<string, { token: string; expiry: number }>();
  const fetching = new Map<string, Promise<string>>();

  /** One call of the proxy: the reply object, or a thrown PublishError. */
  async function callWechat(
    route: string,
    query: Record<string, string> = {},
    body?: unknown,
    media?: WechatMedia,
  ): Promise<Reply> {
    let text: unknown;
    try {
      text = await deps.invoke("wechat_api", {
        route,
        query,
        jsonBody: body === undefined ? null : JSON.stringify(body),
        media: media ?? null,
      });
    } catch (reason) {
      throw new PublishError(nativeFailure(reason));
    }
    return readReply(typeof text === "string" ? text : String(text));
  }

  async function fetchToken(creds: Credentials): Promise<string> {
    const reply = await callWechat(
      "token",
      {},
      { grant_type: "client_credential", appid: creds.appid, secret: creds.secret },
    );
    const token = requireText(reply, "access_token");
    const expiresIn = typeof reply.expires_in === "number" ? reply.expires_in : 7200;
    tokens.set(creds.appid, { token, expiry: deps.now() + Math.max(60, expiresIn - 300) * 1000 });
    return token;
  }

  function getToken(creds: Credentials): Promise<string> {
    const cached = tokens.get(creds.appid);
    if (cached && cached.expiry > deps.now()) return Promise.resolve(cached.token);
    const running = fetching.get(creds.appid);
    if (running) return running;
    const pending = fetchToken(creds).finally(() => fetching.delete(creds.appid));
    fetching.set(creds.appid, pending);
    return pending;
  }

  /** Runs a call with a token; a token WeChat calls stale is dropped and the call tried once more. */
  async function withToken<T>(creds: Credentials, run: (token: string) => Promise<T>): Promise<T> {
    const token = await getToken(creds);
    try {
      return await run(token);
    } catch (e) {
      const code = e instanceof PublishError ? e.failure.errcode : undefined;
      if (code === undefined || !TOKEN_CODES.includes(code)) throw e;
      if (tokens.get(creds.appid)?.token === token) tokens.delete(creds.appid);
      return run(await getToken(creds));
    }
  }

  const api = (
    creds: Credentials,
    route: string,
    body?: unknown,
    media?: WechatMedia,
    extra: Record<string, string> = {},
  ) => withToken(creds, (token) => callWechat(route, { access_token: token, ...extra }, body, media));

  return {
    callWechat,
    /** A body image's address on the image hosts. */
    async uploadImage(creds: Credentials, media: WechatMedia): Promise<string> {
      return requireText(await api(creds, "image", undefined, media), "url");
    },
    async uploadMaterial(creds: Credentials, media: WechatMedia): Promise<{ mediaId: string; url: string }> {
      const reply = await api(creds, "material", undefined, media, { type: "image" });
      return { mediaId: requireText(reply, "media_id"), url: typeof reply.url === "string" ? reply.url : "" };
    },
    async addDraft(creds: Credentials, article: Record<string, unknown>): Promise<string> {
      return requireText(await api(creds, "draft", { articles: [article] }), "media_id");
    },
    async updateDraft(creds: Credentials, draftId: string, article: Record<string, unknown>): Promise<void> {
      await api(creds, "draftUpdate", { media_id: draftId, index: 0, articles: article });
    },
    async listDrafts(creds: Credentials, offset: number): Promise<DraftListPage> {
      const reply = await api(creds, "draftList", { offset, count: 10, no_content: 0 });
      const page = readDraftListPage(reply);
      if (page.items.length === 0 && page.totalCount > 0)
        throw new PublishError({ kind: "unexpected-response", detail: first120(JSON.stringify(reply)) });
      return page;
    },
    async getWechatDraft(creds: Credentials, draftId: string): Promise<DraftArticle> {
      const reply = await api(creds, "draftGet", { media_id: draftId });
      const news = reply.news_item;
      if (!Array.isArray(news) || news.length === 0)
        throw new PublishError({ kind: "unexpected-response", detail: first120(JSON.stringify(reply)) });
      return readDraftArticle(news[0]);
    },
    async listMaterials(creds: Credentials, offset: number): Promise<MaterialListPage> {
      return readMaterialListPage(await api(creds, "materialList", { type: "image", offset, count: 18 }));
    },
    /** The bytes of an image on the image hosts. */
    async downloadWechatImage(url: string): Promise<Uint8Array> {
      let answer: unknown;
      try {
        answer = await deps.invoke("wechat_image_bytes", { url });
      } catch (reason) {
        throw new PublishError(nativeFailure(reason));
      }
      if (answer instanceof ArrayBuffer) return new Uint8Array(answer);
      if (ArrayBuffer.isView(answer)) return new Uint8Array(answer.buffer, answer.byteOffset, answer.byteLength);
      throw new PublishError({ kind: "unexpected-response", detail: "wechat_image_bytes" });
    },
    /** Fetches (and caches) a fresh token: the credentials are good when it comes. */
    async testCredentials(creds: Credentials): Promise<void> {
      await fetchToken(creds);
    },
  };
}

export type WechatClient = ReturnType<typeof createWechatClient>;
