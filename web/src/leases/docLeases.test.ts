import { afterEach, describe, expect, it, vi } from "vitest";
import type { HostEvent, RavloHost } from "../bridge/host";
import { createDocLeases, type LeaseBridge } from "./docLeases";

function fakeBridge(overrides: Partial<LeaseBridge> = {}) {
  const calls: string[] = [];
  let deliver: ((e: HostEvent) => void) | null = null;
  const unlisten = vi.fn();
  const bridge: LeaseBridge = {
    native: () => true,
    acquire: async (id) => {
      calls.push(`acquire ${id}`);
      return { acquired: id !== "held" };
    },
    release: async (id) => {
      calls.push(`release ${id}`);
    },
    listen: async (event, handler) => {
      calls.push(`listen ${event}`);
      deliver = handler;
      return unlisten;
    },
    ...overrides,
  };
  return {
    leases: createDocLeases(bridge),
    calls,
    unlisten,
    send: (payload: unknown) => deliver?.({ event: "doc-activate-request", payload }),
  };
}

const flush = () => new Promise((resolve) => setTimeout(resolve, 0));

afterEach(() => vi.restoreAllMocks());

describe("claim and release", () => {
  it.each([
    ["a free or own document", "d1", "acquired"],
    ["a document held by another window", "held", "held-elsewhere"],
  ])("%s answers %s", async (_name, id, expected) => {
    const { leases, calls } = fakeBridge();
    expect(await leases.claimDocLease(id)).toBe(expected);
    expect(calls).toEqual([`acquire ${id}`]);
  });

  it.each([
    ["a rejected call", () => Promise.reject("租约表不可用"), "租约表不可用"],
    ["an answer without the flag", async () => ({}), /租约应答无法识别/],
  ])("%s rejects to the caller", async (_name, acquire, expected) => {
    const { leases } = fakeBridge({ acquire });
    const claim = leases.claimDocLease("d1");
    if (typeof expected === "string") await expect(claim).rejects.toBe(expected);
    else await expect(claim).rejects.toThrow(expected);
  });

  it("release asks the native side; a plain browser tab owns its documents without asking", async () => {
    const inside = fakeBridge();
    await inside.leases.releaseDocLease("d1");
    expect(inside.calls).toEqual(["release d1"]);

    const outside = fakeBridge({ native: () => false });
    expect(await outside.leases.claimDocLease("d1")).toBe("acquired");
    await outside.leases.releaseDocLease("d1");
    expect(outside.leases.listenDocActivateRequests(vi.fn())).toBeTypeOf("function");
    expect(outside.calls).toEqual([]);
  });
});

describe("activation requests", () => {
  it("hands on only non-empty string payloads", async () => {
    const { leases, send } = fakeBridge();
    const onRequest = vi.fn();
    leases.listenDocActivateRequests(onRequest);
    await flush();
    for (const payload of ["doc-7", "", null, 42, { id: "x" }, ["doc-8"], "doc-9"]) send(payload);
    expect(onRequest.mock.calls).toEqual([["doc-7"], ["doc-9"]]);
  });

  it("stopping before the subscription exists removes it once it is made", async () => {
    let resolveListen: (stop: () => void) => void = () => undefined;
    const unlisten = vi.fn();
    const { leases } = fakeBridge({ listen: () => new Promise((resolve) => (resolveListen = resolve)) });
    const stop = leases.listenDocActivateRequests(vi.fn());
    stop();
    resolveListen(unlisten);
    await flush();
    expect(unlisten).toHaveBeenCalledTimes(1);
  });

  it("stopping after the subscription removes it once and ignores late events", async () => {
    const { leases, send, unlisten } = fakeBridge();
    const onRequest = vi.fn();
    const stop = leases.listenDocActivateRequests(onRequest);
    await flush();
    stop();
    stop();
    send("doc-1");
    expect(unlisten).toHaveBeenCalledTimes(1);
    expect(onRequest).not.toHaveBeenCalled();
  });

  it("a subscription that fails is a warning and leaves the listener inert", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
    const { leases } = fakeBridge({ listen: () => Promise.reject(new Error("no event bus")) });
    const stop = leases.listenDocActivateRequests(vi.fn());
    await flush();
    expect(warn).toHaveBeenCalledWith("[docLease] 跳转收件箱启动失败（他窗跳转将不可用）:", expect.any(Error));
    expect(() => stop()).not.toThrow();
  });
});

describe("through the page bridge", () => {
  afterEach(() => {
    vi.resetModules();
    delete (globalThis as { window?: unknown }).window;
  });

  it("sends the document id by key and listens on the window's event", async () => {
    const calls: string[] = [];
    const host: RavloHost = {
      windowLabel: "w-1",
      invoke: async (cmd, args) => {
        calls.push(`${cmd} ${JSON.stringify(args)}`);
        return cmd === "acquire_doc_lease" ? { acquired: false } : null;
      },
      listen: async (event) => {
        calls.push(`listen ${event}`);
        return () => undefined;
      },
    };
    (globalThis as { window?: unknown }).window = { __RAVLO_HOST__: host };
    const { claimDocLease, releaseDocLease, listenDocActivateRequests } = await import("./docLeases");
    expect(await claimDocLease("a")).toBe("held-elsewhere");
    await releaseDocLease("a");
    listenDocActivateRequests(vi.fn());
    await flush();
    expect(calls).toEqual([
      'acquire_doc_lease {"docId":"a"}',
      'release_doc_lease {"docId":"a"}',
      "listen doc-activate-request",
    ]);
  });
});
