// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from "vitest";
import {
  namedFamilies,
  readFamilyRecord,
  storeFamilyRecord,
  unknownKeywords,
  withoutFamilies,
  withoutMissingFonts,
} from "./fontLists";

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

describe("generic keywords the engine does not know", () => {
  // An engine with these fonts: text is as wide as the first family of its list that one answers.
  const FONTS: Record<string, number> = { monospace: 10, serif: 20, "sans-serif": 30, "system-ui": 30, Roboto: 40 };
  const engine = () => {
    document.body.innerHTML = "";
    vi.spyOn(HTMLElement.prototype, "getBoundingClientRect").mockImplementation(function (this: HTMLElement) {
      const first = this.style.fontFamily
        .split(",")
        .map((f) => f.trim().replace(/^"(.*)"$/, "$1"))
        .find((f) => f in FONTS);
      return { width: first ? FONTS[first]! : 0 } as DOMRect;
    });
  };
  afterEach(() => vi.restoreAllMocks());

  it("are those that fall back to the family after them; known ones and named families are not theirs to judge", () => {
    engine();
    const lists = ["ui-monospace, monospace", "Inter, UI-Sans-Serif, system-ui, sans-serif", "Roboto, emoji"];
    expect(unknownKeywords(lists, document)).toEqual(new Set(["ui-monospace", "UI-Sans-Serif", "emoji"]));
  });

  it("leave the copy's font lists with missing families, the last family staying", () => {
    engine();
    const css = [
      `body { font-family: Inter, ui-sans-serif, system-ui, sans-serif; }`,
      `pre { font-family: ui-monospace, Menlo, monospace; }`,
      `.x { --code-font-family: Roboto, ui-monospace; }`,
    ].join("\n");
    expect(withoutMissingFonts(css, document)).toBe(
      [
        `body { font-family: system-ui, sans-serif; }`,
        `pre { font-family: monospace; }`,
        `.x { --code-font-family: Roboto, ui-monospace; }`,
      ].join("\n"),
    );
  });
});
