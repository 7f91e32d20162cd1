import { describe, expect, test } from "vitest";
import {
  fieldsOf,
  parseEditorSettings,
  serializeEditorSettings,
  splitArrayInput,
  writeFields,
  type FieldSettings,
} from "./fields";
import { blockRefusal, patchYaml, type PatchOperation } from "./patch";
import { splitFrontmatter, stampFrontmatterText } from "./text";
import { dumpYaml, parseWarnings, parseYaml } from "./yaml";

const set = (key: string, value: unknown): PatchOperation => ({ op: "set", key, value });
const del = (key: string): PatchOperation => ({ op: "delete", key });

describe("reading and writing the block's YAML", () => {
  test("front matter whose aliases expand without bound is read by the lenient reader, with its warnings", () => {
    const levels = ["a0: &a0 [x, x, x, x, x, x, x, x, x]"];
    for (let i = 1; i <= 8; i++)
      levels.push(
        `a${i}: &a${i} [${Array(9)
          .fill(`*a${i - 1}`)
          .join(", ")}]`,
      );
    const record = parseYaml(["title: Bomb", ...levels].join("\n"));
    expect(record.title).toBe("Bomb");
    expect(record.a8).toMatch(/^&a8 \[\*a7, /);
    expect(parseWarnings(record)).toHaveLength(2);
  });

  test("comments stay with the key they precede through a dump", () => {
    const yaml = "# about\ntitle: A\n# the tags\ntags: [a, b]\n# end";
    const record = parseYaml(yaml);
    expect(record.title).toBe("A");
    expect(dumpYaml({ ...record, title: "B" })).toBe("# about\ntitle: B\n# the tags\ntags:\n  - a\n  - b\n# end");
  });

  test("a block the standard reader refuses is read leniently, with warnings", () => {
    const record = parseYaml(
      "tags: [a, 'b']\ntags: [c]\nnote: |\n  one\n  two\nmeta:\n  draft: true\n  list:\n    - x",
    );
    expect(parseWarnings(record)).toHaveLength(2);
    expect(record).toMatchObject({ tags: ["c"], note: "one\ntwo", meta: { draft: true, list: ["x"] } });
    expect(blockRefusal("tags: [a]\ntags: [b]")).toBe("degradedParse");
  });

  test.each([
    ["{a: 1}", "wholeBlockFlow"],
    ["- a\n- b", "wholeBlockNotMapping"],
    ["# only a comment\n\n", null],
    ["a: 1", null],
  ])("block refusal of %j", (yaml, reason) => {
    expect(blockRefusal(yaml)).toBe(reason);
  });
});

describe("the surgical patch", () => {
  test("a changed title keeps its single quotes, its spacing and its comment; nothing else moves", () => {
    const yaml = "# header\ntitle:   'Old title'   # shown on top\ndate: 2024-01-01\ntags: [x]";
    const out = patchYaml(yaml, [set("title", "It's new")]);
    expect(out).toEqual({
      text: "# header\ntitle:   'It''s new'   # shown on top\ndate: 2024-01-01\ntags: [x]",
      applied: 1,
      refused: [],
    });
  });

  test("a date-like text stays unquoted and a new key goes after the last line that is not a comment", () => {
    const out = patchYaml("date: 2024-01-01\ntags: [a]\n\n# trailing", [
      set("date", "2025-02-03"),
      set("tags", ["a", "b c"]),
      set("draft", false),
    ]);
    expect(out.text).toBe("date: 2025-02-03\ntags: [a, b c]\ndraft: false\n\n# trailing");
    expect(out.applied).toBe(3);
  });

  test('a key with "." or "-" matches only its own line', () => {
    expect(patchYaml("axb: 1\na-b: 2", [set("a.b", 3), set("a-b", 4)]).text).toBe("axb: 1\na-b: 4\na.b: 3");
  });

  test("carriage returns at line ends are kept", () => {
    expect(patchYaml("title: a\r\nz: 1\r", [set("title", "b"), set("count", 2)]).text).toBe(
      "title: b\r\nz: 1\r\ncount: 2\r",
    );
  });

  test.each<[string, string, PatchOperation[], object[], object]>([
    [
      "a key whose line is not the only one starting with it",
      "x: 1\nx:y: 2",
      [set("x", 5)],
      [{ key: "x", reason: "duplicateKey" }],
      {},
    ],
    ["a quoted key", '"title": a', [set("title", "b")], [{ key: "title", reason: "keyNotLocatable" }], {}],
    ["a key that is no plain name", "a: 1", [set("a b", 1)], [{ key: "a b", reason: "keyNotLocatable" }], {}],
    [
      "a value over several lines",
      "note: |\n  a\n  b\nk: 1",
      [set("note", "c")],
      [{ key: "note", reason: "valueNotProvable" }],
      {},
    ],
    [
      "a merge key in the span",
      "base: &b {x: 1}\nm:\n  <<: *b\n  y: 2",
      [set("m", { z: 1 })],
      [{ key: "m", reason: "valueNotProvable" }],
      { allowValueSpan: true },
    ],
    [
      "an anchor used elsewhere",
      "base: &b\n  x: 1\nother: *b",
      [del("base")],
      [{ key: "base", reason: "anchorReferenced" }],
      { allowValueSpan: true },
    ],
    ["a refused block", "{a: 1}", [set("a", 2)], [{ scope: "block", reason: "wholeBlockFlow" }], {}],
  ])("refuses %s and leaves the text", (_name, yaml, ops, refused, options) => {
    const out = patchYaml(yaml, ops, options);
    expect(out.text).toBe(yaml);
    expect(out.applied).toBe(0);
    expect(out.refused).toEqual(refused.map((r) => ("scope" in r ? r : { scope: "key", ...r })));
  });

  test("a value over several lines is replaced only when spans are allowed; deleting removes its lines", () => {
    const yaml = "note: |\n  a\n\n  b\nk: 1";
    expect(patchYaml(yaml, [set("note", "c")], { allowValueSpan: true }).text).toBe("note: c\nk: 1");
    expect(patchYaml("a: 1\nlist:\n- x\n- y\nk: 2", [del("list")], { allowValueSpan: true }).text).toBe("a: 1\nk: 2");
  });
});

describe("dates on saving", () => {
  const now = new Date(2025, 0, 2, 3, 4, 5).getTime();
  const doc = (updated: string, body: string) => `---\ntitle: T\nupdated: ${updated}\n---\n${body}`;

  test("an unchanged body leaves updated as it was; a changed body renews it", () => {
    const previous = doc("2024-01-01 00:00:00", "body\n");
    expect(stampFrontmatterText(previous, { previousContent: previous, now }).text).toBe(previous);
    const edited = doc("2024-01-01 00:00:00", "new body\n");
    expect(stampFrontmatterText(edited, { previousContent: previous, now }).text).toBe(
      doc("2025-01-02 03:04:05", "new body\n"),
    );
  });

  test("a missing updated key is added (quoted, as dates are) after the last meaningful line", () => {
    const text = "---\ntitle: T # t\n# c\n---\nbody";
    expect(stampFrontmatterText(text, { previousContent: null, now }).text).toBe(
      '---\ntitle: T # t\nupdated: "2025-01-02 03:04:05"\n# c\n---\nbody',
    );
    expect(stampFrontmatterText(text, { previousContent: "---\ntitle: T # t\n# c\n---\nold body", now }).text).toBe(
      '---\ntitle: T # t\nupdated: "2025-01-02 03:04:05"\n# c\n---\nbody',
    );
  });

  test('a "+++" block is never touched', () => {
    const text = "+++\ntitle = 'x'\n+++\nbody";
    expect(splitFrontmatter(text)).toBeNull();
    expect(stampFrontmatterText(text, { previousContent: null, now }).text).toBe(text);
  });
});

describe("the panel's fields", () => {
  test("display settings round trip, with escaped delimiters and separators", () => {
    const settings: FieldSettings = {
      alias: "T|=;x",
      showAlias: false,
      order: 2,
      showInEditor: true,
      delimiter: " | ",
      showDelimiter: false,
      separator: "=;",
      showSeparator: true,
    };
    const text = serializeEditorSettings([["tags", settings]]);
    expect(text).toBe("tags=Tx|0|2|1| \\x7c |0|\\x3d\\x3b|1");
    expect(parseEditorSettings(text)?.get("tags")).toEqual({ ...settings, alias: "Tx" });
    expect(parseEditorSettings("title=|1|x|0")?.get("title")).toMatchObject({
      alias: "title",
      order: 999,
      showInEditor: false,
    });
  });

  test("editing a field writes that key and the settings; other lines and comments stay", () => {
    const raw = "# mine\ntitle: 'A'\ncount: 3\nold: gone";
    const record = parseYaml(raw);
    const fields = fieldsOf(record)
      .filter((f) => f.key !== "old")
      .map((f) => (f.key === "title" ? { ...f, value: "B", order: 0 } : f));
    const out = writeFields(raw, record, fields);
    expect(out.refused).toEqual([]);
    expect(out.text).toBe(`# mine\ntitle: 'B'\ncount: 3\n_editor: title=${fields[0].alias}|1|0|1`);
  });

  test("list input splits on the usual separators and remembers the first unusual one", () => {
    expect(splitArrayInput("a、b，c ; d")).toEqual({ items: ["a", "b", "c", "d"], delimiter: "、" });
    expect(splitArrayInput("a, b")).toEqual({ items: ["a", "b"], delimiter: null });
  });
});
