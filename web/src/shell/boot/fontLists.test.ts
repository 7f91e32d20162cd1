import { describe, expect, it } from "vitest";
import { namedFamilies, readFamilyRecord, storeFamilyRecord, withoutFamilies } from "./fontLists";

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

describe("the kept record of missing families", () => {
  const KEY = "fonts";
  const storageWith = (raw: string | null) => ({ getItem: (k: string) => (k === KEY ? raw : null) });

  it("reads back what was kept", () => {
    const kept = new Map<string, string>();
    const storage = {
      getItem: (k: string) => kept.get(k) ?? null,
      setItem: (k: string, v: string) => void kept.set(k, v),
    };
    storeFamilyRecord(storage, KEY, [
      ["Segoe UI", true],
      ["Noto Sans", false],
    ]);
    expect(readFamilyRecord(storage, KEY)).toEqual([
      ["Segoe UI", true],
      ["Noto Sans", false],
    ]);
  });

  it.each([
    ["nothing kept", null, []],
    ["not JSON", "{", []],
    ["not a list", '{"a":true}', []],
    [
      "entries of another shape are left out",
      '[["A",true],["B","yes"],[3,false],"C",["D",false]]',
      [
        ["A", true],
        ["D", false],
      ],
    ],
  ])("%s", (_, raw, expected) => {
    expect(readFamilyRecord(storageWith(raw), KEY)).toEqual(expected);
  });

  it("a storage that refuses the write is no fault", () => {
    const full = {
      setItem: () => {
        throw new Error("quota");
      },
    };
    expect(() => storeFamilyRecord(full, KEY, [["A", true]])).not.toThrow();
  });
});
