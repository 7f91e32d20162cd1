import { afterEach, describe, expect, it, vi } from "vitest";
import type { LeaseClaim } from "./docLeases";
import { claimForOpening, createTabLeaseFollower, followDocActivateRequests, type LeaseOps } from "./sessionLeases";

const flush = () => new Promise((resolve) => setTimeout(resolve, 0));

function fakeOps(answers: Record<string, LeaseClaim | Error> = {}) {
  const calls: string[] = [];
  const ops: LeaseOps = {
    claim: async (id) => {
      calls.push(`claim ${id}`);
      const answer = answers[id] ?? "acquired";
      if (answer instanceof Error) throw answer;
      return answer;
    },
    release: async (id) => {
      calls.push(`release ${id}`);
    },
  };
  return { ops, calls };
}

afterEach(() => vi.restoreAllMocks());

describe("tab set follower", () => {
  it("claims new document tabs once, never resource tabs, and releases tabs that went", async () => {
    const { ops, calls } = fakeOps();
    const follower = createTabLeaseFollower(ops);
    follower.sync(["a", "resource:/img/x.png", "b"]);
    follower.sync(["a", "b"]);
    follower.sync(["b", "c"]);
    await flush();
    expect(calls).toEqual(["claim a", "claim b", "claim c", "release a"]);
    expect(follower.claimedKeys().sort()).toEqual(["b", "c"]);
  });

  it("a failed claim is logged and tried again at the next change; a refused one is not", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
    const error = vi.spyOn(console, "error").mockImplementation(() => undefined);
    const { ops, calls } = fakeOps({ bad: new Error("lock"), other: "held-elsewhere" });
    const follower = createTabLeaseFollower(ops);
    follower.sync(["bad", "other"]);
    await flush();
    follower.sync(["bad", "other"]);
    await flush();
    expect(calls).toEqual(["claim bad", "claim other", "claim bad"]);
    expect(warn).toHaveBeenCalledWith("[sessionRuntime] 租约获取失败:", "bad", expect.any(Error));
    expect(error).toHaveBeenCalledWith(
      "[sessionRuntime] 工作集槽的租约在他窗（理论不可达，请查绕闸的落地路径）:",
      "other",
    );
  });

  it("a late failure of an old claim does not forget a newer claim of the same tab", async () => {
    vi.spyOn(console, "warn").mockImplementation(() => undefined);
    let failFirst: (e: Error) => void = () => undefined;
    const calls: string[] = [];
    const ops: LeaseOps = {
      claim: (id) => {
        calls.push(`claim ${id}`);
        return calls.length === 1
          ? new Promise<LeaseClaim>((_, reject) => (failFirst = reject))
          : Promise.resolve("acquired");
      },
      release: async (id) => {
        calls.push(`release ${id}`);
      },
    };
    const follower = createTabLeaseFollower(ops);
    follower.sync(["a"]);
    follower.sync([]);
    follower.sync(["a"]);
    failFirst(new Error("late"));
    await flush();
    follower.sync(["a"]);
    expect(calls).toEqual(["claim a", "release a", "claim a"]);
    expect(follower.claimedKeys()).toEqual(["a"]);
  });
});

describe("claim while opening a document", () => {
  it.each([
    {
      name: "current opening",
      answer: "acquired",
      superseded: false,
      hasTab: false,
      expected: "acquired",
      released: false,
    },
    {
      name: "held by another window",
      answer: "held-elsewhere",
      superseded: false,
      hasTab: false,
      expected: "held-elsewhere",
      released: false,
    },
    {
      name: "superseded, no tab here",
      answer: "acquired",
      superseded: true,
      hasTab: false,
      expected: "stale",
      released: true,
    },
    {
      name: "superseded, tab here",
      answer: "acquired",
      superseded: true,
      hasTab: true,
      expected: "stale",
      released: false,
    },
  ] as const)("$name → $expected", async ({ answer, superseded, hasTab, expected, released }) => {
    const { ops, calls } = fakeOps({ d: answer });
    const outcome = await claimForOpening("d", { isSuperseded: () => superseded, hasTab: () => hasTab }, ops);
    expect(outcome).toBe(expected);
    expect(calls.includes("release d")).toBe(released);
  });

  it("a failed claim rejects the opening", async () => {
    const { ops } = fakeOps({ d: new Error("lock") });
    await expect(claimForOpening("d", { isSuperseded: () => false, hasTab: () => false }, ops)).rejects.toThrow("lock");
  });
});

describe("activation requests from other windows", () => {
  it("switches to the requested document; a failed switch is logged, not thrown", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
    let request: (id: string) => void = () => undefined;
    const stop = vi.fn();
    const switchDocument = vi.fn(async (id: string) => {
      if (id === "gone") throw new Error("no such document");
      return "opened";
    });
    const stopFollowing = followDocActivateRequests(switchDocument, (onRequest) => {
      request = onRequest;
      return stop;
    });
    request("d1");
    request("gone");
    await flush();
    expect(switchDocument.mock.calls).toEqual([["d1"], ["gone"]]);
    expect(warn).toHaveBeenCalledWith("[sessionRuntime] 跳转激活文档失败:", "gone", expect.any(Error));
    stopFollowing();
    expect(stop).toHaveBeenCalled();
  });
});
