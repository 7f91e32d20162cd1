import { describe, expect, it } from "vitest";
import { MemoryStorage } from "./testing/memoryStorage";
import { createPageStorage, StorageWriteError } from "./pageStorage";

describe("page storage", () => {
  it("reports storage failures as values, writes as StorageWriteError", async () => {
    const backing = new MemoryStorage();
    const storage = createPageStorage(() => backing);
    await storage.setItem("a", "1");
    backing.failWith = new Error("denied");
    expect(await storage.getItem("a")).toBeNull();
    expect(await storage.getItemFresh("a")).toEqual({ ok: false, value: null });
    expect(await storage.keys()).toEqual([]);
    await expect(storage.removeItem("a")).resolves.toBeUndefined();
    const failure = await storage.setItem("k", "v").catch((e) => e);
    expect(failure).toBeInstanceOf(StorageWriteError);
    expect(failure.message).toBe('写入失败: key="k"');
    expect(failure.key).toBe("k");
    expect(() => storage.setItemSync("k", "v")).toThrow("denied");
    backing.failWith = null;
    expect(await storage.getItemResult("a")).toEqual({ ok: true, value: "1" });
  });

  it("lists keys by prefix and hears only its key's storage events", async () => {
    const backing = new MemoryStorage();
    const target = new EventTarget();
    const storage = createPageStorage(
      () => backing,
      () => target as unknown as Window,
    );
    await storage.setItem("rvmd-a", "1");
    await storage.setItem("rvmd-b", "2");
    await storage.setItem("other", "3");
    expect(await storage.keys("rvmd-")).toEqual(["rvmd-a", "rvmd-b"]);
    const heard: Array<string | null> = [];
    const off = storage.subscribe("rvmd-a", (v) => heard.push(v));
    const fire = (key: string, newValue: string | null) =>
      target.dispatchEvent(Object.assign(new Event("storage"), { key, newValue }));
    fire("rvmd-b", "x");
    fire("rvmd-a", "y");
    off();
    fire("rvmd-a", "z");
    expect(heard).toEqual(["y"]);
  });
});
