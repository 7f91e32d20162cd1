// An in-page fake of the native proxy and of the WeChat API behind it, for
// the publishing tests: tokens, uploads, materials and drafts kept in memory,
// every call recorded, error codes scripted per route.

export interface FakeCall {
  route: string;
  query: Record<string, string>;
  body: unknown;
  media: { filename: string; mime: string; data: string } | null;
}

export class FakeWechat {
  calls: FakeCall[] = [];
  /** Error codes answered, in order, by the next calls of a route. */
  scripted = new Map<string, number[]>();
  expiresIn = 7200;
  drafts = new Map<string, { articles: unknown[]; updatedAt: number }>();
  materials: Array<{ media_id: string; name: string; url: string }> = [];
  private counter = 0;
  private validTokens = new Set<string>();

  constructor(
    readonly appid = "wx-app",
    readonly secret = "s3cret",
  ) {}

  /** The calls of one route. */
  of(route: string): FakeCall[] {
    return this.calls.filter((c) => c.route === route);
  }

  invoke = async (cmd: string, args: Record<string, unknown>): Promise<unknown> => {
    if (cmd === "wechat_image_bytes") return new Uint8Array([137, 80, 78, 71, 1, 2]).buffer;
    if (cmd !== "wechat_api") throw `Command ${cmd} not found`;
    const call: FakeCall = {
      route: args.route as string,
      query: args.query as Record<string, string>,
      body: args.jsonBody === null ? null : JSON.parse(args.jsonBody as string),
      media: (args.media as FakeCall["media"]) ?? null,
    };
    this.calls.push(call);
    await Promise.resolve();
    return JSON.stringify(this.answer(call));
  };

  private next(): string {
    return String(++this.counter);
  }

  private answer(call: FakeCall): Record<string, unknown> {
    const queue = this.scripted.get(call.route);
    if (queue?.length) return { errcode: queue.shift(), errmsg: `scripted for ${call.route}` };
    if (call.route === "token") {
      const body = call.body as { appid: string; secret: string };
      if (body.appid !== this.appid || body.secret !== this.secret) return { errcode: 40013, errmsg: "invalid appid" };
      const token = `token-${this.next()}`;
      this.validTokens.add(token);
      return { access_token: token, expires_in: this.expiresIn };
    }
    if (!this.validTokens.has(call.query.access_token ?? "")) return { errcode: 40001, errmsg: "invalid credential" };
    switch (call.route) {
      case "image":
        return { url: `http://mmbiz.qpic.cn/mmbiz_png/body-${this.next()}/0?wx_fmt=png` };
      case "material": {
        const id = `material-${this.next()}`;
        const url = `http://mmbiz.qpic.cn/mmbiz_png/${id}/0?wx_fmt=png`;
        this.materials.push({ media_id: id, name: call.media?.filename ?? "", url });
        return { media_id: id, url };
      }
      case "draft": {
        const id = `draft-${this.next()}`;
        this.drafts.set(id, { articles: (call.body as { articles: unknown[] }).articles, updatedAt: 1_700_000_000 });
        return { media_id: id };
      }
      case "draftUpdate": {
        const body = call.body as { media_id: string; articles: unknown };
        const draft = this.drafts.get(body.media_id);
        if (!draft) return { errcode: 40007, errmsg: "invalid media_id" };
        draft.articles = [body.articles];
        return { errcode: 0, errmsg: "ok" };
      }
      case "draftGet": {
        const draft = this.drafts.get((call.body as { media_id: string }).media_id);
        if (!draft) return { errcode: 40007, errmsg: "invalid media_id" };
        return { news_item: draft.articles };
      }
      case "draftList":
        return {
          total_count: this.drafts.size,
          item: [...this.drafts].map(([id, d]) => ({
            media_id: id,
            update_time: d.updatedAt,
            content: { news_item: d.articles },
          })),
        };
      case "materialList":
        return { total_count: this.materials.length, item: this.materials };
      default:
        return { errcode: 40002, errmsg: "unknown route" };
    }
  }
}

/** A page-storage stand-in over a plain map. */
export function memoryRecords() {
  const map = new Map<string, string>();
  return {
    map,
    getItemSync: (key: string) => map.get(key) ?? null,
    setItemSync: (key: string, text: string) => void map.set(key, text),
  };
}
