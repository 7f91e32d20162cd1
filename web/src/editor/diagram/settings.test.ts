import { describe, expect, test } from "vitest";
import { parseMarkdownSync, serializeMarkdown } from "../../markdown";
import {
  blockAttrsOf,
  detectDiagramType,
  diagramSettings,
  getTypeSetting,
  readDiagramHeader,
  scaleFromWidth,
  setTypeSetting,
  updateDiagramSettings,
  writeDiagramSettings,
} from "./settings";

describe("the settings header of a diagram source", () => {
  test("a header holding only config gives the block its scale and caption", () => {
    const code = "---\nconfig:\n  scale: 80\n  caption: x\n---\ngraph TD\n  A --> B";
    expect(blockAttrsOf(code)).toEqual({ scale: 80, caption: "x", showCaption: true });
  });

  test("the default theme removes the key, and the header when nothing is left", () => {
    const themed = "---\nconfig:\n  theme: dark\n  scale: 80\n---\ngraph TD";
    expect(updateDiagramSettings(themed, { theme: null })).toBe("---\nconfig:\n  scale: 80\n---\ngraph TD");
    expect(updateDiagramSettings("---\nconfig:\n  theme: dark\n---\ngraph TD", { theme: null })).toBe("graph TD");
  });

  test("other header keys and comments stay when the settings change", () => {
    const code = "---\n# my title\ntitle: Flow\nconfig:\n  look: neo\n---\nflowchart LR";
    const out = updateDiagramSettings(code, { caption: "c" });
    expect(out).toBe("---\n# my title\ntitle: Flow\nconfig:\n  look: neo\n  caption: c\n---\nflowchart LR");
    expect(diagramSettings(readDiagramHeader(out))).toEqual({ look: "neo", caption: "c" });
  });

  test("settings kept at the top of a header move into config, mermaid's own keys stay", () => {
    expect(updateDiagramSettings("---\ntitle: T\ntheme: dark\n---\ngraph TD", { scale: 50 })).toBe(
      "---\ntitle: T\nconfig:\n  theme: dark\n  scale: 50\n---\ngraph TD",
    );
  });

  test("an empty source and a source without header stay bare", () => {
    expect(writeDiagramSettings("", {})).toBe("");
    expect(writeDiagramSettings('pie\n  "a": 1', {})).toBe('pie\n  "a": 1');
  });

  test("an empty fenced diagram is written back as an empty fenced diagram", () => {
    const { doc } = parseMarkdownSync("```mermaid\n```\n");
    expect(doc.firstChild?.type.name).toBe("mermaid");
    expect(serializeMarkdown(doc)).toBe("```mermaid\n```\n");
  });
});

describe("type settings", () => {
  test.each([
    ["graph LR\n A-->B", "flowchart", "rankDir", "LR"],
    ["%% note\nflowchart TD\n A", "flowchart", "rankDir", "TB"],
    ['pie showData\n "a": 1', "pie", "showData", true],
    ['pie\n "a": 1', "pie", "showData", false],
    ["---\nconfig:\n  gantt:\n    barHeight: 40\n---\ngantt", "gantt", "barHeight", 40],
    ["---\nconfig:\n  erDiagram:\n    fontSize: 14\n---\nerDiagram", "erDiagram", "fontSize", 14],
  ])("%j reads %s.%s", (code, type, key, value) => {
    expect(getTypeSetting(code, type, key)).toBe(value);
  });

  test("direction and showData are written into the diagram text", () => {
    expect(setTypeSetting("graph LR\n  A-->B", "flowchart", "rankDir", "TB")).toBe("graph TD\n  A-->B");
    expect(setTypeSetting("---\nconfig:\n  scale: 50\n---\nflowchart TB\n A", "flowchart", "rankDir", "RL")).toBe(
      "---\nconfig:\n  scale: 50\n---\nflowchart RL\n A",
    );
    expect(setTypeSetting('pie showData\n  "a": 1', "pie", "showData", false)).toBe('pie\n  "a": 1');
    expect(setTypeSetting('pie title Pets\n  "a": 1', "pie", "showData", true)).toBe(
      'pie showData title Pets\n  "a": 1',
    );
  });

  test("other settings go into the type's section, which goes when it is left empty", () => {
    const set = setTypeSetting("gantt\n  title x", "gantt", "barHeight", 40);
    expect(set).toBe("---\nconfig:\n  gantt:\n    barHeight: 40\n---\ngantt\n  title x");
    expect(setTypeSetting(set, "gantt", "barHeight", null)).toBe("gantt\n  title x");
    const er = setTypeSetting(
      "---\nconfig:\n  erDiagram:\n    fontSize: 14\n---\nerDiagram",
      "erDiagram",
      "fontSize",
      16,
    );
    expect(er).toBe("---\nconfig:\n  er:\n    fontSize: 16\n---\nerDiagram");
  });

  test.each([
    ["---\ntitle: x\n---\n%% comment\n  sequenceDiagram\n A->>B: hi", "sequenceDiagram"],
    ["GRAPH TD", "flowchart"],
    ["xyChart-beta\n x-axis", "xyChart"],
    ["graphs are nice", null],
    ["stateDiagram-v2\n [*] --> A", "stateDiagram"],
  ])("the type of %j is %s", (code, type) => {
    expect(detectDiagramType(code)).toBe(type);
  });
});

describe("resizing", () => {
  test.each([
    [1200, 600, 100],
    [20, 600, 10],
    [300, 600, 50],
    [20, 200, 25],
  ])("a width of %d px of %d px stores %d", (width, available, scale) => {
    expect(scaleFromWidth(width, available)).toBe(scale);
  });
});
