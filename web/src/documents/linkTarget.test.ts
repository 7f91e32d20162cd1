import { describe, expect, it } from "vitest";
import { fileKindOf, supportedExtensions } from "./fileKinds";
import {
  isExecutablePath,
  markdownReference,
  normaliseTypedLink,
  resolveLinkTarget,
  safeImageSrc,
  safeLinkHref,
} from "./linkTarget";

const BASE = "/home/me/notes";

describe("resolving a reference", () => {
  const cases: Array<[string, string | null, Record<string, unknown>]> = [
    ["", BASE, { kind: "empty" }],
    ["   ", BASE, { kind: "empty" }],
    ["#intro%20part", BASE, { kind: "anchor", anchor: "intro part" }],
    ["#100%", BASE, { kind: "anchor", anchor: "100%" }],
    ["https://example.com/a?b#c", BASE, { kind: "remote", url: "https://example.com/a?b#c" }],
    ["HTTPS://EXAMPLE.COM", BASE, { kind: "remote", url: "HTTPS://EXAMPLE.COM" }],
    ["MailTo:me@example.com", BASE, { kind: "remote" }],
    ["//cdn.example.com/x.png", BASE, { kind: "remote", url: "https://cdn.example.com/x.png" }],
    ["data:image/png;base64,AA", BASE, { kind: "internal" }],
    ["blob:ravlomd://localhost/1", BASE, { kind: "internal" }],
    ["idb://abc", BASE, { kind: "internal" }],
    // Script addresses are blocked however they are written.
    ["javascript:alert(1)", BASE, { kind: "blocked" }],
    ["JaVaScRiPt:alert(1)", BASE, { kind: "blocked" }],
    ["java\nscript:alert(1)", BASE, { kind: "blocked" }],
    ["java\tscript:alert(1)", BASE, { kind: "blocked" }],
    ["\u0001\u0000 javascript:alert(1)", BASE, { kind: "blocked" }],
    ["vbscript:x", BASE, { kind: "blocked" }],
    ["c:relative", BASE, { kind: "blocked" }],
    // Files.
    ["../img/a%20b.png", BASE, { kind: "image", absPath: "/home/me/img/a b.png" }],
    ["./b.md#part", BASE, { kind: "document", absPath: "/home/me/notes/b.md" }],
    ["sub/clip.MP4", BASE, { kind: "file", absPath: "/home/me/notes/sub/clip.MP4" }],
    ["bad%zz%E4%B8.md", BASE, { kind: "document", absPath: "/home/me/notes/bad%zz%E4%B8.md" }],
    ["%E4%B8%AD%.md", BASE, { kind: "document", absPath: "/home/me/notes/中%.md" }],
    ["b.md", null, { kind: "unresolvable" }],
    ["#", null, { kind: "anchor", anchor: "" }],
    ["?q", BASE, { kind: "file", absPath: "/home/me/notes/?q" }],
    ["/etc/../srv/x.md", BASE, { kind: "document", absPath: "/srv/x.md" }],
    ["C:\\docs\\..\\a.png", null, { kind: "image", absPath: "C:\\a.png" }],
    ["file:///C:/docs/a.md", null, { kind: "document", absPath: "C:/docs/a.md" }],
    ["file:///home/me/a%20b.md", null, { kind: "document", absPath: "/home/me/a b.md" }],
    ["file://localhost/srv/x.png", null, { kind: "image", absPath: "/srv/x.png" }],
    ["file:/srv/y.md", null, { kind: "document", absPath: "/srv/y.md" }],
    ["file://server/share/a.md", null, { kind: "network" }],
    ["\\\\server\\share\\a.md", null, { kind: "network" }],
    ["file://", null, { kind: "blocked" }],
  ];
  for (const [reference, baseDir, expected] of cases) {
    it(`${JSON.stringify(reference)} → ${expected.kind}`, () => {
      const target = resolveLinkTarget(reference, { baseDir });
      expect(target).toMatchObject({ ...expected, reference });
    });
  }
});

describe("rendering only what may be followed", () => {
  it("keeps an href for web, anchor and local targets only", () => {
    const table: Array<[string, string | null]> = [
      ["https://example.com", "https://example.com"],
      ["#top", "#top"],
      ["notes/a b.md", "notes/a b.md"],
      ["/srv/x.png", "/srv/x.png"],
      ["java\nscript:alert(1)", null],
      ["data:text/plain,hi", null],
      ["blob:x", null],
      ["file://server/a", null],
      ["", null],
    ];
    for (const [href, rendered] of table) expect(safeLinkHref(href), href).toBe(rendered);
  });

  it("lets images carry data: and blob: sources but no script", () => {
    expect(safeImageSrc("data:image/png;base64,AA")).toBe("data:image/png;base64,AA");
    expect(safeImageSrc("blob:x")).toBe("blob:x");
    expect(safeImageSrc("assets/a.png")).toBe("assets/a.png");
    expect(safeImageSrc(" javascript:alert(1)")).toBe("#");
    expect(safeImageSrc("data:text/html,<script>")).toBe("#");
  });
});

describe("the Markdown reference to a file", () => {
  it("is relative to the document's folder with encoded segments", () => {
    expect(markdownReference("/home/me/img/a b(1).png", BASE)).toBe("![a b(1)](../img/a%20b%281%29.png)");
    expect(markdownReference("/home/me/notes/sub/[x].md", BASE)).toBe("[\\[x\\]](sub/[x].md)");
    expect(markdownReference("/home/me/notes/100%#?.pdf", BASE)).toBe("[100%#?](100%25%23%3F.pdf)");
    expect(markdownReference("/srv/.env", BASE)).toBe("[.env](../../../srv/.env)");
  });

  it("keeps the whole path when the roots differ or no folder is known", () => {
    expect(markdownReference("D:\\Pics\\a b.png", "C:\\docs")).toBe("![a b](D:\\Pics\\a%20b.png)");
    expect(markdownReference("c:\\Docs\\Img\\x.png", "C:\\docs")).toBe("![x](Img/x.png)");
    expect(markdownReference("/Home/me/x.md", "/home/me")).toBe("[x](../../Home/me/x.md)");
    expect(markdownReference("/home/me/x.md")).toBe("[x](/home/me/x.md)");
  });
});

describe("typed links and file kinds", () => {
  it("normalises typed addresses", () => {
    expect(normaliseTypedLink(" www.example.com ")).toBe("https://www.example.com");
    expect(normaliseTypedLink("example.com:8080/x")).toBe("https://example.com:8080/x");
    expect(normaliseTypedLink("me@example.com")).toBe("mailto:me@example.com");
    expect(normaliseTypedLink("notes/a.md")).toBe("notes/a.md");
  });

  it("takes the kind from the last segment's extension", () => {
    expect(fileKindOf("/a/B.MarkDown")).toBe("document");
    expect(fileKindOf("x.JPG")).toBe("image");
    expect(fileKindOf("/a.b/.png")).toBeNull();
    expect(fileKindOf("name.")).toBeNull();
    expect(fileKindOf("song.opus")).toBe("audio");
    expect(supportedExtensions).toHaveLength(2 + 9 + 5 + 7);
  });

  it("refuses executables of both desktops' tables by suffix", () => {
    for (const path of [
      "C:\\Tools\\setup.EXE",
      "/x/report.appref-ms",
      "/x/a.lnk",
      "/x/run.sh",
      "/x/App.AppImage",
      "/x/t.desktop",
      "/x/.exe",
    ])
      expect(isExecutablePath(path), path).toBe(true);
    for (const path of ["C:\\notes\\a.js.md", "/x/readme.shx", "/x/photo.png"])
      expect(isExecutablePath(path), path).toBe(false);
  });
});
