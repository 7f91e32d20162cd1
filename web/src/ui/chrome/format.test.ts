import { describe, expect, it } from "vitest";
import { formatBytes, formatRelativeTime, uniqueBy } from "./format";

describe("formatting helpers", () => {
  it.each([
    [0, "0 B"],
    [1, "1.00 B"],
    [1536, "1.50 KB"],
    [1048575, "1024.00 KB"],
    [1024 ** 5, "1024.00 TB"],
  ])("formatBytes(%d) = %j", (n, text) => expect(formatBytes(n)).toBe(text));

  // Before the language is loaded the keys answer their paths, which is enough to see the branch taken.
  it.each([
    [-5_000, "time.justNow"],
    [59_999, "time.justNow"],
    [59 * 60_000 + 59_000, "time.minutesAgo"],
    [23 * 3_600_000, "time.hoursAgo"],
    [6 * 86_400_000, "time.daysAgo"],
  ])("%d ms ago gives %j", (ago, key) =>
    expect(formatRelativeTime(1_000_000_000_000 - ago, 1_000_000_000_000)).toBe(key),
  );

  it("exactly 7 days ago gives the date", () => {
    const now = Date.UTC(2024, 4, 17);
    expect(formatRelativeTime(now - 7 * 86_400_000, now)).toMatch(/2024/);
  });

  it("uniqueBy keeps the first element of each key", () => {
    expect(
      uniqueBy(
        [
          { id: "a", n: 1 },
          { id: "b", n: 2 },
          { id: "a", n: 3 },
        ],
        (x) => x.id,
      ),
    ).toEqual([
      { id: "a", n: 1 },
      { id: "b", n: 2 },
    ]);
  });
});
