import { describe, expect, it } from "vitest";
import { loadYaml, YamlExpansionError } from "./yamlLoad";

// Nested aliases: each level is a list of `width` aliases of the level below.
function aliasBomb(levels: number, width = 9): string {
  const lines = [`a0: &a0 [${Array(width).fill("x").join(", ")}]`];
  for (let i = 1; i <= levels; i++)
    lines.push(
      `a${i}: &a${i} [${Array(width)
        .fill(`*a${i - 1}`)
        .join(", ")}]`,
    );
  return lines.join("\n");
}

describe("loadYaml", () => {
  it.each([
    ["eight levels of nine aliases", aliasBomb(8)],
    ["seven levels of nine aliases", aliasBomb(7)],
    ["a value that contains itself", "a: &a [1, *a]"],
  ])("refuses %s", (_, text) => {
    expect(() => loadYaml(text)).toThrow(YamlExpansionError);
  });

  it("reads ordinary aliases and the shared values they name", () => {
    const row = ["x", "x", "x"];
    expect((loadYaml(aliasBomb(2, 3)) as Record<string, unknown>).a2).toEqual([
      [row, row, row],
      [row, row, row],
      [row, row, row],
    ]);
    expect(loadYaml("base: &b {lang: en}\npost: *b")).toEqual({ base: { lang: "en" }, post: { lang: "en" } });
  });
});
