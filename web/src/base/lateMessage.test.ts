import { afterEach, describe, expect, it, vi } from "vitest";
import { showLate } from "./lateMessage";

afterEach(() => vi.useRealTimers());

describe("a late message", () => {
  it.each([
    ["hidden before its time, never shows", 100, 0],
    ["still wanted at its time, shows and then hides", 600, 1],
  ])("%s", (_name, wanted, shown) => {
    vi.useFakeTimers();
    const hide = vi.fn();
    const show = vi.fn(() => hide);
    const done = showLate(show, 500);
    vi.advanceTimersByTime(wanted);
    done();
    vi.advanceTimersByTime(1000);
    expect(show).toHaveBeenCalledTimes(shown);
    expect(hide).toHaveBeenCalledTimes(shown);
    done();
    expect(hide).toHaveBeenCalledTimes(shown);
  });
});
