import { readFileSync } from "node:fs";
import { describe, expect, it } from "vitest";
import { AI_ACTIONS } from "./actions";
import { cleanAiAnswer } from "./cleanAnswer";
import { isConnectAdmitted } from "./connectPolicy";
import {
  buildSystemPrompt,
  buildUserPrompt,
  dialectText,
  EMPTY_DOCUMENT_NOTE,
  expandTemplate,
  outputLanguageName,
  type RunContext,
} from "./prompts";
import { AI_VENDORS } from "./vendors";

const context: RunContext = {
  selection: "A {{before}} and $$x^2$$",
  block: "the block",
  before: "earlier text",
  after: "later",
  headingPath: ["Chapter", "Part"],
  title: "Doc",
  frontmatter: { tags: ["a", "b"], author: "Li", empty: null },
  docLength: 42,
  inline: true,
};

describe("the prompts of a run", () => {
  it("fills the placeholders in one pass: values holding a placeholder stay as they are", () => {
    expect(
      expandTemplate(
        "{{selection}} | {{before}} | {{headingPath}} | {{frontmatter.author}}{{frontmatter.empty}}{{frontmatter.none}} | {{frontmatter.tags}}",
        context,
      ),
    ).toBe('A {{before}} and $$x^2$$ | earlier text | Chapter > Part | Li | ["a","b"]');
    expect(expandTemplate("{{headingPath}} {{frontmatter}}", { ...context, headingPath: [], frontmatter: {} })).toBe(
      "(document root) {}",
    );
    expect(buildUserPrompt("{{block}}", context, EMPTY_DOCUMENT_NOTE)).toBe(`the block\n\n${EMPTY_DOCUMENT_NOTE}`);
  });

  it("assembles the system prompt: prefix, action, rules with the language, dialect", () => {
    const system = buildSystemPrompt({
      baseSystem: "  Be kind.  ",
      actionSystem: "Polish it.",
      enforceOutputLanguage: true,
      language: "Japanese",
      dialect: "D",
    });
    expect(system).toBe(
      [
        "Be kind.",
        "Polish it.",
        "Output rules:\nReturn ONLY the replacement text. No preamble, no explanation, no trailing notes.\nNever wrap the answer in code fences.\nNever output images or raw HTML.\nNever output YAML frontmatter.\nWrite the output in Japanese.",
        "Dialect specification:\nD",
      ].join("\n\n"),
    );
    const quiet = buildSystemPrompt({
      baseSystem: " ",
      actionSystem: "A",
      enforceOutputLanguage: false,
      language: "English",
      dialect: "D",
    });
    expect(quiet.startsWith("A\n\nOutput rules:")).toBe(true);
    expect(quiet).not.toContain("Write the output in");
    expect(outputLanguageName("follow-ui", "zh-TW")).toBe("Chinese (Traditional)");
    expect(outputLanguageName("ko", "en")).toBe("Korean");
    expect(outputLanguageName("fr", "ja")).toBe("Japanese");
  });

  it("lists the editor's HTML-tag marks in the dialect, or the fallback lines", () => {
    expect(dialectText([{ name: "highlight", tag: "mark" }])).toContain(
      "Plugin-defined marks:\n- highlight (<mark>): <mark>text</mark>",
    );
    expect(dialectText([])).toMatch(/- Underline \(<u>\): <u>text<\/u>$/);
  });

  it("holds the nine built-in actions in their order", () => {
    expect(AI_ACTIONS.map((a) => a.id)).toEqual([
      "polish",
      "dialectize",
      "expand",
      "prose-to-table",
      "table-to-mermaid",
      "footnote",
      "continue",
      "shorten",
      "proofread",
    ]);
    expect(AI_ACTIONS.find((a) => a.id === "table-to-mermaid")!.systemPrompt).toContain(
      "Output ONLY a fenced ```mermaid code block — no preamble.",
    );
  });
});

describe("cleaning an answer", () => {
  const kept = ["mark", "u", "kbd"];
  it.each([
    ["front matter is dropped", "---\ntitle: x\n---\nBody", "Body"],
    ["a single fence is unwrapped, any info string", "```markdown\n# Title\n\ntext\n```", "# Title\n\ntext"],
    ["a tilde fence too", "~~~\nplain\n~~~~", "plain"],
    ["text before a fence keeps the fence", "Here:\n```js\nx\n```", "Here:\n```js\nx\n```"],
    ["an opening fence that never closes is dropped", "```\nopen only", "open only"],
    ["images go, inline and by reference", "a ![i](x.png) b ![r][ref] c", "a  b  c"],
    [
      "HTML goes except sup, sub and the mark tags",
      '<div class="x">H<sub>2</sub>O <script>x</script><mark>m</mark> <span>s</span></div>',
      "H<sub>2</sub>O x<mark>m</mark> s",
    ],
    ["an empty result stays empty", "```\n```", ""],
  ])("%s", (_name, answer, want) => expect(cleanAiAnswer(answer, kept)).toBe(want));
});

describe("the page's connection policy", () => {
  it("admits every built-in vendor's origin and nothing by wildcard", () => {
    const html = readFileSync(new URL("../../index.html", import.meta.url), "utf8");
    const directive = /connect-src ([^;"]*)/.exec(html)![1]!;
    const sources = directive.split(/\s+/);
    for (const vendor of AI_VENDORS) expect(isConnectAdmitted(vendor.baseURL, sources), vendor.id).toBe(true);
    expect(isConnectAdmitted("https://elsewhere.example/v1", sources)).toBe(false);
    expect(sources.filter((s) => ["https:", "http:", "ws:", "wss:", "*"].includes(s))).toEqual([]);
  });
});
