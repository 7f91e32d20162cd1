// @vitest-environment happy-dom
import { describe, expect, it } from "vitest";
import { emptyFields, type ArticleFields } from "./article";
import { createWechatClient } from "./client";
import { createPublishStore, type PublishingDeps } from "./dialogStore";
import { FakeWechat, memoryRecords } from "./testing/fakeWechat";
import type { ImageBytes } from "./images";
import { runPublishPipeline, type Artifact, type PipelineDeps } from "./pipeline";

const PNG = (n: number) => new Uint8Array([137, 80, 78, 71, 13, 10, 26, 10, n]);
const WEBP = new Uint8Array([82, 73, 70, 70, 0, 0, 0, 0, 87, 69, 66, 80, 1]);

function world(images: Record<string, Uint8Array> = {}) {
  const fake = new FakeWechat();
  const storage = memoryRecords();
  let now = 1_700_000_000_000;
  const client = createWechatClient({ invoke: fake.invoke, now: () => now });
  const rasterized: string[] = [];
  const deps: PipelineDeps = {
    client,
    storage,
    readImage: async (ref): Promise<ImageBytes | null> => {
      const bytes = images[ref] ?? (ref === "cover.png" ? PNG(0) : undefined);
      if (!bytes) return null;
      return { bytes, mime: bytes === WEBP ? "image/webp" : "image/png" };
    },
    rasterize: async (image) => {
      rasterized.push(image.mime);
      return { bytes: PNG(99), mime: "image/png" };
    },
    now: () => (now += 1000),
    onProgress: () => undefined,
  };
  return { fake, storage, deps, rasterized, creds: { appid: fake.appid, secret: fake.secret } };
}

function artifactOf(images: Array<{ src: string; alt: string }>): Artifact {
  const html = `<section>${images.map((i) => `<p><img src="asset://x" alt="${i.alt}"></p>`).join("")}</section>`;
  return { html, images, contentBytes: html.length, localLinkCount: 0, strippedAnchors: 0 };
}

const fields = (patch: Partial<ArticleFields> = {}): ArticleFields => ({
  ...emptyFields(),
  title: "标题",
  cover: { kind: "upload", ref: "cover.png" },
  ...patch,
});

describe("the publish pipeline", () => {
  it("uploads an image once per AppID even when two documents use it", async () => {
    const w = world({ "a.png": PNG(1), "b.webp": WEBP });
    const images = [
      { src: "a.png", alt: "one" },
      { src: "b.webp", alt: "two" },
      { src: "http://mmbiz.qpic.cn/mmbiz_png/old/0", alt: "three" },
    ];
    const input = {
      fields: fields(),
      creds: w.creds,
      artifact: artifactOf(images),
      overwriteLastDraft: true,
      allowExternalImages: false,
    };
    const first = await runPublishPipeline({ ...input, docId: "doc-1" }, w.deps);
    expect(first).toMatchObject({ ok: true, action: "created", report: { total: 3, uploaded: 2, reused: 1 } });
    expect(w.rasterized).toEqual(["image/webp"]);
    const second = await runPublishPipeline({ ...input, docId: "doc-2" }, w.deps);
    expect(second).toMatchObject({ ok: true, action: "created", report: { uploaded: 0, reused: 3 } });
    expect(w.fake.of("image")).toHaveLength(2);
    expect(w.fake.of("material")).toHaveLength(1);

    const sent = w.fake.of("draft")[1]!.body as { articles: Array<Record<string, unknown>> };
    const content = String(sent.articles[0]!.content);
    expect(content.match(/src="http:\/\/mmbiz\.qpic\.cn\/mmbiz_png\/body-\d+\/0\?wx_fmt=png"/g)).toHaveLength(2);
    expect(content).toContain('src="http://mmbiz.qpic.cn/mmbiz_png/old/0"');
    expect(content).not.toContain("asset://");
    expect(sent.articles[0]).toMatchObject({
      title: "标题",
      thumb_media_id: expect.stringMatching(/^material-/),
      need_open_comment: 1,
    });
  });

  it("updates the linked draft on a second publish, and creates a new one when it was deleted", async () => {
    const w = world();
    const input = {
      fields: fields(),
      creds: w.creds,
      docId: "doc",
      artifact: artifactOf([]),
      overwriteLastDraft: true,
      allowExternalImages: false,
    };
    const created = await runPublishPipeline(input, w.deps);
    expect(created).toMatchObject({ ok: true, action: "created" });
    const draftId = (created as { draftId: string }).draftId;
    const updated = await runPublishPipeline({ ...input, fields: fields({ title: "新标题" }) }, w.deps);
    expect(updated).toEqual(expect.objectContaining({ ok: true, action: "updated", draftId }));
    expect((w.fake.drafts.get(draftId)!.articles[0] as { title: string }).title).toBe("新标题");

    w.fake.drafts.clear();
    const recreated = await runPublishPipeline(input, w.deps);
    expect(recreated).toMatchObject({ ok: true, action: "created", staleLink: true });
    expect((recreated as { draftId: string }).draftId).not.toBe(draftId);
    const again = await runPublishPipeline(input, w.deps);
    expect(again).toMatchObject({ ok: true, action: "updated", draftId: (recreated as { draftId: string }).draftId });
  });

  it("a stale cover id is uploaded again and the draft still saved", async () => {
    const w = world();
    const input = {
      fields: fields(),
      creds: w.creds,
      docId: "doc",
      artifact: artifactOf([]),
      overwriteLastDraft: false,
      allowExternalImages: false,
    };
    await runPublishPipeline(input, w.deps);
    w.fake.scripted.set("draft", [40007]);
    const outcome = await runPublishPipeline(input, w.deps);
    expect(outcome).toMatchObject({ ok: true, action: "created" });
    expect(w.fake.of("material")).toHaveLength(2);
  });

  it("stops before any body image or draft when the images do not pair, and lists unavailable ones", async () => {
    const w = world({ "a.png": PNG(1) });
    const mismatched = artifactOf([{ src: "a.png", alt: "one" }]);
    mismatched.images = [{ src: "a.png", alt: "other" }];
    const input = {
      fields: fields(),
      creds: w.creds,
      docId: "doc",
      overwriteLastDraft: true,
      allowExternalImages: false,
    };
    expect(await runPublishPipeline({ ...input, artifact: mismatched }, w.deps)).toEqual({
      ok: false,
      blockers: [{ kind: "images-unmatched" }],
    });
    expect(w.fake.of("material")).toHaveLength(1);
    expect(w.fake.of("image")).toHaveLength(0);
    expect(w.fake.of("draft")).toHaveLength(0);

    const missing = artifactOf([
      { src: "a.png", alt: "one" },
      { src: "gone.png", alt: "two" },
      { src: "https://example.com/x.png", alt: "three" },
    ]);
    const outcome = await runPublishPipeline({ ...input, artifact: missing }, w.deps);
    expect(outcome).toEqual({
      ok: false,
      blockers: [
        {
          kind: "images-unavailable",
          details: [
            { src: "gone.png", reason: "bytes-unavailable" },
            { src: "https://example.com/x.png", reason: "external-unreachable" },
          ],
        },
      ],
    });
    expect(w.fake.of("image")).toHaveLength(1);
    expect(w.fake.of("draft")).toHaveLength(0);
    const kept = await runPublishPipeline(
      { ...input, allowExternalImages: true, artifact: artifactOf([{ src: "https://example.com/x.png", alt: "e" }]) },
      w.deps,
    );
    expect(kept).toMatchObject({ ok: true, report: { keptExternal: 1 } });
  });

  it("an unreadable cover fails before anything is sent", async () => {
    const w = world();
    const outcome = await runPublishPipeline(
      {
        fields: fields({ cover: { kind: "upload", ref: "lost.png" } }),
        creds: w.creds,
        docId: "d",
        artifact: artifactOf([]),
        overwriteLastDraft: true,
        allowExternalImages: false,
      },
      w.deps,
    );
    expect(outcome).toEqual({ ok: false, failure: { kind: "cover-unavailable" } });
    expect(w.fake.calls).toHaveLength(0);
  });
});

describe("the publish dialog store", () => {
  function storeWorld(overrides: Partial<PublishingDeps> = {}) {
    const w = world({ "a.png": PNG(1) });
    const toasts: string[] = [];
    let prefs = { appid: w.fake.appid, defaultAuthor: " 作者 ", overwriteLastDraft: true, allowExternalImages: false };
    let secret: string | null = w.fake.secret;
    const deps: PublishingDeps = {
      client: w.deps.client,
      storage: w.storage,
      now: w.deps.now,
      preferences: () => prefs,
      credentials: async () => (prefs.appid && secret ? { appid: prefs.appid, secret } : null),
      editor: {
        isReady: () => true,
        markdown: () => "# 文档标题\n\n正文 ![one](a.png)",
        plainText: () => "文档标题\n正文   一段",
        images: () => [{ src: "a.png", alt: "one" }],
        localLinkCount: () => 0,
      },
      buildWechatHtml: async () => ({
        ok: true,
        html: '<section><p><img src="asset://a" alt="one"></p></section>',
        strippedAnchors: 0,
        footnotedLinks: 0,
      }),
      readImage: w.deps.readImage,
      rasterize: w.deps.rasterize,
      toast: (_level, text) => toasts.push(text),
      nextFrame: async () => undefined,
      ...overrides,
    };
    const store = createPublishStore(deps);
    return {
      ...w,
      store,
      toasts,
      setPrefs: (p: Partial<typeof prefs>) => (prefs = { ...prefs, ...p }),
      setSecret: (s: string | null) => (secret = s),
    };
  }

  it("seeds from the document, publishes, and reads the linked draft back the next time", async () => {
    const s = storeWorld();
    expect(await s.store.publishToWechatDraft({ title: "", id: "doc" })).toBe(true);
    let state = s.store.getPublishDialogState();
    expect(state).toMatchObject({ open: true, phase: "idle", blockers: [{ kind: "no-cover" }] });
    expect(state.fields).toMatchObject({ title: "文档标题", author: "作者", digest: "文档标题 正文 一段" });
    expect(state.seed?.titleSource).toBe("heading");
    s.store.updatePublishFields({ cover: { kind: "upload", ref: "cover.png" }, digest: "摘要" });
    expect(await s.store.publishFromPanel()).toEqual({ ok: true });
    state = s.store.getPublishDialogState();
    expect(state).toMatchObject({ phase: "done", result: { action: "created" } });

    expect(s.store.closePublishDialog()).toBe(true);
    await s.store.publishToWechatDraft({ title: "另一个名字.md", id: "doc" });
    expect(s.store.getPublishDialogState().phase).toBe("preparing");
    await new Promise((r) => setTimeout(r, 0));
    await new Promise((r) => setTimeout(r, 0));
    state = s.store.getPublishDialogState();
    expect(state.phase).toBe("idle");
    expect(state.remote.kind).toBe("ok");
    expect(state.fields.title).toBe("文档标题");
    expect(state.fields.digest).toBe("摘要");
    expect(state.fields.cover).toMatchObject({ kind: "reuse", mediaId: expect.stringMatching(/^material-/) });
    expect(s.store.publishFieldSources()).toMatchObject({ title: "remote", cover: "remote" });
  });

  it("shows missing credentials as blockers and lifts them when the settings supply them", async () => {
    const s = storeWorld();
    s.setPrefs({ appid: "" });
    await s.store.publishToWechatDraft({ title: "t", id: "doc" });
    expect(s.store.getPublishDialogState().blockers).toEqual([{ kind: "no-appid" }, { kind: "no-cover" }]);
    s.setPrefs({ appid: s.fake.appid });
    s.setSecret(null);
    await s.store.refreshSettingsSolvedBlockers();
    expect(s.store.getPublishDialogState().blockers).toEqual([{ kind: "no-cover" }]);
    expect(await s.store.publishFromPanel()).toEqual({ ok: false, blockers: [{ kind: "no-secret" }] });
    expect(s.fake.calls).toHaveLength(0);
  });

  it("gives up on a linked draft that does not answer within the time allowed", async () => {
    const s = storeWorld({ remoteTimeoutMs: 20 });
    s.storage.setItemSync(
      "ravlomd-wechat-draft-links",
      JSON.stringify({ [`wechat:${s.fake.appid}:doc`]: { draftId: "d-1", at: 1 } }),
    );
    const slowClient = { ...s.deps.client, getWechatDraft: () => new Promise<never>(() => undefined) };
    const slow = createPublishStore({
      client: slowClient,
      storage: s.storage,
      now: Date.now,
      preferences: () => ({
        appid: s.fake.appid,
        defaultAuthor: "",
        overwriteLastDraft: true,
        allowExternalImages: false,
      }),
      credentials: async () => s.creds,
      editor: {
        isReady: () => true,
        markdown: () => "",
        plainText: () => "",
        images: () => [],
        localLinkCount: () => 0,
      },
      buildWechatHtml: async () => ({ ok: false, reason: "content-empty" }),
      readImage: async () => null,
      rasterize: async () => null,
      toast: () => undefined,
      nextFrame: async () => undefined,
      remoteTimeoutMs: 20,
    });
    await slow.publishToWechatDraft({ title: "t", id: "doc" });
    expect(slow.getPublishDialogState().remote.kind).toBe("loading");
    expect(slow.closePublishDialog()).toBe(true);
    await slow.publishToWechatDraft({ title: "t", id: "doc" });
    await new Promise((r) => setTimeout(r, 60));
    expect(slow.getPublishDialogState()).toMatchObject({ phase: "idle", remote: { kind: "failed" } });
  });
});
