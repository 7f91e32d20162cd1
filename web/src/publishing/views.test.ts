// @vitest-environment jsdom
import { describe, expect, it } from "vitest";
import { sanitizeDraftHtml, SET_ASIDE_HREF, sheetText } from "./draftSheet";
import { materialFileName, writeIntoFolder, type FolderWriter } from "./materialDownload";
import { shortSource } from "./PublishWechatDialog";
import { isWechatImageUrl, WECHAT_HOSTS, wechatImageVariant } from "./wechatHosts";

function html(fragment: DocumentFragment): string {
  const div = document.createElement("div");
  div.appendChild(fragment);
  return div.innerHTML;
}

describe("the draft sheet", () => {
  it("keeps the article and drops what could act, embed or reach out", () => {
    const out = html(
      sanitizeDraftHtml(
        `<p onclick="x()">正文<script>alert(1)</script></p>
         <form action="https://evil.test"><input name="a"><button>go</button></form>
         <iframe src="https://evil.test"></iframe><style>body{display:none}</style>
         <img data-src="https://mmbiz.qpic.cn/a/0" alt="lazy">
         <img src="javascript:alert(1)" alt="bad">
         <a href="https://example.com/page">外链</a><a href="javascript:alert(1)">坏链接</a>
         <svg><style>:host{color:red} :host-context(body){x:y}</style><use href="#g"/><use href="https://evil.test/x.svg#g"/>
           <a href="#g"><animate attributeName="href" to="javascript:alert(1)"/></a>
           <foreignObject><div>html</div></foreignObject><image href="https://mmbiz.qpic.cn/b/0"/></svg>
         <video src="https://e.test/v.mp4"></video><div background="x.png" srcset="a 1x">块</div>`,
      ),
    );
    for (const gone of [
      "<script",
      "onclick",
      "<form",
      "<input",
      "<button",
      "<iframe",
      "body{display",
      "javascript:",
      "<animate",
      "foreignObject",
      "foreignobject",
      "<video",
      "srcset",
      "background=",
      "evil.test",
    ])
      expect(out, gone).not.toContain(gone);
    expect(out).toContain('src="https://mmbiz.qpic.cn/a/0"');
    expect(out).toContain('referrerpolicy="no-referrer"');
    expect(out).toContain(`${SET_ASIDE_HREF}="https://example.com/page"`);
    expect(out).not.toMatch(/\shref="https:\/\/example\.com/);
    expect(out).toContain('href="#g"');
    expect(out).toContain('href="https://mmbiz.qpic.cn/b/0"');
    expect(out).toContain(":not(*){color:red}");
    expect(out).toContain("正文");
  });

  it("copies text with blocks separated by one blank line", () => {
    const fragment = sanitizeDraftHtml("<p>一  </p><p>二<br>三</p><section><p>四</p></section>");
    expect(sheetText(fragment)).toBe("一\n\n二\n三\n\n四");
  });
});

describe("material downloads", () => {
  it("names files by the material and never writes over a file", async () => {
    expect(materialFileName("封面.PNG", "jpg")).toBe("封面.jpg");
    expect(materialFileName('a/b:c*"d', "png")).toBe("a_b_c__d.png");
    expect(materialFileName("  ", "gif")).toBe("material.gif");

    const files = new Map<string, Uint8Array>([["/out/图.png", new Uint8Array([1])]]);
    let raceOnce = true;
    const writer: FolderWriter = {
      exists: async (path) => files.has(path),
      createNew: async (path, bytes) => {
        // A file that appears between the check and the write is not replaced.
        if (raceOnce && path === "/out/图 (2).png") {
          raceOnce = false;
          files.set(path, new Uint8Array([9]));
        }
        if (files.has(path)) throw new Error(`cannot create ${path}: File exists (os error 17)`);
        files.set(path, bytes);
      },
    };
    const taken = new Set<string>();
    expect(await writeIntoFolder("/out", "图.png", new Uint8Array([2]), writer, taken)).toBe("/out/图 (3).png");
    expect(await writeIntoFolder("/out", "图.png", new Uint8Array([3]), writer, taken)).toBe("/out/图 (4).png");
    expect(files.get("/out/图.png")).toEqual(new Uint8Array([1]));
    expect(files.get("/out/图 (2).png")).toEqual(new Uint8Array([9]));
  });
});

describe("addresses", () => {
  it("knows the image hosts and their size variants", () => {
    const url = "https://mmbiz.qpic.cn/mmbiz_png/abc/640?wx_fmt=png&tp=webp";
    expect(isWechatImageUrl(url)).toBe(true);
    expect(isWechatImageUrl("https://evilmmbiz.qpic.cn/a")).toBe(false);
    expect(isWechatImageUrl("https://mp.weixin.qq.com/mmplugin/x")).toBe(true);
    expect(isWechatImageUrl("https://mp.weixin.qq.com/cgi-bin/x")).toBe(false);
    expect(wechatImageVariant(url, "small")).toBe("https://mmbiz.qpic.cn/mmbiz_png/abc/300?wx_fmt=png&tp=webp");
    expect(wechatImageVariant(url, "full")).toBe("https://mmbiz.qpic.cn/mmbiz_png/abc/0?wx_fmt=png");
    expect(wechatImageVariant(url, "grid")).toBe("https://mmbiz.qpic.cn/mmbiz_png/abc/0?wx_fmt=png&tp=webp");
    expect(wechatImageVariant("https://mmbiz.qpic.cn/x/0?wx_fmt=gif", "grid")).toBe(
      "https://mmbiz.qpic.cn/x/0?wx_fmt=gif&tp=webp&wxfrom=5&wx_lazy=1&wx_co=1",
    );
    expect(wechatImageVariant("https://example.com/a/640", "cover")).toBe("https://example.com/a/640");
    expect(shortSource("data:image/png;base64,AAAA")).toBe("data:image/p…");
    expect(shortSource("https://example.com/" + "x".repeat(60) + "?token=1")).toBe(
      "https://example.com/xxxx…" + "x".repeat(20),
    );
  });
});

describe("the WeChat menu with publishing installed", () => {
  it("opens the platform's console and developer sites", async () => {
    const { setLinkOpener } = await import("../ui/platform/linkOpener");
    const { wechatMenuEntries } = await import("../editor/toolbar/WechatMenuButton");
    const { installPublishingPort } = await import("./install");
    const opened: string[] = [];
    setLinkOpener((url) => void opened.push(url));
    const remove = installPublishingPort();
    try {
      const entries = wechatMenuEntries({});
      for (const key of ["wechatMpSite", "wechatDevSite"])
        for (const e of entries) if (e !== "divider" && e.key === key) e.run();
      await Promise.resolve();
      expect(opened).toEqual([WECHAT_HOSTS.consoleSite, WECHAT_HOSTS.developerSite]);
    } finally {
      remove();
    }
  });
});
