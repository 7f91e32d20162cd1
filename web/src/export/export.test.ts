// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from "vitest";
import "../editor/testing/testSession";

vi.mock("../i18n", async (original) => ({
  ...(await original<typeof import("../i18n")>()),
  translate: (key: string, vars?: Record<string, unknown>) =>
    key === "documents:untitled" ? "未命名文档" : vars ? `${key} ${JSON.stringify(vars)}` : key,
}));

const notices: Array<{ level: string; title: string }> = [];
vi.mock("../ui/actions", () => ({
  openFolderAction: (path: string) => ({ label: "open", run: () => path }),
  showNotice: (notice: { level: string; title: string }) => void notices.push(notice),
  runExclusive: async (
    _options: unknown,
    body: (ctx: unknown) => Promise<{ status: string; notice?: { level: string; title: string } }>,
  ) => {
    const result = await body({ isCancelled: () => false, setProgress: () => undefined });
    if (result.notice) notices.push(result.notice);
    return result;
  },
}));

import type { DocumentEntry } from "../ports/documents";
import { createExportActions, type BatchFiles, type ExportContext } from "./actions";
import { cleanCopy } from "./clean";
import { assignHeadingIds, tocHtml } from "./headings";
import { minifyCss, minifyHtml } from "./html";
import { materializeMarkdown } from "./materialize";
import { batchFileName, NAME_BYTES } from "./names";
import { exportPdfFromMarkdown, paperHtml } from "./paper";
import { singleHtmlPage } from "./singleHtml";
import { footnoteLinks } from "./wechat";
import { toWechatCompatibleHtml } from "./wechatCompat";

const bytes = (s: string) => new TextEncoder().encode(s).length;

function dom(html: string): HTMLElement {
  const div = document.createElement("div");
  div.innerHTML = html;
  return div;
}

afterEach(() => {
  notices.length = 0;
  document.body.innerHTML = "";
});

describe("heading ids and the table of contents", () => {
  it("repeats get -1, -2; text without letters is a section; ids of their own stay", () => {
    const root = dom("<h1>Intro</h1><h2>Intro</h2><h3>Intro</h3><h2>!!!</h2><h2 id='own'>Mine</h2><h3>  </h3>");
    expect(assignHeadingIds(root).map((h) => h.id)).toEqual(["intro", "intro-1", "intro-2", "section", "own"]);
  });

  it("nests by level and keeps heading text as text", () => {
    const html = tocHtml([
      { level: 1, text: "A", id: "a" },
      { level: 3, text: "<img src=x onerror=alert(1)>", id: "b" },
      { level: 2, text: "C", id: "c" },
    ]);
    const parsed = dom(html);
    expect(parsed.querySelector("img")).toBeNull();
    expect([...parsed.querySelectorAll("ul > li > ul > li > a")].map((a) => a.textContent)).toEqual([
      "<img src=x onerror=alert(1)>",
      "C",
    ]);
    expect(tocHtml([])).toBe("");
  });
});

describe("the cleaning copy", () => {
  const clean = (html: string) => {
    const out = document.createElement("div");
    for (const child of Array.from(dom(html).childNodes)) out.append(...cleanCopy(child, document));
    return out.innerHTML;
  };

  it.each([
    [
      "editor chrome and hidden parts go",
      '<p>a<span data-editor-chrome="true">x</span><span hidden>y</span><i data-visible="false">z</i></p>',
      "<p>a</p>",
    ],
    ["a decoration wrapper leaves its children", '<div data-editor-decoration="true"><p>kept</p></div>', "<p>kept</p>"],
    [
      "ProseMirror helpers and classes go",
      '<p class="ProseMirror-x keep">a<img class="ProseMirror-separator"><br class="ProseMirror-trailingBreak"></p><div class="ProseMirror-gapcursor"></div>',
      '<p class="keep">a<br></p>',
    ],
    [
      "inputs, scripts and handlers go",
      '<p onclick="x()" contenteditable="true" spellcheck="false">a<input type="checkbox"><script>x()</script></p>',
      "<p>a</p>",
    ],
    [
      "addresses that run code are dropped",
      '<a href="javascript:alert(1)">a</a><a href=" jav&#x09;ascript:alert(1)">b</a><a href="https://x.test/">c</a>',
      '<a>a</a><a>b</a><a href="https://x.test/">c</a>',
    ],
    [
      "styles stay only inside formulas and diagrams",
      '<p style="color:red">a</p><span data-editor="math-inline" style="font-size:2em"><svg style="width:1px"><style>.a{}</style></svg></span><style>p{}</style>',
      '<p>a</p><span data-editor="math-inline" style="font-size:2em"><svg style="width:1px"><style>.a{}</style></svg></span>',
    ],
    [
      "editing data attributes go, svg keeps its role",
      '<pre data-raw-code="x" data-language-pending="1"><code>c</code></pre><svg role="img"></svg><span role="note">n</span>',
      '<pre><code>c</code></pre><svg role="img"></svg><span>n</span>',
    ],
  ])("%s", (_name, input, expected) => expect(clean(input)).toBe(expected));
});

describe("minifiers", () => {
  it("CSS loses comments, blanks and empty rules but keeps strings", () => {
    expect(minifyCss('a { color : red ; /* x */ }\n b{} c > d , e { content: "/* kept */"; }</style>')).toBe(
      'a{color : red}c>d,e{content: "/* kept */"}<\\/style>',
    );
  });
  it("HTML loses blank lines between tags, code keeps them", () => {
    expect(minifyHtml("<div>\n  <p>a</p>\n  <pre>x\n  y</pre>\n</div>")).toBe("<div><p>a</p><pre>x\n  y</pre></div>");
  });
});

describe("materialisation and the pages built on it", () => {
  const png = new Blob([new Uint8Array([137, 80, 78, 71])], { type: "image/png" });

  it("renders through a hidden session: ids, contents, images, escaped titles everywhere", async () => {
    const fetched: string[] = [];
    const markdown = [
      "# Report <img src=x onerror=alert(1)>",
      "",
      "<!-- @node:toc -->",
      "",
      "## Intro",
      "",
      "## Intro",
      "",
      "![ok](https://img.test/ok.png) ![gone](https://img.test/404.png) ![inline](data:image/png;base64,iVBORw0K)",
      "",
    ].join("\n");
    const doc = await materializeMarkdown(markdown, {
      title: "file name",
      sources: {
        fetchRemote: async (url) => {
          fetched.push(url);
          return (
            url.endsWith("ok.png")
              ? { ok: true, blob: async () => png }
              : { ok: false, blob: async () => new Blob(["no"]) }
          ) as Response;
        },
      },
    });
    expect(doc).not.toBeNull();
    const { content, title } = doc!;
    expect(title).toBe("Report <img src=x onerror=alert(1)>");
    expect(content.headings.map((h) => h.id)).toEqual(["report-img-srcx-onerroralert1", "intro", "intro-1"]);
    expect(fetched.sort()).toEqual(["https://img.test/404.png", "https://img.test/ok.png"]);
    const body = dom(content.bodyHtml);
    const srcs = [...body.querySelectorAll("img")].map((i) => i.getAttribute("src")!);
    expect(srcs[0]).toMatch(/^data:image\/png;base64,/);
    expect(srcs.slice(1)).toEqual(["https://img.test/404.png", "data:image/png;base64,iVBORw0K"]);
    expect(body.querySelectorAll('[data-editor="toc"] a').length).toBe(3);
    expect(body.querySelector("[contenteditable], .ProseMirror")).toBeNull();
    // The heading's markup is text in the body, the table of contents, the single page and the paper.
    for (const html of [
      content.bodyHtml,
      singleHtmlPage(doc!, "light", { backToTop: "t", themeToggle: "t", openToc: "t", tocTitle: "t" }),
      paperHtml(doc!),
    ]) {
      const parsed = new DOMParser().parseFromString(html, "text/html");
      expect([...parsed.querySelectorAll("img")].some((i) => i.hasAttribute("onerror"))).toBe(false);
    }
    const page = new DOMParser().parseFromString(
      singleHtmlPage(doc!, "dark", { backToTop: "t", themeToggle: "t", openToc: "t", tocTitle: "t" }),
      "text/html",
    );
    expect(page.title).toBe(title);
    expect(page.documentElement.getAttribute("data-ui-theme")).toBe("dark");
    expect(page.querySelector(".ravlomd-toc-sidebar")).not.toBeNull();
    expect(document.body.children.length).toBe(0);
  });

  it("a page without headings has no side bar or menu; blank text materialises to nothing", async () => {
    expect(await materializeMarkdown("  \n ")).toBeNull();
    const doc = await materializeMarkdown("just text");
    const page = new DOMParser().parseFromString(
      singleHtmlPage(doc!, "light", { backToTop: "t", themeToggle: "t", openToc: "t", tocTitle: "t" }),
      "text/html",
    );
    expect(page.querySelector(".ravlomd-toc-sidebar, #ravlomdBurger, #ravlomdMobileMenu")).toBeNull();
    expect(doc!.title).toBe("documents:defaultTitle");
  });

  it("paper modes: blank paints no background, user prints it only when there is one", async () => {
    const doc = (await materializeMarkdown("text"))!;
    const ids = (html: string) =>
      [...new DOMParser().parseFromString(html, "text/html").querySelectorAll("style")].map((s) => s.id);
    const withBg = { ...doc, styles: { ...doc.styles, pageBackground: "[data-page]{background:#eee}" } };
    expect(ids(paperHtml(withBg, "user"))).toContain("ravlomd-page-bg");
    expect(ids(paperHtml(withBg, "blank"))).toEqual(expect.arrayContaining(["ravlomd-blank-paint"]));
    expect(ids(paperHtml(withBg, "blank"))).not.toContain("ravlomd-page-bg");
    const plain = ids(paperHtml({ ...doc, styles: { ...doc.styles, pageBackground: "" } }, "user"));
    expect(plain).not.toContain("ravlomd-page-bg");
    expect(plain).not.toContain("ravlomd-blank-paint");
  });

  it("cancelling the PDF save dialog after rendering calls no native command", async () => {
    const exportPdf = vi.fn();
    const result = await exportPdfFromMarkdown("# T", {}, { pickPdfPath: async () => null, exportPdf });
    expect(result).toBeNull();
    expect(exportPdf).not.toHaveBeenCalled();
  });

  it("asks for the PDF destination while the document renders, prints once it has rendered, and a cancel does not wait for it", async () => {
    const doc = (await materializeMarkdown("# T\n\nbody"))!;
    let finish: (d: typeof doc) => void = () => undefined;
    const materialize = () => new Promise<typeof doc>((resolve) => (finish = resolve));
    const steps: string[] = [];
    const exportPdf = vi.fn(
      async (html: string, path: string) => (
        steps.push(`print ${html.includes("body")}`),
        { path, loadTimedOut: false }
      ),
    );
    const pickPdfPath = async (name: string) => {
      steps.push(`dialog ${name}`);
      setTimeout(() => finish(doc), 0);
      return "/out/T.pdf";
    };
    const result = await exportPdfFromMarkdown(
      "# T\n\nbody",
      { title: "Report" },
      { materialize, pickPdfPath, exportPdf },
    );
    expect(steps).toEqual(["dialog Report.pdf", "print true"]);
    expect(result).toEqual({ name: "T.pdf", path: "/out/T.pdf", loadTimedOut: false, unrendered: 0 });

    // The rendering never ends here: a cancelled dialog answers at once.
    exportPdf.mockClear();
    const cancelled = await exportPdfFromMarkdown(
      "# T",
      { title: "Report" },
      { materialize: () => new Promise(() => undefined), pickPdfPath: async () => null, exportPdf },
    );
    expect(cancelled).toBeNull();
    expect(exportPdf).not.toHaveBeenCalled();
  });
});

describe("batch export names", () => {
  function world(existing: string[]) {
    const files = new Map(existing.map((p) => [p, "old"]));
    const batch: BatchFiles = {
      createNew: async (path) => (files.has(path) ? false : (files.set(path, ""), true)),
      write: async (path, text) => void files.set(path, text),
      remove: async (path) => void files.delete(path),
      pickDirectory: async () => "/out",
    };
    return { files, batch };
  }
  const entry = (id: string, name: string): DocumentEntry => ({
    id,
    tentativeName: name,
    createdAt: 0,
    updatedAt: 0,
    rev: 0,
  });
  const context = (docs: DocumentEntry[]): ExportContext => ({
    documents: () => docs,
    activeDocId: () => null,
    displayName: (d) => d.tentativeName ?? "",
    contentSnapshot: async (id) => `# ${id}\n`,
    openFileByPath: async () => "opened",
    exportMarkdownById: async () => true,
  });

  it("a/b, a:b and an empty name become a-b.md, a-b (2).md and 未命名文档.md, never over a file that is there", async () => {
    const { files, batch } = world(["/out/a-b (2).md"]);
    const docs = [entry("1", "a/b"), entry("2", "a:b"), entry("3", "")];
    await createExportActions(context(docs), batch).exportMany(["3", "2", "1"]);
    expect([...files.keys()].sort()).toEqual([
      "/out/a-b (2).md",
      "/out/a-b (3).md",
      "/out/a-b.md",
      "/out/未命名文档.md",
    ]);
    expect(files.get("/out/a-b (2).md")).toBe("old");
    expect(files.get("/out/a-b.md")).toBe("# 1\n");
    expect(notices.at(-1)?.level).toBe("success");
  });

  it("a long CJK title is cut by bytes, with room for the number", () => {
    const base = "汉".repeat(120);
    for (const n of [1, 2, 123]) {
      const name = batchFileName(base, n);
      expect(bytes(name)).toBeLessThanOrEqual(NAME_BYTES);
      expect(name.endsWith(n > 1 ? ` (${n}).md` : ".md")).toBe(true);
      expect(name.startsWith("汉".repeat(80))).toBe(true);
    }
  });
});

describe("the WeChat dialect", () => {
  const out = (html: string) => toWechatCompatibleHtml(html);

  it("splits code into one element per line with en spaces", () => {
    const { html, autoFixes } = out('<pre><code style="color: red">a  b\n\tc\nd\n</code></pre>');
    const parsed = dom(html);
    const codes = parsed.querySelectorAll("pre > code");
    expect(codes.length).toBe(3);
    for (const c of codes) expect(c.getAttribute("style")).toBe("color: red; white-space: nowrap; display: flex");
    expect(html).toContain("a&ensp;&ensp;b");
    expect(html).toContain("&ensp;&ensp;&ensp;&ensp;c");
    expect(autoFixes).toContain("<code> 拆分多行 (微信换行兼容)");
  });

  // Code lines as highlighted code holds them: blanks that WeChat would drop
  // (plain spaces, tabs, blank text between elements) end up as en spaces
  // inside the spans, each line one code element.
  const E = "&ensp;";
  it.each([
    [
      "leading blanks before a highlighted span",
      'f {\n    <span style="color: red">y</span>();\n}',
      `<span style="color: red" textstyle="">${E.repeat(4)}y</span>();`,
    ],
    [
      "a leading tab",
      'f {\n\t<span style="color: red">y</span>\n}',
      `<span style="color: red" textstyle="">${E.repeat(4)}y</span>`,
    ],
    [
      "blanks between two spans",
      'a\n<span style="color: red">x</span>  <span style="color: blue">=</span> 1',
      `<span style="color: red" textstyle="">x</span><span style="color: blue" textstyle="">${E.repeat(2)}=</span>${E}1`,
    ],
    [
      "a span of blanks after a span",
      'a\n<span style="color: red">x</span><span style="color: blue">\t </span>z',
      `<span style="color: red" textstyle="">x${E.repeat(5)}</span>z`,
    ],
    [
      "blanks inside a span",
      'a\n<span style="color: red">  two  </span>',
      `<span style="color: red" textstyle="">${E.repeat(2)}two${E.repeat(2)}</span>`,
    ],
  ])("code spacing: %s", (_name, code, secondLine) => {
    const parsed = dom(out(`<pre><code>${code}</code></pre>`).html);
    const line = parsed.querySelectorAll("pre > code")[1]!;
    expect(line.innerHTML.replace(/\u2002/g, E)).toBe(`<span leaf="">${secondLine}</span>`);
    expect(line.textContent).not.toMatch(/[ \t]/);
  });

  it.each([
    ['<div class="x" id="y"><p>t</p></div>', '<section><p><span leaf="">t</span></p></section>'],
    ["<p><kbd>K</kbd></p>", '<p><span><span leaf="">K</span></span></p>'],
    ['<p style="position: absolute; top: 3px; color: red">t</p>', '<p style="color: red"><span leaf="">t</span></p>'],
    [
      '<p style="text-align: start; color: blue !important">t</p>',
      '<p style="text-align: left; color: blue"><span leaf="">t</span></p>',
    ],
    ['<p onclick="x()">t</p>', '<p><span leaf="">t</span></p>'],
  ])("%s", (input, expected) => expect(out(input).html).toBe(expected));

  it("outside links become footnotes numbered with the existing ones, and the change comes undone", () => {
    const root = dom(
      '<p><a href="https://one.test/">one</a> <sup data-editor="footnote-sup" data-id="f1"><span>[1]</span></sup> ' +
        '<a href="https://two.test/">two</a> <a href="https://mp.weixin.qq.com/s/x">wx</a> <a href="#h">in page</a></p>' +
        '<section data-editor="footnote-desc"><ol class="footnote-def"><li data-id="f1">note</li></ol></section>',
    );
    const before = root.innerHTML;
    const change = footnoteLinks(root);
    expect(change.created()).toBe(2);
    expect([...root.querySelectorAll("sup")].map((s) => s.textContent)).toEqual(["[1]", "[2]", "[3]"]);
    expect([...root.querySelectorAll("ol.footnote-def > li")].map((li) => li.textContent)).toEqual([
      "one: https://one.test/",
      "note",
      "two: https://two.test/",
    ]);
    expect([...root.querySelectorAll("a")].map((a) => a.getAttribute("href"))).toEqual([
      "https://mp.weixin.qq.com/s/x",
      "#h",
    ]);
    change.undo();
    expect(root.innerHTML).toBe(before);
  });

  it("a document without footnotes gets the section only for an outside link", () => {
    const none = dom('<p><a href="#x">a</a></p>');
    footnoteLinks(none);
    expect(none.querySelector('[data-editor="footnote-desc"]')).toBeNull();
    const one = dom('<p><a href="https://x.test/">a</a></p>');
    footnoteLinks(one);
    expect(one.querySelector('[data-editor="footnote-desc"] .footnote-header')?.textContent).toBe("引用与注解");
  });
});
