import { describe, expect, it } from "vitest";
import { namedFamilies, withoutFamilies } from "./fontLists";

describe("font lists without missing families", () => {
  const missing = new Set(["Segoe UI", "Helvetica Neue", "Menlo"]);

  it.each([
    [
      "quoted and bare names go, generic ones stay",
      `-apple-system, 'Segoe UI', "Helvetica Neue", sans-serif`,
      "-apple-system, sans-serif",
    ],
    ["a list with nothing missing is the same string", "Roboto, sans-serif", "Roboto, sans-serif"],
    ["the last family stays even when missing", "'Segoe UI', Menlo", "Menlo"],
    ["a family is matched whole, not by prefix", "Segoe UI Emoji, monospace", "Segoe UI Emoji, monospace"],
  ])("%s", (_, list, kept) => {
    expect(withoutFamilies(list, missing)).toBe(kept);
  });

  it("names only the families a look-up is needed for", () => {
    expect([
      ...namedFamilies([`Inter, ui-sans-serif, system-ui, 'Noto Sans', sans-serif`, "var(--x), Menlo, monospace"]),
    ]).toEqual(["Inter", "Noto Sans", "Menlo"]);
  });
});
