import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { ArgsProps } from "antd/es/notification/interface";
import { createActionRunner, IDLE_ACTION_STATE, type ActionContext, type ActionResult } from "./actionRunner";
import { createNoticeCenter } from "./noticeCenter";

function setup() {
  const opened: ArgsProps[] = [];
  const destroyed: unknown[] = [];
  const center = createNoticeCenter(() => 1000);
  const runner = createActionRunner({
    notifications: () => ({ open: (args) => opened.push(args), destroy: (key) => destroyed.push(key) }),
    translate: (key, values) => (values ? `${key} ${JSON.stringify(values)}` : key),
    center,
    waitForPaint: () => Promise.resolve(),
  });
  return { runner, opened, destroyed, center };
}

function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

const onThrow = (e: unknown) => ({ level: "error" as const, title: `failed: ${String(e)}` });

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("runExclusive", () => {
  it("an action that ends within 300 ms leaves nothing on screen and nothing in the history", async () => {
    const { runner, opened, destroyed, center } = setup();
    const result = runner.runExclusive({ label: "Export", onThrow }, async () => ({ status: "done" }));
    await vi.advanceTimersByTimeAsync(100);
    expect(await result).toEqual({ status: "done" });
    await vi.advanceTimersByTimeAsync(1000);
    expect(opened).toEqual([]);
    expect(destroyed).toEqual(["shared:action"]);
    expect(center.getSnapshot().records).toEqual([]);
    expect(runner.getState()).toBe(IDLE_ACTION_STATE);
  });

  it("a longer action shows its progress after 300 ms and its notice replaces it under the same key", async () => {
    const { runner, opened } = setup();
    const gate = deferred<ActionResult>();
    let ctx!: ActionContext;
    const result = runner.runExclusive({ label: "Export", cancellable: true, onThrow }, (c) => {
      ctx = c;
      return gate.promise;
    });
    await vi.advanceTimersByTimeAsync(299);
    expect(opened).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(opened).toHaveLength(1);
    expect(opened[0]).toMatchObject({
      key: "shared:action",
      type: "info",
      duration: 0,
      title: "Export",
      description: undefined,
    });
    expect(runner.getState().notifyProgress).toBe(true);

    ctx.setProgress({ done: 1, total: 4, label: "Page 1" });
    expect(opened).toHaveLength(2);
    expect(opened[1]).toMatchObject({ title: "Page 1" });
    expect(opened[1]!.description).toBeTruthy();

    expect(runner.requestCancel()).toBe(true);
    expect(ctx.isCancelled()).toBe(true);

    gate.resolve({ status: "done", notice: { level: "success", title: "Exported" } });
    await result;
    const last = opened[opened.length - 1]!;
    expect(last).toMatchObject({ key: "shared:action", type: "success", title: "Exported", duration: 3 });
    ctx.setProgress({ done: 2, total: 4 });
    expect(runner.getState()).toBe(IDLE_ACTION_STATE);
  });

  it("refuses a second action, names the first, and reveals the first one's progress at once", async () => {
    const { runner, opened } = setup();
    const gate = deferred<ActionResult>();
    const first = runner.runExclusive({ label: "Copy", onThrow }, () => gate.promise);
    const body = vi.fn(async () => ({ status: "done" as const }));
    expect(await runner.runExclusive({ label: "Export", onThrow }, body)).toBe("refused");
    expect(body).not.toHaveBeenCalled();
    expect(opened.map((n) => [n.key, n.title])).toEqual([
      ["shared:action", "Copy"],
      ["shared:action:refused", 'common:action.stillRunning {"label":"Copy"}'],
    ]);
    gate.resolve({ status: "done" });
    await first;
  });

  it.each([
    {
      name: "a throwing body",
      body: async () => Promise.reject(new Error("disk full")),
      onThrowFn: onThrow,
      title: "failed: Error: disk full",
    },
    {
      name: "a throwing body whose onThrow throws too",
      body: async () => {
        throw new Error("boom");
      },
      onThrowFn: () => {
        throw new Error("bad notice");
      },
      title: "Export",
    },
  ])(
    "$name ends as failed, returns to idle and leaves the next action free to run",
    async ({ body, onThrowFn, title }) => {
      const { runner, opened, center } = setup();
      vi.spyOn(console, "error").mockImplementation(() => undefined);
      const result = await runner.runExclusive({ label: "Export", onThrow: onThrowFn }, body);
      expect(result).toMatchObject({ status: "failed", notice: { level: "error", title } });
      expect(console.error).toHaveBeenCalledWith("[action] 「Export」抛出：", expect.any(Error));
      expect(runner.getState()).toBe(IDLE_ACTION_STATE);
      expect(center.getSnapshot().records[0]).toMatchObject({ title });
      expect(opened[opened.length - 1]).toMatchObject({ key: "shared:action", duration: 0 });
      expect(await runner.runExclusive({ label: "Next", onThrow }, async () => ({ status: "done" }))).toEqual({
        status: "done",
      });
    },
  );

  it("returns to idle even when the notification service throws", async () => {
    const center = createNoticeCenter();
    const runner = createActionRunner({
      notifications: () => ({
        open: () => {
          throw new Error("no notification host");
        },
        destroy: () => undefined,
      }),
      translate: (k) => k,
      center,
      waitForPaint: () => Promise.resolve(),
    });
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    const result = await runner.runExclusive({ label: "Save", onThrow }, async () => ({
      status: "done",
      notice: { level: "info", title: "Saved" },
    }));
    expect(result).toMatchObject({ status: "done" });
    expect(runner.getState().running).toBe(false);
  });

  it("a masked action waits for the paint before its body and never shows the progress notification", async () => {
    const { runner, opened } = setup();
    const order: string[] = [];
    const states: boolean[] = [];
    runner.subscribe(() => states.push(runner.getState().mask && runner.getState().running));
    const gate = deferred<ActionResult>();
    const result = runner.runExclusive({ label: "Publish", mask: true, cancellable: true, onThrow }, async () => {
      order.push("body");
      return gate.promise;
    });
    expect(states[0]).toBe(true);
    await vi.advanceTimersByTimeAsync(1000);
    expect(order).toEqual(["body"]);
    expect(opened).toEqual([]);
    expect(runner.requestCancel()).toBe(true);
    expect(runner.requestCancel()).toBe(true);
    expect(runner.getState().cancelRequested).toBe(true);
    gate.resolve({ status: "cancelled" });
    expect(await result).toEqual({ status: "cancelled" });
  });

  it("requestCancel refuses when nothing runs or the action is not cancellable", async () => {
    const { runner } = setup();
    expect(runner.requestCancel()).toBe(false);
    const gate = deferred<ActionResult>();
    const result = runner.runExclusive({ label: "Copy", onThrow }, () => gate.promise);
    expect(runner.requestCancel()).toBe(false);
    gate.resolve({ status: "done" });
    await result;
  });

  it("progress with total 0 shows only the label", async () => {
    const { runner, opened } = setup();
    const gate = deferred<ActionResult>();
    let ctx!: ActionContext;
    const result = runner.runExclusive({ label: "Scan", onThrow }, (c) => {
      ctx = c;
      return gate.promise;
    });
    await vi.advanceTimersByTimeAsync(300);
    ctx.setProgress({ done: 0, total: 0, label: "Reading" });
    expect(opened[opened.length - 1]).toMatchObject({ title: "Reading", description: undefined });
    gate.resolve({ status: "done" });
    await result;
  });
});

describe("showNotice", () => {
  it.each([
    [{ level: "success", title: "Done" }, 3],
    [{ level: "info", title: "Note", description: "" }, 3],
    [{ level: "warning", title: "Careful" }, 0],
    [{ level: "error", title: "Broken" }, 0],
    [{ level: "info", title: "With text", description: "more" }, 0],
    [{ level: "success", title: "With action", actions: [{ label: "Open folder", run: () => undefined }] }, 0],
  ] as const)("%j closes after %d seconds (0 = stays)", (notice, duration) => {
    const { runner, opened } = setup();
    runner.showNotice({ ...notice, actions: "actions" in notice ? [...notice.actions] : undefined }, "custom:key");
    expect(opened[0]).toMatchObject({ key: "custom:key", duration, placement: "bottomRight", type: notice.level });
  });
});
