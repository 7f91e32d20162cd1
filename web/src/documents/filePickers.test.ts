import { describe, expect, it, vi } from "vitest";
import { findImageReferences, gatherAssets, resolveImageReference, safeSegment } from "./assetGathering";
import { createFilePickers, type PickerDeps } from "./filePickers";

/** A byte-level file system: files by path, folders implied by their files. */
function disk(initial: Record<string, string | Uint8Array> = {}) {
  const enc = new TextEncoder();
  const files = new Map<string, Uint8Array>();
  for (const [p, v] of Object.entries(initial)) files.set(p, typeof v === "string" ? enc.encode(v) : v);
  const missing = (p: string) => new Error(`No such file or directory: ${p}`);
  const deps: PickerDeps = {
    open: async () => null,
    save: async () => null,
    grantFile: async () => undefined,
    grantDir: async () => true,
    readText: async (p) => {
      const b = files.get(p);
      if (!b) throw missing(p);
      return new TextDecoder("utf-8", { fatal: true }).decode(b);
    },
    readBytes: async (p) => {
      const b = files.get(p);
      if (!b) throw missing(p);
      return b;
    },
    writeText: async (p, t) => void files.set(p, enc.encode(t)),
    writeBytes: async (p, b) => void files.set(p, b),
    writeBytesNew: async (p, b) => {
      if (files.has(p)) throw new Error(`exists: ${p}`);
      files.set(p, b);
    },
    copy: async (from, to) => {
      const b = files.get(from);
      if (!b) throw missing(from);
      files.set(to, b);
    },
    exists: async (p) => files.has(p),
    isDirectory: async (p) => [...files.keys()].some((k) => k.startsWith(p + "/")),
    readDir: async (p) => {
      const out = new Map<string, boolean>();
      for (const k of files.keys()) {
        if (!k.startsWith(p + "/")) continue;
        const [head, ...rest] = k.slice(p.length + 1).split("/");
        out.set(head!, rest.length > 0);
      }
      return [...out].map(([name, dir]) => ({ name, isDirectory: dir, isFile: !dir }));
    },
    mkdir: async () => undefined,
    remove: async (p) => void files.delete(p),
    rename: async (from, to) => {
      files.set(to, files.get(from)!);
      files.delete(from);
    },
  };
  const text = (p: string) => (files.has(p) ? new TextDecoder().decode(files.get(p)) : undefined);
  return { deps, files, text, pickers: createFilePickers(deps) };
}

const PNG = new Uint8Array([0x89, 0x50, 0x4e, 0x47, 1, 2, 3]);
const OTHER_PNG = new Uint8Array([0x89, 0x50, 0x4e, 0x47, 9, 9, 9]);

describe("image references in a text", () => {
  it.each([
    ["a plain destination", "![a](img/a.png)", ["img/a.png"]],
    ["a title after blanks", '![a](img/a.png  "the title")', ["img/a.png"]],
    ["angle brackets with a blank", "![a](<my pics/a.png>)", ["my pics/a.png"]],
    ["balanced parentheses", "![a](shots/a(1).png)", ["shots/a(1).png"]],
    ["two on one line", "![a](x.png) and ![b](y.png)", ["x.png", "y.png"]],
    ["a link that is no image", "[a](x.png)", []],
    ["an unclosed link", "![a](x.png", []],
  ])("%s", (_name, text, expected) => {
    expect(findImageReferences(text).map((r) => r.destination)).toEqual(expected);
  });

  it("leaves references inside fenced code and math blocks alone", () => {
    const text = [
      "![in](a.png)",
      "```md",
      "![code](b.png)",
      "```",
      "~~~~",
      "![tilde](c.png)",
      "~~~~",
      "$$",
      "![math](d.png)",
      "$$",
      "![out](e.png)",
    ].join("\n");
    expect(findImageReferences(text).map((r) => r.destination)).toEqual(["a.png", "e.png"]);
  });

  it.each([
    ["relative", "assets/a%20b.png#x", "/d", { kind: "local", path: "/d/assets/a b.png", fragment: "#x" }],
    ["dot segments", "../pics/./a.png", "/d/sub", { kind: "local", path: "/d/pics/a.png", fragment: "" }],
    ["a file address", "file:///home/u/a.png", "/d", { kind: "local", path: "/home/u/a.png", fragment: "" }],
    ["a kept image", "idb://42", "", { kind: "fostered", id: "42", fragment: "" }],
    ["remote", "https://x.test/a.png", "/d", { kind: "other" }],
    ["data", "data:image/png;base64,AAAA", "/d", { kind: "other" }],
    ["not an image", "notes.md", "/d", { kind: "other" }],
    ["relative without a base", "a.png", "", { kind: "other" }],
    ["a Windows drive path", "C:\\pics\\a.PNG", "", { kind: "local", path: "C:\\pics\\a.PNG", fragment: "" }],
  ])("resolves a %s reference", (_name, dest, base, expected) => {
    expect(resolveImageReference(dest, base)).toEqual(expected);
  });

  it.each([
    ["../../etc/passwd.png", "passwd.png"],
    ["a\\b\\c.png", "c.png"],
    ["..", "image"],
    ["  . ", "image"],
    ["we:ird|na*me?.png", "we_ird_na_me_.png"],
    ["ok.png", "ok.png"],
  ])("a stored image name %j becomes the one safe segment %j", (name, expected) => {
    expect(safeSegment(name)).toBe(expected);
  });

  it("gathers each image once, names clashing ones apart later, and keeps the own assets' subfolders", () => {
    const text = "![1](assets/sub/a.png) ![2](/x/a.png) ![3](/y/a.png) ![4](/x/a.png)";
    const assets = gatherAssets(text, "/d");
    expect(assets.map((a) => [a.name, a.ownAsset, a.references.length])).toEqual([
      ["sub/a.png", true, 1],
      ["a.png", false, 2],
      ["a.png", false, 1],
    ]);
  });
});

describe("save-as with the document's images", () => {
  const DOC = "/home/u/doc/notes.md";

  it("saving into the document's own folder writes the text unchanged and copies nothing", async () => {
    const d = disk({ "/home/u/doc/assets/a.png": PNG });
    const text = "![x](assets/a.png) ![y](/elsewhere/b.png)";
    await d.pickers.writeMarkdownWithAssets("/home/u/doc/copy.md", text, DOC);
    expect(d.text("/home/u/doc/copy.md")).toBe(text);
    expect([...d.files.keys()].sort()).toEqual(["/home/u/doc/assets/a.png", "/home/u/doc/copy.md"]);
  });

  it("carries images of the document's own assets folder along, keeping their references", async () => {
    const d = disk({ "/home/u/doc/assets/a.png": PNG, "/home/u/doc/assets/deep/b.png": OTHER_PNG });
    const text = "# T\n\n![x](assets/a.png)\n![y](./assets/deep/b.png#frag)\n";
    await d.pickers.writeMarkdownWithAssets("/home/u/out/notes.md", text, DOC);
    expect(d.text("/home/u/out/notes.md")).toBe(text);
    expect(d.files.get("/home/u/out/assets/a.png")).toEqual(PNG);
    expect(d.files.get("/home/u/out/assets/deep/b.png")).toEqual(OTHER_PNG);
  });

  it("never replaces another file in the target's assets: other bytes take a new name, the same bytes are reused", async () => {
    const d = disk({
      "/home/u/doc/assets/a.png": PNG,
      "/home/u/doc/assets/same.png": PNG,
      "/home/u/out/assets/a.png": OTHER_PNG,
      "/home/u/out/assets/same.png": PNG,
    });
    const text = "![x](assets/a.png) ![y](assets/same.png)";
    await d.pickers.writeMarkdownWithAssets("/home/u/out/notes.md", text, DOC);
    expect(d.text("/home/u/out/notes.md")).toBe("![x](assets/a-2.png) ![y](assets/same.png)");
    expect(d.files.get("/home/u/out/assets/a.png")).toEqual(OTHER_PNG);
    expect(d.files.get("/home/u/out/assets/a-2.png")).toEqual(PNG);
  });

  it("takes images from elsewhere into assets, two of the same name apart, with blanks and fragments written safely", async () => {
    const d = disk({ "/pics/one/a.png": PNG, "/pics/two/a.png": OTHER_PNG, "/pics/my shot.png": PNG });
    const text =
      '![1](/pics/one/a.png) ![2](/pics/two/a.png "t") ![3](</pics/my shot.png>)\n```\n![code](/pics/one/a.png)\n```\n![4](../pics/one/a.png#top)';
    await d.pickers.writeMarkdownWithAssets("/home/u/out/n.md", text, "/home/u/doc/n.md");
    expect(d.text("/home/u/out/n.md")).toBe(
      '![1](assets/a.png) ![2](assets/a-2.png "t") ![3](<assets/my%20shot.png>)\n```\n![code](/pics/one/a.png)\n```\n![4](../pics/one/a.png#top)',
    );
    expect(d.files.get("/home/u/out/assets/a.png")).toEqual(PNG);
    expect(d.files.get("/home/u/out/assets/a-2.png")).toEqual(OTHER_PNG);
    expect(d.files.get("/home/u/out/assets/my shot.png")).toEqual(PNG);
  });

  it("writes kept images under their safe names; one the store cannot give keeps its reference", async () => {
    const d = disk();
    d.pickers.setFosteredResolver(async (id) =>
      id === "1" ? { name: "../../x/evil.png", blob: new Blob([PNG]) } : null,
    );
    await d.pickers.writeMarkdownWithAssets("/home/u/out/n.md", "![a](idb://1) ![b](idb://2)", null);
    expect(d.text("/home/u/out/n.md")).toBe("![a](assets/evil.png) ![b](idb://2)");
    expect(d.files.get("/home/u/out/assets/evil.png")).toEqual(PNG);
    expect([...d.files.keys()].sort()).toEqual(["/home/u/out/assets/evil.png", "/home/u/out/n.md"]);
  });

  it("an image that is gone keeps its reference, and a failed copy never fails the save", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
    const d = disk({ "/pics/a.png": PNG });
    d.deps.copy = async () => {
      throw new Error("disk full");
    };
    await d.pickers.writeMarkdownWithAssets("/out/n.md", "![a](/pics/a.png) ![b](/pics/gone.png)", null);
    expect(d.text("/out/n.md")).toBe("![a](assets/a.png) ![b](/pics/gone.png)");
    expect(warn).toHaveBeenCalledWith("[file-picker] 收拢图片失败:", "/pics/a.png", expect.any(Error));
    warn.mockRestore();
  });

  it("other files of the own assets folder follow without replacing any", async () => {
    const d = disk({
      "/home/u/doc/assets/a.png": PNG,
      "/home/u/doc/assets/unused.png": PNG,
      "/home/u/doc/assets/taken.png": PNG,
      "/home/u/out/assets/taken.png": OTHER_PNG,
    });
    await d.pickers.writeMarkdownWithAssets("/home/u/out/n.md", "![a](assets/a.png)", DOC);
    expect(d.files.get("/home/u/out/assets/unused.png")).toEqual(PNG);
    expect(d.files.get("/home/u/out/assets/taken.png")).toEqual(OTHER_PNG);
  });
});

describe("reading Markdown files", () => {
  it.each([
    ["a UTF-8 file", { "/d/a.md": "# A" }, { ok: true }],
    ["a missing file", {}, { ok: false, reason: "missing" }],
    [
      "a file that is not UTF-8",
      { "/d/a.md": new Uint8Array([0xc4, 0xe3, 0xba, 0xc3]) },
      { ok: false, reason: "not-utf8" },
    ],
  ])("%s", async (_name, initial, expected) => {
    const d = disk(initial);
    // The native side answers a non-UTF-8 file with this error.
    const read = d.deps.readText;
    d.deps.readText = (p) =>
      read(p).catch((e) => Promise.reject(e instanceof TypeError ? `file is not valid UTF-8: ${p}` : e));
    expect(await d.pickers.readMarkdownFile("/d/a.md")).toMatchObject(expected);
  });
});
