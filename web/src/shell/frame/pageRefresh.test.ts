import { describe, expect, it, vi } from "vitest";
import { createLeaveGuards } from "../../ports/quit";
import { createPageRefresh, flushOrNotify, type DraftMirrorDeps } from "./pageRefresh";

function mirror(flushes: boolean[], recovers: boolean[] = []) {
  const notices: Array<"retry" | "plain"> = [];
  let retry: (() => Promise<void>) | null = null;
  const deps: DraftMirrorDeps = {
    flush: vi.fn(async () => flushes.shift() ?? true),
    recover: vi.fn(async () => recovers.shift() ?? true),
    recovered: vi.fn(),
    notify: (r) => {
      notices.push(r ? "retry" : "plain");
      retry = r;
    },
  };
  return { deps, notices, retry: () => retry?.() };
}

describe("the page's refresh", () => {
  function refreshWith(options: { writing?: boolean; flushOk?: boolean } = {}) {
    const order: string[] = [];
    const guards = createLeaveGuards();
    guards.addGuard(async () => (order.push("guard refuses"), false), { active: () => options.writing === true });
    const { deps, notices } = mirror([options.flushOk ?? true]);
    const refresh = createPageRefresh(() => ({
      mayLeave: () => guards.consult(),
      runBeforeLeaveHooks: async () => void order.push("hooks"),
      flushOrNotify: async () => {
        order.push("flush");
        return flushOrNotify(deps, false);
      },
      reload: () => void order.push("reload"),
    }));
    return { refresh, order, notices };
  }

  it("runs the leave hooks, keeps the drafts, then reloads", async () => {
    const { refresh, order } = refreshWith();
    expect(await refresh()).toBe(true);
    expect(order).toEqual(["hooks", "flush", "reload"]);
  });

  it("is refused while an action writes to disk, before anything else happens", async () => {
    const { refresh, order } = refreshWith({ writing: true });
    expect(await refresh()).toBe(false);
    expect(order).toEqual(["guard refuses"]);
  });

  it("does not reload when the drafts cannot be kept, and says so without a retry", async () => {
    const { refresh, order, notices } = refreshWith({ flushOk: false });
    expect(await refresh()).toBe(false);
    expect(order).toEqual(["hooks", "flush"]);
    expect(notices).toEqual(["plain"]);
  });

  it("runs one at a time: a second press while one runs is dropped", async () => {
    let release!: () => void;
    const reload = vi.fn();
    const refresh = createPageRefresh(() => ({
      mayLeave: async () => true,
      runBeforeLeaveHooks: () => new Promise<void>((r) => (release = r)),
      flushOrNotify: async () => true,
      reload,
    }));
    const first = refresh();
    expect(await refresh()).toBe(false);
    release();
    expect(await first).toBe(true);
    expect(reload).toHaveBeenCalledTimes(1);
  });
});

describe("draft mirror notice", () => {
  it("a flush that throws counts as failed", async () => {
    const { deps, notices } = mirror([]);
    deps.flush = async () => {
      throw new Error("disk full");
    };
    expect(await flushOrNotify(deps, false)).toBe(false);
    expect(notices).toEqual(["plain"]);
  });

  it("its retry reruns the recovery until it succeeds, offering the retry again after each failure", async () => {
    const { deps, notices, retry } = mirror([false], [false, true]);
    expect(await flushOrNotify(deps, true)).toBe(false);
    await retry();
    expect(deps.recovered).not.toHaveBeenCalled();
    await retry();
    expect(deps.recovered).toHaveBeenCalledTimes(1);
    expect(notices).toEqual(["retry", "retry"]);
  });
});
