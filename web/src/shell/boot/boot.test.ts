import { describe, expect, it, vi } from "vitest";
import { createOpenFileInbox, type InboxHost } from "./openFileInbox";
import { recordNativeBootMilestones } from "../../base/milestones";
import { createShellStart } from "./shellStart";

function fakeHost(pending: unknown | (() => Promise<unknown>)) {
  const order: string[] = [];
  let deliver: ((e: { payload: unknown }) => void) | null = null;
  const host: InboxHost = {
    listen: async (event, handler) => {
      order.push(`listen ${event}`);
      deliver = handler;
      return () => undefined;
    },
    takePendingOpenFiles: async () => {
      order.push("take");
      return typeof pending === "function" ? (pending as () => Promise<unknown>)() : pending;
    },
  };
  return { host, order, send: (payload: unknown) => deliver?.({ payload }) };
}

describe("open-file inbox", () => {
  it("listens before it asks for the queue, and starts only once", async () => {
    const { host, order } = fakeHost(["/a.md"]);
    const load = vi.fn(async () => host);
    const inbox = createOpenFileInbox(() => true, load);
    await Promise.all([inbox.startDesktopOpenFileInbox(), inbox.startDesktopOpenFileInbox()]);
    await inbox.startDesktopOpenFileInbox();
    expect(order).toEqual(["listen open-markdown-files", "take"]);
    expect(load).toHaveBeenCalledTimes(1);
    expect(inbox.drainOpenFileInbox()).toEqual(["/a.md"]);
    expect(inbox.drainOpenFileInbox()).toEqual([]);
  });

  it("a file arrives exactly once whether it comes queued or as an event, and reaches the sink in order", async () => {
    const { host, send } = fakeHost(["/queued.md"]);
    const inbox = createOpenFileInbox(
      () => true,
      async () => host,
    );
    await inbox.startDesktopOpenFileInbox();
    expect(inbox.drainOpenFileInbox()).toEqual(["/queued.md"]);
    send(["/late-1.md"]);
    send([]);
    send(null);
    send(["/late-2.md"]);
    const sink = vi.fn();
    inbox.setOpenFileInboxSink(sink);
    expect(sink.mock.calls).toEqual([[["/late-1.md", "/late-2.md"]]]);
    send(["/direct.md"]);
    expect(sink).toHaveBeenLastCalledWith(["/direct.md"]);
    inbox.setOpenFileInboxSink(null);
    send(["/after.md"]);
    expect(inbox.drainOpenFileInbox()).toEqual(["/after.md"]);
  });

  it("a failed queue request counts as empty; a failed subscription is a warning, and the start still settles", async () => {
    const failingTake = fakeHost(() => Promise.reject(new Error("lock")));
    const inbox = createOpenFileInbox(
      () => true,
      async () => failingTake.host,
    );
    await inbox.startDesktopOpenFileInbox();
    expect(inbox.drainOpenFileInbox()).toEqual([]);

    const warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
    const broken = createOpenFileInbox(
      () => true,
      async () => ({
        listen: () => Promise.reject(new Error("no event bus")),
        takePendingOpenFiles: vi.fn(),
      }),
    );
    await expect(broken.startDesktopOpenFileInbox()).resolves.toBeUndefined();
    expect(warn).toHaveBeenCalledWith("[open-file] 打开文件收件箱启动失败，双击打开将不可用:", expect.any(Error));
    warn.mockRestore();
  });

  it("does nothing outside the program", async () => {
    const load = vi.fn();
    const inbox = createOpenFileInbox(() => false, load);
    await inbox.startDesktopOpenFileInbox();
    expect(load).not.toHaveBeenCalled();
  });
});

describe("native boot milestones", () => {
  it.each([
    [null, []],
    [
      { processElapsedMs: 1500, setupElapsedMs: 400, invokeMidpointMs: 300 },
      [
        ["boot.rustSetup", -800],
        ["boot.processStart", -1200],
      ],
    ],
    [{ processElapsedMs: 200, setupElapsedMs: null, invokeMidpointMs: 50 }, [["boot.processStart", -150]]],
  ] as const)("%j records %j", (timing, expected) => {
    const marks: Array<[string, number]> = [];
    recordNativeBootMilestones(timing, (name, time) => marks.push([name, time!]));
    expect(marks).toEqual(expected);
  });
});

describe("shell start", () => {
  it("starts every eager runtime once; a throwing start does not stop the others", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
    const started: string[] = [];
    const feature = (id: string, mode?: string, fails = false) => ({
      id,
      runtimeMode: mode,
      runtime: () => ({
        start: () => {
          started.push(id);
          if (fails) throw new Error("bad");
        },
      }),
    });
    const start = createShellStart(
      () => [feature("a", undefined, true), feature("lazy", "onDemand"), feature("b"), { id: "plain" }],
      () => ({}),
    );
    await start();
    await start();
    expect(started).toEqual(["a", "b"]);
    expect(warn).toHaveBeenCalledWith(
      expect.stringMatching(/\[RuntimeHost\]$/),
      "runtime a 启动失败：",
      expect.any(Error),
    );
    warn.mockRestore();
  });
});
