import { describe, expect, it } from "vitest";
import { createSessionRegistry } from "./sessionRegistry";

describe("document session registry", () => {
  it("lets only the latest, unsealed, unsuspended session write", () => {
    const r = createSessionRegistry();
    expect(r.sessionState("d", 1)).toBe("discarded");
    const first = r.issueSessionToken("d");
    const second = r.issueSessionToken("d");
    expect(r.sessionState("d", first)).toBe("superseded");
    expect(r.sessionState("d", second)).toBe("current");
    const releaseA = r.suspendPersistence(["d", "e"]);
    const releaseB = r.suspendPersistence(["d"]);
    expect(r.sessionState("d", second)).toBe("suspended");
    releaseA();
    releaseA(); // a second release must not lift the other suspension
    expect(r.isSuspended("d")).toBe(true);
    expect(r.isSuspended("e")).toBe(false);
    releaseB();
    expect(r.sessionState("d", second)).toBe("current");
    r.sealDocument("d");
    expect(r.sessionState("d", second)).toBe("discarded");
    const third = r.issueSessionToken("d");
    expect(r.sessionState("d", third)).toBe("current");
  });

  it("caches a session only while the document may write, and hands it back only for the same text and revision", () => {
    const r = createSessionRegistry();
    const release = r.suspendPersistence(["d"]);
    r.cacheSession("d", { lastPersistedText: "a" }, null, 1);
    expect(r.getCachedSession("d")).toBeUndefined();
    release();
    r.cacheSession("d", { lastPersistedText: "a" }, null, 1);
    expect(r.takeCachedSession("d", "a", 1)?.revision).toBe(1);
    expect(r.takeCachedSession("d", "b", 1)).toBeUndefined();
    expect(r.getCachedSession("d")).toBeUndefined();
    r.sealDocument("d");
    r.cacheSession("d", { lastPersistedText: "a" });
    expect(r.getCachedSession("d")).toBeUndefined();
    r.purgeDocument("d");
    r.cacheSession("d", { lastPersistedText: "a" });
    expect(r.getCachedSession("d")).toBeDefined();
  });

  it("keeps a bounded number and size of sessions, dropping the oldest with nothing unsaved", () => {
    const r = createSessionRegistry({ count: 2, chars: 10 });
    const kept = () => ["a", "b", "c", "d", "e"].filter((id) => r.getCachedSession(id));
    const record = (size: number, unsaved = false) => ({ lastPersistedText: "", size, unsaved });
    r.cacheSession("a", record(1, true));
    r.cacheSession("b", record(1));
    r.cacheSession("c", record(1));
    // Over the count: the oldest clean one goes, the unsaved one stays.
    expect(kept()).toEqual(["a", "c"]);
    r.cacheSession("d", record(4));
    r.cacheSession("c", record(1));
    expect(kept()).toEqual(["a", "c"]);
    // Over the size: one document larger than the bound is still kept while it is the newest.
    r.cacheSession("e", record(50));
    expect(kept()).toEqual(["a", "e"]);
    r.cacheSession("b", record(1, true));
    expect(kept()).toEqual(["a", "b"]);
  });
});
