// @vitest-environment jsdom
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { NodeSelection, TextSelection } from "prosemirror-state";
import { DOMParser as PMDOMParser, DOMSerializer, Slice } from "prosemirror-model";
import { closeHistory, undo } from "prosemirror-history";
import type { EditorSession } from "../editorSession";
import { initI18n, LOCALE_STORAGE_KEY } from "../../i18n";
import { press, sessionWith } from "../testing/testSession";

// The image runtime over memory: a folder that tests set, files in a map,
// kept records in a map, and object URLs that are plain strings.
const world = vi.hoisted(() => ({
  folder: null as string | null,
  files: new Map<string, Uint8Array>(),
  records: new Map<string, { id: string; blob: Blob; name: string; type: string; size: number; createdAt: number }>(),
  remembered: new Set<string>(),
  clipboard: [] as string[],
  warnings: [] as string[],
}));

vi.mock("../../images/wiring", async () => {
  const { createImageStorage } = await import("../../images/imageStorage");
  const { createObjectUrlCache } = await import("../../images/objectUrlCache");
  const imageDb = {
    put: async (r: never) => void world.records.set((r as { id: string }).id, r),
    get: async (id: string) => world.records.get(id) ?? null,
    delete: async (id: string) => void world.records.delete(id),
    keys: async () => [...world.records.keys()],
    close: () => undefined,
  };
  const imageReferences = {
    remember: (keys: Iterable<string>) => {
      for (const k of keys) world.remembered.add(k);
    },
    holdClipboard: (keys: string[]) => void (world.clipboard = [...keys]),
  };
  const imageStorage = createImageStorage({
    db: imageDb,
    files: {
      grantDir: async () => true,
      grantFile: async () => undefined,
      mkdir: async () => undefined,
      exists: async (p) => world.files.has(p),
      readBytes: async (p) => world.files.get(p)!,
      writeBytesNew: async (p, b) => void world.files.set(p, b),
    },
    folder: () => world.folder,
    remember: imageReferences.remember,
    now: () => 1_000,
  });
  let n = 0;
  return {
    imageDb,
    imageReferences,
    imageStorage,
    imageUrls: createObjectUrlCache({ create: () => `blob:${++n}`, revoke: () => undefined }),
  };
});

vi.mock("../../base/pageMessage", () => ({
  pageMessage: {
    warning: (text: string) => void world.warnings.push(text),
    success: () => undefined,
  },
}));

// The overlays (toolbar, dialogs) are not under test here.
vi.mock("./overlayRoot", () => ({ mountImageOverlays: () => () => undefined }));

const PNG = new Uint8Array([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 7, 7]);
const png = (size = PNG.length, name = "shot.png") => {
  const bytes = new Uint8Array(size);
  bytes.set(PNG);
  return new File([bytes], name, { type: "image/png" });
};

let session: EditorSession | null = null;
beforeAll(async () => {
  localStorage.setItem(LOCALE_STORAGE_KEY, "zh-CN");
  await initI18n();
});
beforeEach(() => {
  world.folder = null;
  world.files.clear();
  world.records.clear();
  world.remembered.clear();
  world.warnings = [];
});
afterEach(() => {
  session?.destroy();
  session = null;
});

async function open(markdown: string): Promise<EditorSession> {
  session = await sessionWith(markdown);
  await Promise.resolve();
  return session;
}

function firstImage(s: EditorSession) {
  let found: { node: import("prosemirror-model").Node; pos: number } | null = null;
  s.view.state.doc.descendants((node, pos) => {
    if (!found && (node.type.name === "image" || node.type.name === "blockImage")) found = { node, pos };
    return !found;
  });
  return found!;
}

function setAttrs(s: EditorSession, attrs: Record<string, unknown>): void {
  const { node, pos } = firstImage(s);
  s.view.dispatch(s.view.state.tr.setNodeMarkup(pos, undefined, { ...node.attrs, ...attrs }));
}

describe("display flags in the image URL's fragment", () => {
  it.each([
    ["![a](pic.png#w=50%25|c=0)", { src: "pic.png", width: "50%", height: null, showAlt: false, rawHash: "" }],
    ["![a](pic.png#page=2)", { src: "pic.png", width: null, showAlt: true, rawHash: "#page=2" }],
    [
      "![a](pic.png#c=0|page=2|h=20px|w=abc)",
      { src: "pic.png", width: null, height: "20px", showAlt: false, rawHash: "#page=2|w=abc" },
    ],
    ["![a](idb://1-abc#w=10px)", { src: "idb://1-abc", idbKey: "1-abc", width: "10px" }],
  ])("%s reads as its attributes", async (md, attrs) => {
    const s = await open(md);
    expect(firstImage(s).node.attrs).toMatchObject(attrs);
  });

  it.each([
    ["![a](pic.png#page=2)", { width: "50%", showAlt: false }, "![a](pic.png#page=2|w=50%25|c=0)\n"],
    ["![a](pic.png#w=50%25|c=0)", { alt: "b" }, "![b](pic.png#w=50%25|c=0)\n"],
    ["![a](pic.png#w=50%25|h=10%25)", { width: null, height: null, showAlt: true }, "![a](pic.png)\n"],
  ])("%s with %j writes %j", async (md, attrs, expected) => {
    const s = await open(md);
    setAttrs(s, attrs);
    expect(s.getMarkdown()).toBe(expected);
  });
});

describe("images as HTML (copies, pastes)", () => {
  it.each([
    ["a block image with a link and flags", '[![cat](pic.png#page=2|w=50%25|c=0 "T")](https://x.test "L")'],
    ["an inline image kept in the page's store", "see ![a](idb://1-abc#h=20px) here"],
  ])("%s keeps every attribute through its HTML", async (_name, md) => {
    const s = await open(md);
    const { node } = firstImage(s);
    const dom = document.createElement("div");
    dom.appendChild(DOMSerializer.fromSchema(s.schema).serializeNode(node));
    let back: typeof node | null = null;
    PMDOMParser.fromSchema(s.schema)
      .parse(dom)
      .descendants((n) => {
        if (n.type === node.type) back = n;
        return !back;
      });
    expect(back!.attrs).toEqual(node.attrs);
  });

  it("reads pasted width and height attributes when the source names no size", async () => {
    const s = await open("");
    const dom = document.createElement("div");
    dom.innerHTML = '<p>x <img src="https://x.test/a.png#w=30px" width="120" height="40" alt="a"></p>';
    let img: import("prosemirror-model").Node | null = null;
    PMDOMParser.fromSchema(s.schema)
      .parse(dom)
      .descendants((n) => {
        if (n.type.name === "image") img = n;
        return !img;
      });
    expect(img!.attrs).toMatchObject({ src: "https://x.test/a.png", width: "30px", height: "40px", alt: "a" });
  });
});

describe("inserting image files", () => {
  const upload = (s: EditorSession, file: File) => s.protocols.upload.upload(file, "image");

  it("a file pasted into a saved document lands under assets and the Markdown refers to it", async () => {
    world.folder = "/home/u/notes";
    const s = await open("");
    const event = { clipboardData: { types: ["Files"], files: [png()], getData: () => "" }, preventDefault: vi.fn() };
    expect(s.view.someProp("handlePaste", (f) => f(s.view, event as unknown as ClipboardEvent, Slice.empty))).toBe(
      true,
    );
    // The paste reads, hashes and writes the file on the engine's own
    // threads: how many turns that takes depends on the machine's load.
    await vi.waitFor(() => expect(s.getMarkdown()).toContain("assets/"));
    const [path] = [...world.files.keys()];
    expect(path).toMatch(/^\/home\/u\/notes\/assets\/[0-9a-f]{24}\.png$/);
    expect(s.getMarkdown()).toBe(`![shot](${path!.slice("/home/u/notes/".length)})\n`);
    expect(firstImage(s).node.type.name).toBe("blockImage");
  });

  it("a paste with rich text beside the image is left to the text paste", async () => {
    const s = await open("");
    const event = {
      clipboardData: { types: ["text/rtf", "Files"], files: [png()], getData: () => "" },
      preventDefault: vi.fn(),
    };
    expect(
      s.view.someProp("handlePaste", (f) => f(s.view, event as unknown as ClipboardEvent, Slice.empty)),
    ).toBeFalsy();
  });

  it("refuses a 12 MB image bound for the page's store, and takes it into a saved document", async () => {
    const s = await open("");
    await expect(upload(s, png(12 * 1024 * 1024))).rejects.toThrow();
    expect(world.warnings).toEqual(["文件过大（12.0MB），最大支持 10MB"]);
    world.folder = "/d";
    await upload(s, png(12 * 1024 * 1024));
    expect(s.getMarkdown()).toMatch(/^!\[shot\]\(assets\/[0-9a-f]{24}\.png\)\n$/);
  });

  it("refuses a file that is no image", async () => {
    const s = await open("");
    await expect(upload(s, new File(["x"], "a.txt", { type: "text/plain" }))).rejects.toThrow();
    expect(world.warnings).toEqual(["不支持的文件类型，请选择图片文件"]);
  });

  it("an image of an unsaved document is kept as idb://, and stays there after its node is deleted and undone", async () => {
    const s = await open("");
    const { url } = await upload(s, png());
    const id = url.slice("idb://".length);
    expect(world.records.has(id)).toBe(true);
    expect(world.remembered.has(id)).toBe(true);
    const { node, pos } = firstImage(s);
    s.view.dispatch(closeHistory(s.view.state.tr.delete(pos, pos + node.nodeSize)));
    expect(s.getMarkdown()).not.toContain("idb://");
    expect(world.records.has(id)).toBe(true);
    undo(s.view.state, s.view.dispatch);
    expect(firstImage(s).node.attrs.src).toBe(url);
    expect(world.records.has(id)).toBe(true);
  });

  it("records the kept images a document shows, and those a copy takes to the clipboard", async () => {
    const s = await open("text ![a](idb://1-abc) more");
    expect(world.remembered.has("1-abc")).toBe(true);
    s.view.dispatch(
      s.view.state.tr.setSelection(TextSelection.create(s.view.state.doc, 1, s.view.state.doc.content.size - 1)),
    );
    s.view.dom.dispatchEvent(new Event("copy", { bubbles: true }));
    expect(world.clipboard).toEqual(["1-abc"]);
  });
});

describe("moving kept images beside a document's new file", () => {
  const keep = () =>
    world.records.set("1-abc", {
      id: "1-abc",
      blob: new Blob([PNG], { type: "image/png" }),
      name: "shot.png",
      type: "image/png",
      size: PNG.length,
      createdAt: 0,
    });

  it("writes them under assets, points the nodes there outside the undo history, and keeps the records", async () => {
    keep();
    const s = await open("text ![a](idb://1-abc) more");
    s.view.dispatch(s.view.state.tr.insertText("!", 1));
    const { materialiseInView } = await import("./materialise");
    expect(await materialiseInView(s.view, "/d")).toEqual({ kind: "placed", count: 1 });
    const [path] = [...world.files.keys()];
    expect(path).toMatch(/^\/d\/assets\/[0-9a-f]{24}\.png$/);
    expect(firstImage(s).node.attrs).toMatchObject({ src: path!.slice(3), idbKey: null });
    undo(s.view.state, s.view.dispatch);
    expect(firstImage(s).node.attrs.src).toBe(path!.slice(3));
    expect(s.view.state.doc.textContent).toBe("text  more");
    expect(world.records.has("1-abc")).toBe(true);
  });

  it("leaves a document that changed while the files were written as it is", async () => {
    keep();
    const s = await open("![a](idb://1-abc)");
    const { materialiseInView } = await import("./materialise");
    const pending = materialiseInView(s.view, "/d");
    s.view.dispatch(s.view.state.tr.insertText("typed", s.view.state.doc.content.size - 1));
    expect(await pending).toEqual({ kind: "changed" });
    expect(firstImage(s).node.attrs.src).toBe("idb://1-abc");
  });
});

describe("block and inline images", () => {
  it("an inline image left alone in its paragraph becomes a block image with its size in percent", async () => {
    const s = await open("see ![a](pic.png#w=300px) here");
    const { pos } = firstImage(s);
    const paragraph = s.view.state.doc.firstChild!;
    const tr = s.view.state.tr.delete(pos + 1, paragraph.nodeSize - 1).delete(1, pos);
    s.view.dispatch(tr);
    const image = firstImage(s).node;
    expect(image.type.name).toBe("blockImage");
    expect(image.attrs.width).toBe(`${Math.round((300 / 800) * 100)}%`);
  });

  it("Backspace on a selected block image after a paragraph with text joins it as an inline image", async () => {
    const s = await open("before\n\n![a](pic.png#w=50%25)\n\nafter");
    const { pos } = firstImage(s);
    s.view.dispatch(s.view.state.tr.setSelection(NodeSelection.create(s.view.state.doc, pos)));
    expect(press(s.view, "Backspace")).toBe(true);
    const image = firstImage(s);
    expect(image.node.type.name).toBe("image");
    expect(image.node.attrs.width).toBe("400px");
    expect(s.view.state.doc.firstChild!.textContent).toBe("before");
    expect(s.getMarkdown()).toBe("before![a](pic.png#w=400px)\n\nafter");
  });

  it("Backspace on a block image at the top of the document deletes it", async () => {
    const s = await open("![a](pic.png)");
    s.view.dispatch(s.view.state.tr.setSelection(NodeSelection.create(s.view.state.doc, firstImage(s).pos)));
    expect(press(s.view, "Backspace")).toBe(true);
    expect(s.getMarkdown().trim()).toBe("");
  });
});
