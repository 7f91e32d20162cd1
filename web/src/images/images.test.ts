import { IDBFactory } from "fake-indexeddb";
import { describe, expect, it, vi } from "vitest";
import { gatherAssets } from "../documents/assetGathering";
import { assetExtension, assetFileName, contentHash, fnv1aBytes } from "./assetNaming";
import { describeSource, displaySourceOf } from "./displaySource";
import { createImageDb, type ImageDb, type ImageRecord } from "./imageDb";
import { createImageStorage, mapOutsideCode, type AssetFiles } from "./imageStorage";
import { sniffImageType } from "./sniff";
import { createObjectUrlCache } from "./objectUrlCache";
import { createImageReferences, CLIPBOARD_KEYS, PAGE_KEYS_PREFIX, type SyncStorage } from "./references";
import { resourceRenameTarget } from "./resourceInfo";
import { createViewerCache, viewerCacheKey } from "./viewerCache";
import { fitScale, fitted, rotateBy, zoomAbout, parsePercent, type ViewState } from "./viewerGeometry";

const PNG = new Uint8Array([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 1, 2, 3, 4]);
const TEXT = new TextEncoder().encode("-----BEGIN OPENSSH PRIVATE KEY-----\nabc\n");

// ---------------------------------------------------------------- fakes

function memoryDb(): ImageDb & { records: Map<string, ImageRecord> } {
  const records = new Map<string, ImageRecord>();
  return {
    records,
    put: async (r) => void records.set(r.id, r),
    get: async (id) => records.get(id) ?? null,
    delete: async (id) => void records.delete(id),
    keys: async () => [...records.keys()],
    close: () => undefined,
  };
}

function disk(
  initial: Record<string, Uint8Array> = {},
): AssetFiles & { files: Map<string, Uint8Array>; reads: string[] } {
  const files = new Map(Object.entries(initial));
  const reads: string[] = [];
  return {
    files,
    reads,
    grantDir: async () => true,
    grantFile: async () => undefined,
    mkdir: async () => undefined,
    exists: async (p) => files.has(p),
    readBytes: async (p) => {
      reads.push(p);
      const bytes = files.get(p);
      if (!bytes) throw new Error(`missing ${p}`);
      return bytes;
    },
    writeBytesNew: async (p, bytes) => {
      if (files.has(p)) throw new Error("exists");
      files.set(p, bytes);
    },
  };
}

function storageWith(folder: string | null, files = disk(), db = memoryDb()) {
  const remembered: string[] = [];
  const storage = createImageStorage({
    db,
    files,
    folder: () => folder,
    remember: (k) => remembered.push(...k),
    now: () => 1_700_000_000_000,
  });
  return { storage, files, db, remembered };
}

const pngFile = (bytes: Uint8Array = PNG, name = "shot.png") =>
  new File([bytes as BlobPart], name, { type: "image/png" });

// ---------------------------------------------------------------- naming and storing

describe("content naming", () => {
  it("names by the first 24 hex digits of the SHA-256, FNV-1a where there is no digest", async () => {
    const hash = await contentHash(PNG);
    expect(hash).toMatch(/^[0-9a-f]{24}$/);
    expect(await contentHash(PNG, null)).toBe(fnv1aBytes(PNG));
    expect(fnv1aBytes(new Uint8Array())).toBe("811c9dc5");
  });

  it.each([
    ["photo.JPG", "image/jpeg", "jpg"],
    ["image", "image/svg+xml", "svg"],
    ["x", "image/vnd.microsoft.icon", "vnd.microsoft.icon"],
    ["", "", "png"],
    ["evil.html", "image/png", "png"],
    ["run.exe", "", "png"],
  ])("%s typed %s is written as .%s", (name, mime, ext) => expect(assetExtension(name, mime)).toBe(ext));

  it("a screenshot pasted twice into a saved document is one file under assets", async () => {
    const { storage, files } = storageWith("/home/u/notes");
    const first = await storage.store(pngFile(), "image.png");
    const second = await storage.store(pngFile(), "again.png");
    expect(first.src).toMatch(/^assets\/[0-9a-f]{24}\.png$/);
    expect(second).toEqual(first);
    expect([...files.files.keys()]).toEqual([`/home/u/notes/${first.src}`]);
    expect(first.idbKey).toBeNull();
  });

  it("never writes over another file that took the name: the next numbered name is used", async () => {
    const name = await assetFileName(PNG, "a.png", "image/png");
    const { storage, files } = storageWith("/d", disk({ [`/d/assets/${name}`]: new Uint8Array([9]) }));
    const stored = await storage.store(pngFile(), "a.png");
    expect(stored.src).toBe(`assets/${name.replace(".png", "-2.png")}`);
    expect(files.files.get(`/d/assets/${name}`)).toEqual(new Uint8Array([9]));
  });

  it("without a folder the image is kept in the page's store, its key marked in use before the record is written", async () => {
    const { storage, db, remembered } = storageWith(null);
    const stored = await storage.store(pngFile(), "shot.png");
    expect(stored.src).toBe(`idb://${stored.idbKey}`);
    expect(stored.idbKey).toMatch(/^1700000000000-[0-9a-z]{9}$/);
    expect(remembered).toEqual([stored.idbKey]);
    expect((await storage.readRecord(stored.src))?.name).toBe("shot.png");
    expect(db.records.size).toBe(1);
  });

  it("falls back to the page's store when the asset cannot be written", async () => {
    const files = disk();
    files.writeBytesNew = async () => {
      throw new Error("read-only");
    };
    const { storage } = storageWith("/ro", files);
    vi.spyOn(console, "warn").mockImplementation(() => undefined);
    expect((await storage.store(pngFile(), "x.png")).src).toMatch(/^idb:\/\//);
  });

  it("a picked or dropped file is referenced from the document's folder, not copied", async () => {
    const { storage, files } = storageWith("/home/u/notes");
    expect(await storage.storeOrReference(pngFile(), "a.png", "/home/u/pics/my shot (1).png")).toEqual({
      src: "../pics/my%20shot%20%281%29.png",
      idbKey: null,
    });
    expect(files.files.size).toBe(0);
  });

  it("materialising a text moves its kept images into assets and rewrites them outside code", async () => {
    const db = memoryDb();
    const { storage, files } = storageWith("/d", disk(), db);
    await db.put({
      id: "1-abc",
      blob: new Blob([PNG as BlobPart], { type: "image/png" }),
      name: "shot.png",
      type: "image/png",
      size: PNG.length,
      createdAt: 0,
    });
    const text = "![a](idb://1-abc)\n\n```\n![b](idb://1-abc)\n```\n\n`idb://1-abc` and ![c](idb://gone)\n";
    const out = await storage.materialiseText(text, "/d");
    const asset = [...files.files.keys()][0]!.slice("/d/".length);
    expect(out).toBe(`![a](${asset})\n\n\`\`\`\n![b](idb://1-abc)\n\`\`\`\n\n\`idb://1-abc\` and ![c](idb://gone)\n`);
    expect(db.records.has("1-abc")).toBe(true);
  });

  it("mapOutsideCode leaves fenced blocks and code spans alone", () => {
    expect(mapOutsideCode("a `b` c\n~~~\nd\n~~~\ne", (t) => t.toUpperCase())).toBe("A `b` C\n~~~\nd\n~~~\nE");
  });

  it("the page's store keeps records in IndexedDB", async () => {
    const db = createImageDb(() => new IDBFactory());
    const record = { id: "1-x", blob: new Blob(["p"]), name: "p.png", type: "image/png", size: 1, createdAt: 5 };
    await db.put(record);
    expect((await db.get("1-x"))?.name).toBe("p.png");
    expect(await db.keys()).toEqual(["1-x"]);
    await db.delete("1-x");
    expect(await db.get("1-x")).toBeNull();
    db.close();
  });
});

// ---------------------------------------------------------------- what is read as bytes

describe("only images are read as bytes", () => {
  const base = "/home/u/notes";
  it.each([
    ["../secret.txt", { kind: "degraded", reason: "blocked" }],
    ["/home/u/.ssh/id_rsa", { kind: "degraded", reason: "blocked" }],
    ["other.md", { kind: "degraded", reason: "blocked" }],
    ["javascript:alert(1)", { kind: "degraded", reason: "blocked" }],
    ["", { kind: "degraded", reason: "empty" }],
    ["\\\\server\\share\\a.png", { kind: "degraded", reason: "network" }],
    ["assets/a%20b.png#w=50%25", { kind: "bytes", key: "/home/u/notes/assets/a b.png" }],
    ["../pics/./x.PNG", { kind: "bytes", key: "/home/u/pics/x.PNG" }],
    ["idb://1-abc", { kind: "bytes", key: "idb://1-abc" }],
    ["https://x.test/a.png", { kind: "direct", url: "https://x.test/a.png" }],
    ["data:image/png;base64,AAAA", { kind: "direct", url: "data:image/png;base64,AAAA" }],
  ])("%s", (src, expected) => expect(displaySourceOf(src, base)).toEqual(expected));

  it("a relative image of a document without a folder is unresolvable", () => {
    expect(displaySourceOf("pic.png", null)).toEqual({ kind: "degraded", reason: "unresolvable" });
  });

  it("a file named like an image that holds something else is read but never handed on", async () => {
    const { storage } = storageWith("/d", disk({ "/d/key.png": TEXT, "/d/ok.png": PNG, "/d/secret.txt": TEXT }));
    vi.spyOn(console, "warn").mockImplementation(() => undefined);
    expect(await storage.read("/d/key.png")).toBeNull();
    expect((await storage.read("/d/ok.png"))?.type).toBe("image/png");
    expect(await storage.read("/d/secret.txt")).toBeNull();
  });

  it("never opens a file that is no image by its extension", async () => {
    const files = disk({ "/d/secret.txt": TEXT });
    const { storage } = storageWith("/d", files);
    await storage.read("/d/secret.txt");
    expect(files.reads).toEqual([]);
  });

  it.each([
    [[0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a], "image/png"],
    [[0xff, 0xd8, 0xff, 0xe0], "image/jpeg"],
    [[..."GIF89a"].map((c) => c.charCodeAt(0)), "image/gif"],
    [
      [..."<?xml version='1.0'?>\n<!-- x --><svg xmlns='http://www.w3.org/2000/svg'/>"].map((c) => c.charCodeAt(0)),
      "image/svg+xml",
    ],
    [[..."<html><svg>"].map((c) => c.charCodeAt(0)), null],
    [[..."plain text"].map((c) => c.charCodeAt(0)), null],
  ])("sniffs %j as %s", (bytes, type) => expect(sniffImageType(new Uint8Array(bytes))).toBe(type));

  it("save-as counts a reference into assets only when its normalised path lies there", () => {
    const [own, escaped] = gatherAssets("![a](assets/x.png) ![b](assets/../pic.png)", "/d");
    expect(own).toMatchObject({ name: "x.png", ownAsset: true });
    expect(escaped).toMatchObject({ source: { kind: "path", path: "/d/pic.png" }, ownAsset: false });
  });
});

describe("source descriptions", () => {
  it("describes sources for the toolbar", () => {
    expect(describeSource("assets/a.png", "/d")).toMatchObject({
      kind: "image",
      label: "a.png",
      location: "/d/assets",
      target: "/d/assets/a.png",
      copyable: true,
      revealable: true,
    });
    expect(describeSource("data:image/png;base64,AAAAAAAAAAAAAAAAAAAAAAAA", "/d")).toMatchObject({
      label: "data:image/png;base64,AA…",
      copyable: false,
      revealable: false,
    });
    expect(describeSource("https://x.test/p/cat.png?s=1", "/d")).toMatchObject({
      kind: "remote",
      name: "cat.png",
      location: "https://x.test",
      copyable: true,
      revealable: false,
    });
  });
});

// ---------------------------------------------------------------- kept images in use

function memoryStorage(): SyncStorage & { map: Map<string, string> } {
  const map = new Map<string, string>();
  return {
    map,
    getItemSync: (k) => map.get(k) ?? null,
    setItemSync: (k, v) => void map.set(k, v),
    removeItem: (k) => void map.delete(k),
    keys: async (prefix) => [...map.keys()].filter((k) => !prefix || k.startsWith(prefix)),
  };
}

function fakeLocks(held: string[]): LockManager {
  return {
    query: async () => ({ held: held.map((name) => ({ name })), pending: [] }),
    request: (async (_name: string, options: unknown, body?: (lock: unknown) => Promise<unknown>) => {
      const run = typeof options === "function" ? options : body;
      return (run as (lock: unknown) => Promise<unknown>)({ name: _name });
    }) as LockManager["request"],
  } as LockManager;
}

describe("kept images are collected only when nothing can reach them", () => {
  const store = (keys: string[]) => {
    const kept = new Set(keys);
    return { kept, keys: async () => [...kept], delete: async (k: string) => void kept.delete(k) };
  };
  const texts = (...list: string[]) =>
    async function* () {
      yield* list;
    };

  it("keeps what this page has seen, the clipboard, live pages and stored texts; deletes the rest", async () => {
    const storage = memoryStorage();
    storage.setItemSync(CLIPBOARD_KEYS, JSON.stringify(["clip"]));
    storage.setItemSync(`${PAGE_KEYS_PREFIX}other`, JSON.stringify(["other-window"]));
    storage.setItemSync(`${PAGE_KEYS_PREFIX}gone`, JSON.stringify(["closed-window"]));
    const refs = createImageReferences({
      storage,
      locks: fakeLocks(["ravlomd-image-page:me", "ravlomd-image-page:other"]),
      instanceId: "me",
    });
    refs.start();
    refs.remember(["undo-only"]);
    const kept = store(["undo-only", "clip", "other-window", "closed-window", "in-draft", "unused"]);
    const outcome = await refs.collect(kept, texts("text with ![x](idb://in-draft)"));
    expect(outcome).toEqual({ kind: "done", deleted: ["closed-window", "unused"] });
    expect([...kept.kept].sort()).toEqual(["clip", "in-draft", "other-window", "undo-only"]);
    expect(storage.map.has(`${PAGE_KEYS_PREFIX}gone`)).toBe(false);
  });

  it("deletes nothing when a text cannot be read", async () => {
    const refs = createImageReferences({ storage: memoryStorage(), locks: null, instanceId: "me" });
    const kept = store(["a"]);
    const outcome = await refs.collect(kept, async function* () {
      throw new Error("unreadable file");
    });
    expect(outcome.kind).toBe("stopped");
    expect([...kept.kept]).toEqual(["a"]);
  });

  it("without Web Locks every published page set counts as live", async () => {
    const storage = memoryStorage();
    storage.setItemSync(`${PAGE_KEYS_PREFIX}old`, JSON.stringify(["maybe"]));
    const refs = createImageReferences({ storage, locks: null, instanceId: "me" });
    const kept = store(["maybe"]);
    expect(await refs.collect(kept, texts())).toEqual({ kind: "done", deleted: [] });
  });

  it("a copy replaces what the clipboard holds; a page that goes takes its set with it", () => {
    const storage = memoryStorage();
    const refs = createImageReferences({ storage, locks: null, instanceId: "me" });
    refs.start();
    refs.holdClipboard(["a", "a", "b"]);
    refs.holdClipboard(["c"]);
    expect(storage.map.get(CLIPBOARD_KEYS)).toBe('["c"]');
    refs.remember(["k"]);
    expect(storage.map.get(`${PAGE_KEYS_PREFIX}me`)).toBe('["k"]');
    refs.end();
    expect(storage.map.has(`${PAGE_KEYS_PREFIX}me`)).toBe(false);
  });
});

// ---------------------------------------------------------------- object URLs

describe("the object-URL cache", () => {
  const urls = () => {
    let n = 0;
    const revoked: string[] = [];
    return { revoked, create: () => `blob:${++n}`, revoke: (u: string) => void revoked.push(u) };
  };

  it("shares one URL per key and revokes it with the last holder", async () => {
    const u = urls();
    const cache = createObjectUrlCache(u);
    const loader = vi.fn(async () => new Blob(["x"]));
    const [a, b] = await Promise.all([cache.acquire("k", loader), cache.acquire("k", loader)]);
    expect(a).toBe("blob:1");
    expect(b).toBe("blob:1");
    expect(loader).toHaveBeenCalledTimes(1);
    cache.release("k");
    expect(u.revoked).toEqual([]);
    cache.release("k");
    expect(u.revoked).toEqual(["blob:1"]);
    expect(cache.size()).toBe(0);
  });

  it("runs at most four loads at a time and makes no URL for a load everyone left", async () => {
    const u = urls();
    const cache = createObjectUrlCache(u);
    const gates: Array<() => void> = [];
    let running = 0;
    let most = 0;
    const loader = () =>
      new Promise<Blob>((resolve) => {
        running++;
        most = Math.max(most, running);
        gates.push(() => {
          running--;
          resolve(new Blob(["x"]));
        });
      });
    const all = Array.from({ length: 6 }, (_, i) => cache.acquire(`k${i}`, loader));
    await Promise.resolve();
    expect(gates).toHaveLength(4);
    cache.release("k5");
    while (gates.length) {
      gates.shift()!();
      await new Promise((r) => setTimeout(r, 0));
    }
    const results = await Promise.all(all);
    expect(most).toBe(4);
    expect(results[5]).toBeNull();
    expect(results.slice(0, 5).every((r) => r?.startsWith("blob:"))).toBe(true);
  });
});

// ---------------------------------------------------------------- viewer and resource panel

describe("the viewer's geometry", () => {
  const stage = { width: 1064, height: 864 };
  const base: ViewState = { scale: 0, rotation: 0, x: 0, y: 0, mode: "fit" };

  it("fits an image larger than the stage below 100 % and shows a small one at 100 %", () => {
    expect(fitScale({ width: 4000, height: 3000 }, stage, 0)).toBeCloseTo(0.25, 5);
    expect(fitScale({ width: 300, height: 200 }, stage, 0)).toBe(1);
  });

  it("refits a 4000 × 1000 image turned by 90° by its turned size", () => {
    const rotation = rotateBy(base, 1);
    expect(rotation).toBe(90);
    expect(fitted({ ...base, rotation }, { width: 4000, height: 1000 }, stage).scale).toBeCloseTo(800 / 4000, 5);
    expect(rotateBy({ ...base, rotation: 0 }, -1)).toBe(270);
  });

  it("zooms about a point that stays in place, within 1 % to 2000 %", () => {
    const z = zoomAbout({ ...base, scale: 1, x: 10, y: 0 }, 2, { x: 100, y: 50 });
    expect(z).toMatchObject({ scale: 2, x: -80, y: -50, mode: "manual" });
    expect(zoomAbout({ ...base, scale: 19 }, 2, { x: 0, y: 0 }).scale).toBe(20);
  });

  it.each([
    ["150%", 150],
    [" 75 ", 75],
    ["0", null],
    ["abc", null],
    ["-5", null],
  ])("reads %j as %s", (text, value) => expect(parsePercent(text)).toBe(value));

  it("keeps twelve images: the thirteenth evicts the first, which then loads anew", async () => {
    const cache = createViewerCache();
    const lease = { configId: "w", generation: 3 };
    const load = vi.fn(async () => ({ src: "asset", width: 1, height: 1 }));
    for (let i = 1; i <= 13; i++) await cache.get(viewerCacheKey(lease, 0, `/w/${i}.png`), load);
    expect(cache.size()).toBe(12);
    expect(cache.has(viewerCacheKey(lease, 0, "/w/1.png"))).toBe(false);
    await cache.get(viewerCacheKey(lease, 0, "/w/1.png"), load);
    expect(load).toHaveBeenCalledTimes(14);
  });

  it("drops a failed load, so a retry asks again", async () => {
    const cache = createViewerCache();
    await expect(cache.get("k", async () => Promise.reject(new Error("图片解码失败")))).rejects.toThrow();
    await new Promise((r) => setTimeout(r, 0));
    expect(cache.has("k")).toBe(false);
  });
});

describe("renaming a resource keeps its extension", () => {
  it.each([
    ["/w/photo.PNG", "holiday.png", { kind: "name", name: "holiday.PNG" }],
    ["/w/photo.PNG", "  holiday.PNG.png ", { kind: "name", name: "holiday.PNG" }],
    ["/w/clip.mp4", "talk", { kind: "name", name: "talk.mp4" }],
    ["/w/photo.PNG", " .png ", { kind: "empty" }],
    ["/w/photo.PNG", "   ", { kind: "empty" }],
  ])("%s renamed to %j", (path, typed, expected) => expect(resourceRenameTarget(path, typed)).toEqual(expected));
});
