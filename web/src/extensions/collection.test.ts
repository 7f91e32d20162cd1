import { describe, expect, it, vi } from "vitest";
import { createCollection, sharedLock, type CollectionBackend } from "./collection";

/** One stored text per name, as the native store keeps it; shared by every "window" built on it. */
function fakeStore(initial: Record<string, string> = {}) {
  const files = new Map(Object.entries(initial));
  const writes: string[] = [];
  const backend: CollectionBackend & { failWrites?: boolean; failReads?: boolean } = {
    read: vi.fn(async (name: string) => {
      if (backend.failReads) throw "权限不足";
      return files.get(name) ?? null;
    }),
    write: vi.fn(async (name: string, content: string) => {
      if (backend.failWrites) throw "磁盘已满";
      writes.push(content);
      files.set(name, content);
    }),
  };
  return { backend, files, writes };
}

type Recent = { id: string; path?: string };
const options = { name: "workspace-recents", format: "json" as const };

describe("data collections", () => {
  it.each([["[1,2]"], ["42"], ["null"]])("a stored %s reads as an empty collection", async (text) => {
    const { backend } = fakeStore({ "workspace-recents": text });
    expect(await createCollection<Recent>(options, backend).list()).toEqual([]);
  });

  it("text that is not JSON reads as empty with a warning naming the collection", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
    const { backend } = fakeStore({ "workspace-recents": "{oops" });
    expect(await createCollection<Recent>(options, backend).list()).toEqual([]);
    expect(warn.mock.calls[0]![0]).toBe("集合 workspace-recents 的 JSON 损坏，按空集合处理：");
    warn.mockRestore();
  });

  it("put replaces a record in place; removing an absent id writes nothing", async () => {
    const { backend, writes } = fakeStore({ "workspace-recents": '{"a":{"id":"a"},"b":{"id":"b"}}' });
    const recents = createCollection<Recent>(options, backend);
    await recents.put({ id: "a", path: "/x" });
    await recents.remove("zzz");
    expect(writes).toEqual(['{"a":{"id":"a","path":"/x"},"b":{"id":"b"}}']);
    expect((await recents.list()).map((r) => r.id)).toEqual(["a", "b"]);
  });

  it("a failed write leaves the records as they were; a failed read is retried by the next operation", async () => {
    const store = fakeStore({ "workspace-recents": '{"a":{"id":"a"}}' });
    const recents = createCollection<Recent>(options, store.backend);
    expect(await recents.list()).toEqual([{ id: "a" }]);
    store.backend.failWrites = true;
    await expect(recents.put({ id: "b" })).rejects.toBe("磁盘已满");
    expect(await recents.list()).toEqual([{ id: "a" }]);
    const other = createCollection<Recent>(options, store.backend);
    store.backend.failReads = true;
    await expect(other.get("a")).rejects.toBe("权限不足");
    store.backend.failReads = false;
    expect(await other.get("a")).toEqual({ id: "a" });
  });

  it("changes started together, or made in two windows, all survive", async () => {
    const { backend, files } = fakeStore();
    // Both windows take the same named lock, as the program's shared web context gives them.
    const first = createCollection<Recent>(options, backend, sharedLock);
    const second = createCollection<Recent>(options, backend, sharedLock);
    await first.list();
    await second.list();
    await Promise.all([first.put({ id: "a" }), first.put({ id: "b" }), second.put({ id: "c" })]);
    expect(Object.keys(JSON.parse(files.get("workspace-recents")!))).toEqual(["a", "b", "c"]);
    expect((await second.list()).map((r) => r.id).sort()).toEqual(["a", "b", "c"]);
  });
});
