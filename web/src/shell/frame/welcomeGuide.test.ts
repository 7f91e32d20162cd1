import { describe, expect, it } from "vitest";
import { createMarkdownContext, parseMarkdownSync } from "../../markdown/parse";
import { writeNormalised } from "../../markdown/write";
import { APP_FULL_NAME, WELCOME_GUIDE } from "../../ports/identity";

const lines = WELCOME_GUIDE.markdown.split("\n");
const CHINESE_NUMERALS = [
  "一",
  "二",
  "三",
  "四",
  "五",
  "六",
  "七",
  "八",
  "九",
  "十",
  "十一",
  "十二",
  "十三",
  "十四",
  "十五",
  "十六",
  "十七",
  "十八",
  "十九",
  "二十",
  "二十一",
];

describe("welcome guide", () => {
  it("opens with its heading, has no front matter, and names the product in full in section one", () => {
    expect(lines[0]).toBe("# 欢迎使用 ravloMD 👋");
    expect(WELCOME_GUIDE.markdown.startsWith("---")).toBe(false);
    const one = WELCOME_GUIDE.markdown.slice(
      WELCOME_GUIDE.markdown.indexOf("## 一、"),
      WELCOME_GUIDE.markdown.indexOf("## 二、"),
    );
    expect(one).toContain(APP_FULL_NAME);
  });

  it("has 21 numbered sections separated by rules, with sub-headings under sections 3, 6, 10, 17 and 19 only", () => {
    const sections = lines.filter((l) => l.startsWith("## "));
    expect(sections.map((l) => l.slice(3, l.indexOf("、")))).toEqual(CHINESE_NUMERALS);
    const withSubheadings = new Set<string>();
    let current = "";
    for (const line of lines) {
      if (line.startsWith("## ")) current = line.slice(3, line.indexOf("、"));
      if (line.startsWith("### ")) withSubheadings.add(current);
    }
    expect([...withSubheadings]).toEqual(["三", "六", "十", "十七", "十九"]);
    const beforeSections = WELCOME_GUIDE.markdown.split("\n## ").slice(1, -1);
    for (const section of beforeSections) expect(section.trimEnd().endsWith("\n---")).toBe(true);
  });

  it("has ten exercise lines: eight to try, one more line, and one inside a tip", () => {
    const exercises = lines.filter((l) => /^>( >)* ✏️/.test(l));
    expect(exercises).toHaveLength(10);
    expect(exercises.filter((l) => l.includes("✏️ **试一试**"))).toHaveLength(8);
    expect(exercises.filter((l) => l.includes("✏️ **再试一行**"))).toHaveLength(1);
    const tip = lines.indexOf("> [!TIP]");
    expect(lines.slice(tip, tip + 4).some((l) => l.startsWith("> ✏️") && !l.includes("**"))).toBe(true);
  });

  it("reads as Markdown and keeps its footnote definitions at the end when written back", () => {
    const context = createMarkdownContext();
    const parsed = parseMarkdownSync(WELCOME_GUIDE.markdown, { context });
    expect(parsed.degraded).toBe(false);
    let headings = 0;
    parsed.doc.descendants((node) => {
      if (node.type.name === "heading" && node.attrs.level === 2) headings += 1;
    });
    expect(headings).toBe(21);
    const written = writeNormalised(parsed.doc, {}, context).markdown.trimEnd().split("\n");
    expect(written.slice(-2).map((l) => l.slice(0, l.indexOf(":")))).toEqual(["[^1]", "[^note]"]);
  });
});
