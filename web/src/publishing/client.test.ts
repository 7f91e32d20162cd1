import { describe, expect, it } from "vitest";
import { WechatIpcError } from "../bridge/commands";
import { limitFields, emptyFields, readCoverCrop, coverInfoOf, defaultCrop } from "./article";
import { createWechatClient } from "./client";
import { failureForErrcode, PublishError } from "./failures";
import { FakeWechat } from "./testing/fakeWechat";
import { rasterizeWith, uploadRoute } from "./images";
import { titleFromMarkdown } from "./seed";

function clientOn(fake: FakeWechat) {
  let now = 1_000_000;
  const client = createWechatClient({ invoke: fake.invoke, now: () => now });
  return {
    client,
    advance: (seconds: number) => (now += seconds * 1000),
    creds: { appid: fake.appid, secret: fake.secret },
  };
}

async function failureOf(p: Promise<unknown>) {
  try {
    await p;
  } catch (e) {
    if (e instanceof PublishError) return e.failure;
    throw e;
  }
  throw new Error("no failure");
}

describe("access tokens", () => {
  it.each([
    [7200, 6900],
    [100, 60],
  ])("a token that expires in %i s is used for %i s", async (expiresIn, keptFor) => {
    const fake = new FakeWechat();
    fake.expiresIn = expiresIn;
    const { client, advance, creds } = clientOn(fake);
    await client.listMaterials(creds, 0);
    advance(keptFor - 1);
    await client.listMaterials(creds, 0);
    expect(fake.of("token")).toHaveLength(1);
    advance(2);
    await client.listMaterials(creds, 0);
    expect(fake.of("token")).toHaveLength(2);
  });

  it("two calls at once with no token make one token request", async () => {
    const fake = new FakeWechat();
    const { client, creds } = clientOn(fake);
    await Promise.all([client.listDrafts(creds, 0), client.listMaterials(creds, 0)]);
    expect(fake.of("token")).toHaveLength(1);
    expect(fake.of("draftList")[0]!.query.access_token).toBe(fake.of("materialList")[0]!.query.access_token);
  });

  it("a stale token is refreshed once; a second 42001 is a credential failure", async () => {
    const fake = new FakeWechat();
    const { client, creds } = clientOn(fake);
    fake.scripted.set("draft", [42001]);
    await expect(client.addDraft(creds, { title: "t" })).resolves.toMatch(/^draft-/);
    expect(fake.of("token")).toHaveLength(2);

    fake.scripted.set("draft", [42001, 42001]);
    const failure = await failureOf(client.addDraft(creds, { title: "t" }));
    expect(failure).toMatchObject({ kind: "credential-invalid", errcode: 42001 });
    expect(fake.of("token")).toHaveLength(3);
    expect(fake.of("draft")).toHaveLength(4);
  });
});

describe("replies and errors", () => {
  it("maps error codes, native errors and unreadable replies to failures", async () => {
    expect(failureForErrcode(40164, "invalid ip 203.0.113.7 ipv6 ::ffff, not in whitelist")).toMatchObject({
      kind: "ip-not-whitelisted",
      callerIp: "203.0.113.7",
    });
    expect(failureForErrcode(45166, "invalid content").kind).toBe("wechat-error");
    expect(failureForErrcode(40007, "").kind).toBe("media-id-not-found");

    const cases: Array<[unknown, string]> = [
      [{ kind: "network", message: "本机没能连上微信：timeout" }, "direct-network-error"],
      [{ kind: "rejected", message: "媒体字节超过 10MB" }, "internal-error"],
      [{ kind: "upstream", message: '{"errcode":40007,"errmsg":"x"}' }, "media-id-not-found"],
      [{ kind: "upstream", message: "<html>login</html>" }, "unexpected-response"],
      ["Command wechat_api not found", "internal-error"],
    ];
    for (const [rejection, kind] of cases) {
      const client = createWechatClient({ invoke: () => Promise.reject(rejection), now: Date.now });
      expect((await failureOf(client.downloadWechatImage("http://mmbiz.qpic.cn/a/0"))).kind).toBe(kind);
    }
    const html = createWechatClient({ invoke: async () => "<html>portal</html>", now: Date.now });
    expect(await failureOf(html.callWechat("draftList"))).toEqual({
      kind: "unexpected-response",
      detail: "<html>portal</html>",
    });
    const noUrl = createWechatClient({
      invoke: async (_cmd, args) => (args.route === "token" ? '{"access_token":"t"}' : '{"errcode":0}'),
      now: Date.now,
    });
    expect(
      (
        await failureOf(
          noUrl.uploadImage({ appid: "a", secret: "s" }, { filename: "img.png", mime: "image/png", data: "" }),
        )
      ).kind,
    ).toBe("unexpected-response");
    expect(new WechatIpcError("network", "x").kind).toBe("network");
  });
});

describe("article fields", () => {
  it("cuts the title at 32 code points and drops a source address that is not http(s)", () => {
    const title = "题".repeat(39) + "😀";
    const { fields, truncated } = limitFields({ ...emptyFields(), title, contentSourceUrl: "ftp://example.com/a" });
    expect(Array.from(fields.title)).toHaveLength(32);
    expect(fields.contentSourceUrl).toBe("");
    expect(truncated).toEqual(["title"]);
    const long = limitFields({ ...emptyFields(), contentSourceUrl: "https://e.com/" + "路".repeat(400) });
    expect(new TextEncoder().encode(long.fields.contentSourceUrl).length).toBeLessThanOrEqual(1024);
    expect(long.truncated).toEqual(["contentSourceUrl"]);
  });

  it("writes crops with four decimals and reads back only usable ones", () => {
    const wide = defaultCrop(2.35, 1);
    expect(wide.x1).toBe(0);
    expect(wide.y1).toBeCloseTo((1 - 1 / 2.35) / 2);
    const info = coverInfoOf({ "2.35_1": wide });
    expect(info).toEqual({ crop_percent_list: [{ ratio: "2.35_1", x1: "0", y1: "0.2872", x2: "1", y2: "0.7128" }] });
    expect(
      readCoverCrop({
        crop_percent_list: [
          { ratio: "1_1", x1: "0.5", y1: 0, x2: "0.4", y2: 1 },
          { ratio: "1_1", x1: "0.1", y1: "0", x2: 0.9, y2: "1" },
          { ratio: "3_4", x1: 0, y1: 0, x2: 1, y2: 1 },
        ],
      }),
    ).toEqual({ "1_1": { x1: 0.1, y1: 0, x2: 0.9, y2: 1 } });
  });

  it("takes a missing title from the first heading outside code fences", () => {
    expect(
      titleFromMarkdown(
        "---\ntitle: x\n---\n```\n# not this\n```\nSome **intro** text\n## The [real](http://a) `title` &amp; more\n",
      ),
    ).toBe("The real title   more");
    expect(titleFromMarkdown("- a list\n> quote\n| t |\n---\nPlain *line*\n")).toBe("Plain line");
    expect(titleFromMarkdown("```\n# only code\n```\n")).toBeNull();
  });
});

describe("upload routes", () => {
  it("routes by purpose, type and size", () => {
    const KB = 1024;
    const rows: Array<[Parameters<typeof uploadRoute>, string]> = [
      [["body", "image/webp", 10 * KB], "rasterize"],
      [["body", "image/png", 900 * KB], "body-image"],
      [["body", "image/png", 2 * 1024 * KB], "material"],
      [["body", "image/gif", 3 * 1024 * KB], "material"],
      [["body", "image/bmp", 10 * KB], "rasterize"],
      [["cover", "image/bmp", 10 * KB], "material"],
      [["cover", "image/webp", 10 * KB], "rasterize"],
      [["cover", "image/jpeg", 11 * 1024 * KB], "rasterize"],
    ];
    for (const [args, route] of rows) expect(uploadRoute(...args), args.join(" ")).toBe(route);
  });

  it("rasterises to the first encoding that fits, then JPEG 0.7 for a material", async () => {
    const sizes = (table: Record<string, number>) => async (type: string, quality?: number) =>
      new Uint8Array(table[`${type}@${quality ?? ""}`] ?? 0);
    const MB = 1024 * 1024;
    expect(await rasterizeWith(sizes({ "image/png@": 2 * MB, "image/jpeg@0.92": MB }))).toMatchObject({
      mime: "image/jpeg",
    });
    expect((await rasterizeWith(sizes({ "image/png@": 10 })))?.mime).toBe("image/png");
    const big = await rasterizeWith(
      sizes({ "image/png@": 3 * MB, "image/jpeg@0.92": 2 * MB, "image/jpeg@0.8": 2 * MB, "image/jpeg@0.7": 5 * MB }),
    );
    expect(big?.bytes.length).toBe(5 * MB);
    expect(await rasterizeWith(sizes({ "image/jpeg@0.7": 11 * MB }))).toBeNull();
  });
});
