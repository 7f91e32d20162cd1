import { describe, expect, test } from "vitest";
import {
  decodeFrontmatterBody,
  encodeFrontmatterBody,
  formatDirective,
  parseDirectiveAttrs,
  readDirective,
} from "./comments";

describe("directive attributes", () => {
  test.each([
    ['caption="a b" fontSize=1.5', { caption: "a b", fontSize: 1.5 }],
    ["showLang=false", { showLang: false }],
    ["title=note; other=x,", { title: "note", other: "x" }],
    ["a=1,b=2", { a: 1, b: 2 }],
    ["junk without pairs k=v", { k: "v" }],
    ['title="say &quot;hi&quot; &lt;!-- --&gt;"', { title: 'say "hi" <!-- -->' }],
  ])("%s", (list, expected) => {
    expect(parseDirectiveAttrs(list)).toEqual(expected);
  });

  test("values holding quotes, comment ends and line breaks survive a write and a read", () => {
    const meta = { _nodeTypeName: "math", caption: 'a "quoted" --> end\nnext', fontSize: 2, empty: null };
    const written = formatDirective("math", meta);
    expect(written).not.toMatch(/-->.*-->/);
    expect(written.split("\n")).toHaveLength(1);
    const read = readDirective(written)!;
    expect(read.name).toBe("math");
    expect(read.attrs).toEqual({ caption: 'a "quoted" --> end\nnext', fontSize: 2 });
  });

  test("a value with white space is quoted, a plain one is bare", () => {
    expect(formatDirective("codeBlock", { showLang: false, title: "a b" })).toBe(
      '<!-- @node:codeBlock showLang=false title="a b" -->',
    );
  });
});

describe("front matter body inside the carrier comment", () => {
  test.each(["a: -->", "x: --\\>", "---->", "plain: yes", "a: \\\\--\\\\>"])(
    "%s round-trips without a comment end",
    (body) => {
      const encoded = encodeFrontmatterBody(body);
      expect(encoded).not.toContain("-->");
      expect(decodeFrontmatterBody(encoded)).toBe(body);
    },
  );
});
