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
});
