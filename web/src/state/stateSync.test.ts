import { afterEach, describe, expect, it, vi } from "vitest";
import type { HostEvent } from "../bridge/host";
import { createStateBroadcast } from "./stateBroadcast";
import { createStateSync, type StateSyncDeps } from "./stateSync";

function fakeHost(overrides: Partial<StateSyncDeps> = {}) {
  const listeners: Array<(e: HostEvent) => void> = [];
  const calls: Array<[string, Record<string, unknown>]> = [];
  const deps: StateSyncDeps = {
    isNativeShell: () => true,
    listen: vi.fn(async (_event: string, handler: (e: HostEvent) => void) => {
      listeners.push(handler);
      return () => undefined;
    }),
    // Like the native side: the announcing window gets its own event too.
    invoke: vi.fn(async (cmd: string, args: Record<string, unknown>) => {
      calls.push([cmd, args]);
      for (const l of listeners) l({ event: "state-changed", payload: { kind: args.kind } });
      return null;
    }),
    ...overrides,
  };
  return { deps, listeners, calls };
}

afterEach(() => vi.restoreAllMocks());

describe("state sync", () => {
  it("subscribes once however often it is started", async () => {
    const host = fakeHost();
    const sync = createStateSync(host.deps);
    await Promise.all([sync.startStateSync(), sync.startStateSync()]);
    await sync.startStateSync();
    expect(host.deps.listen).toHaveBeenCalledTimes(1);
  });

  it("the announcing window receives its own change and re-reads", async () => {
    const host = fakeHost();
    const sync = createStateSync(host.deps);
    const reread = vi.fn();
    sync.onStateChanged("preferences", reread);
    await sync.startStateSync();
    sync.announceStateChange("preferences");
    await vi.waitFor(() => expect(reread).toHaveBeenCalledTimes(1));
    expect(host.calls).toEqual([["notify_state_changed", { kind: "preferences" }]]);
  });

  it("runs every handler of the kind even when one throws or unregisters itself", () => {
    const sync = createStateSync(fakeHost().deps);
    const warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
    const order: string[] = [];
    const offA = sync.onStateChanged("theme", () => {
      order.push("a");
      offA();
    });
    sync.onStateChanged("theme", () => {
      order.push("b");
      throw new Error("boom");
    });
    sync.onStateChanged("theme", () => {
      order.push("c");
    });
    sync.dispatch({ kind: "theme" });
    sync.dispatch({ kind: "theme" });
    expect(order).toEqual(["a", "b", "c", "b", "c"]);
    expect(warn).toHaveBeenCalledWith("[stateSync] theme 处理器失败:", expect.any(Error));
  });

  it.each([[{ kind: "Theme" }], [{ kind: 3 }], [null], ["theme"], [{}]])("ignores the payload %j", (payload) => {
    const sync = createStateSync(fakeHost().deps);
    const handler = vi.fn();
    for (const kind of ["preferences", "theme", "custom-theme", "workspace-config", "update"] as const) {
      sync.onStateChanged(kind, handler);
    }
    sync.dispatch(payload);
    expect(handler).not.toHaveBeenCalled();
  });

  it("a failed subscription warns, resolves, and can be started again", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
    let fail = true;
    const host = fakeHost();
    const listen = host.deps.listen;
    host.deps.listen = vi.fn((event: string, handler: (e: HostEvent) => void) =>
      fail ? Promise.reject(new Error("no bus")) : listen(event, handler),
    );
    const sync = createStateSync(host.deps);
    await expect(sync.startStateSync()).resolves.toBeUndefined();
    expect(warn).toHaveBeenCalledWith("[stateSync] 跨窗状态信号不可用（各窗不再即时跟随）:", expect.any(Error));
    fail = false;
    await sync.startStateSync();
    expect(host.listeners).toHaveLength(1);
  });

  it("a failed announcement is only logged", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => undefined);
    const sync = createStateSync(fakeHost({ invoke: () => Promise.reject("[unsupportedKind]x") }).deps);
    expect(() => sync.announceStateChange("update")).not.toThrow();
    await vi.waitFor(() => expect(error).toHaveBeenCalledWith("[stateSync] 状态变更广播失败:", "[unsupportedKind]x"));
  });

  it("outside the desktop program neither listens nor announces", async () => {
    const host = fakeHost({ isNativeShell: () => false });
    const sync = createStateSync(host.deps);
    await sync.startStateSync();
    sync.announceStateChange("theme");
    expect(host.deps.listen).not.toHaveBeenCalled();
    expect(host.deps.invoke).not.toHaveBeenCalled();
  });
});

describe("state broadcast", () => {
  it("hands the last value to a late subscriber and keeps going past a throwing listener", () => {
    const b = createStateBroadcast<number>();
    expect(b.getCurrent()).toBeNull();
    const early = vi.fn();
    b.subscribe(early);
    expect(early).not.toHaveBeenCalled();
    b.subscribe(() => {
      throw new Error("view broke");
    });
    const after = vi.fn();
    b.subscribe(after);
    b.notify(1);
    b.notify(2);
    expect(after.mock.calls).toEqual([[1], [2]]);
    const late = vi.fn();
    const off = b.subscribe(late);
    expect(late).toHaveBeenCalledWith(2);
    off();
    b.notify(3);
    expect(late).toHaveBeenCalledTimes(1);
    expect(b.getCurrent()).toBe(3);
  });
});
