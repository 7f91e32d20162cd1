import { describe, expect, it, vi } from "vitest";
import { createNoticeCenter } from "./noticeCenter";

describe("notice history", () => {
  it("keeps the 50 newest, newest first", () => {
    const center = createNoticeCenter();
    for (let i = 1; i <= 51; i++) center.add({ level: "info", title: `n${i}` });
    const { records, unread } = center.getSnapshot();
    expect(records).toHaveLength(50);
    expect(records[0]!.title).toBe("n51");
    expect(records[49]!.title).toBe("n2");
    expect(unread).toBe(50);
  });

  it("a notice under the same key is still a record of its own", () => {
    const center = createNoticeCenter();
    center.add({ level: "info", title: "first" });
    center.add({ level: "info", title: "second" });
    expect(center.getSnapshot().records.map((r) => r.title)).toEqual(["second", "first"]);
  });

  it("ids keep growing across a clear, so a new notice after clearing counts as unread", () => {
    const center = createNoticeCenter(() => 42);
    const first = center.add({ level: "success", title: "a" });
    center.markAllRead();
    expect(center.getSnapshot().unread).toBe(0);
    center.clearAll();
    const next = center.add({ level: "info", title: "b" });
    expect(next.id).toBeGreaterThan(first.id);
    expect(next.at).toBe(42);
    expect(center.getSnapshot().unread).toBe(1);
  });

  it("publishes a new snapshot only on a change", () => {
    const center = createNoticeCenter();
    const listener = vi.fn();
    center.subscribe(listener);
    const empty = center.getSnapshot();
    center.markAllRead();
    center.clearAll();
    center.remove(7);
    expect(listener).not.toHaveBeenCalled();
    expect(center.getSnapshot()).toBe(empty);
    const record = center.add({ level: "warning", title: "w" });
    center.markAllRead();
    center.markAllRead();
    center.remove(record.id);
    expect(listener).toHaveBeenCalledTimes(3);
    expect(center.getSnapshot().records).toEqual([]);
  });
});
