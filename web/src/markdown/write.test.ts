import { describe, expect, test } from "vitest";
import { Fragment, type Node } from "prosemirror-model";
import { createMarkdownContext, defaultMarkdownContext, parseMarkdownSync } from "./parse";
import { markdownStyleSlice, schemaSlice } from "./schema";
import { writeNormalised, slugify, type WriteOptions } from "./write";
import type { MarkdownStyle } from "./types";

const context = defaultMarkdownContext();
const schema = context.get(schemaSlice);
const {
  paragraph,
  heading,
  hard_break,
  bullet_list,
  list_item,
  code_block,
  hr,
  yaml_frontmatter,
  doc: docType,
} = schema.nodes;
const t = (s: string, marks: string[] = []) =>
  schema.text(
    s,
    marks.map((m) => schema.marks[m].create()),
  );
const link = (s: string, marks: string[] = []) =>
  schema.text(s, [schema.marks.link.create({ href: "u" }), ...marks.map((m) => schema.marks[m].create())]);

function write(md: string, options: WriteOptions = {}, style: MarkdownStyle = {}): string {
  const ctx = Object.keys(style).length ? styled(style) : context;
  return writeNormalised(parseMarkdownSync(md, { context: ctx }).doc, options, ctx).markdown;
}

function styled(style: MarkdownStyle) {
  const quiet = console.info;
  console.info = () => {};
  const ctx = createMarkdownContext();
  console.info = quiet;
  ctx.set(markdownStyleSlice, style);
  return ctx;
}

const reread = (doc: Node) => parseMarkdownSync(writeNormalised(doc, {}, context).markdown, { context }).doc;

describe("parse then write", () => {
  test.each([
    ["snake_case_words", "snake_case_words\n"],
    ["see https://example.com/a_b:c now", "see https://example.com/a_b:c now\n"],
    ["fonts at http://people.example.com/~jkew/woff/ here", "fonts at http://people.example.com/~jkew/woff/ here\n"],
    ["see www.example.com/~a/b and ~c~", "see www.example.com/~a/b and ~~c~~\n"],
    ["**one** **two**", "**one two**\n"],
    [
      "<!-- @node:codeBlock showLang=false -->\n```js\nx\n```",
      "<!-- @node:codeBlock showLang=false -->\n```js\nx\n```\n",
    ],
    ['<!-- @node:math caption="a b" fontSize=1 -->\n$$\nx\n$$', '<!-- @node:math caption="a b" -->\n$$\nx\n$$\n'],
    ["<!-- @node:toc export=0 -->", "<!-- @node:toc export=false -->\n"],
    [
      "<!-- @node:toc -->\n\n# A\n\n## B b\n\n# A",
      "<!-- @node:toc -->\n* [A](#a)\n  * [B b](#b-b)\n* [A](#a-1)\n\n# A\n\n## B b\n\n# A\n",
    ],
    [
      '> [!caution] x\n> <!-- @node:blockquote title="注意" show=false -->',
      '> [!CAUTION]\n>\n> <!-- @node:blockquote title="注意" show=false -->\n>\n> x\n',
    ],
    [
      'a[^1]\n\n<!-- @node:footnote title="My notes" -->\n\n[^1]: n',
      'a[^1]\n\n<!-- @node:footnote title="My notes" -->\n[^1]: n\n',
    ],
    ["a[^1] b[^2]\n\n[^1]: one\n[^2]: two", "a[^1] b[^2]\n\n[^1]: one\n[^2]: two\n"],
    ["中文**「重点」**中文", "中文**「重点」**中文\n"],
    ["x <sup>2</sup> <u>u</u> <kbd>K</kbd> ==m==", "x <sup>2</sup> <u>u</u> <kbd>K</kbd> <mark>m</mark>\n"],
    ["---\nk: a --> b\n---\n\ntext", "---\nk: a --> b\n---\n\ntext\n"],
    ["+++\nk = 1\n+++", "+++\nk = 1\n+++\n"],
    ["| a | b |\n|:-:|--:|\n| 1<br>2 | 3 |", "|    a   |  b |\n| :----: | -: |\n| 1<br>2 |  3 |\n"],
    ["line one\\\nline two", "line one\\\nline two\n"],
    ["See [`Set-Cookie` object](#set-cookie) here.", "See [`Set-Cookie` object](#set-cookie) here.\n"],
    ["A [Declaring _program_ variable](#x) link.", "A [Declaring *program* variable](#x) link.\n"],
    ["**Note that [the release](url) is out.**", "**Note that [the release](url) is out.**\n"],
    [
      "[![b](https://x/b.svg?k=PQ==--1)](https://x/p/PQ==--2) ==m==",
      "[![b](https://x/b.svg?k=PQ==--1)](https://x/p/PQ==--2) <mark>m</mark>\n",
    ],
    ["a <b>x</b> <!-- [![CI](b)](c) --> y<br/>z", "a <b>x</b> <!-- [![CI](b)](c) --> y<br/>z\n"],
    [
      '<div align="center">\n  <img src="x.png">\n</div>\n\n<br>\n\n- <pre>\n  -x  1.x\n  </pre>',
      '<div align="center">\n  <img src="x.png">\n</div>\n\n<br>\n\n* <pre>\n  -x  1.x\n  </pre>\n',
    ],
    [
      "<pre>\n-x 2.y ==z== a\\_b http\\://q &#x2A;**\n```\n</pre>",
      "<pre>\n-x 2.y ==z== a\\_b http\\://q &#x2A;**\n```\n</pre>\n",
    ],
  ])("%j", (md, expected) => {
    expect(write(md)).toBe(expected);
  });

  test("writing style: bullets, reference links", () => {
    expect(write("+ a\n+ b", {}, { bullet: "+" })).toBe("+ a\n+ b\n");
    expect(write("+ a\n+ b")).toBe("* a\n* b\n");
    expect(write("[t][r]\n\n[r]: /u", { linkStyle: "reference" })).toBe("[t][r]\n\n[r]: /u\n");
    expect(write("1. a\n2. b", {}, { orderedDelimiter: ")" })).toBe("1) a\n2) b\n");
  });
});

describe("written forms read back as the same document", () => {
  test.each([
    ["a paragraph that begins with spaces", docType.create(null, paragraph.create(null, t("    not code")))],
    ["a paragraph that begins with a tab", docType.create(null, paragraph.create(null, t("\tnot code")))],
    [
      "a hard break at the end of a paragraph",
      docType.create(null, paragraph.create(null, [t("end"), hard_break.create()])),
    ],
    [
      "a hard break inside a heading",
      docType.create(null, heading.create({ level: 2 }, [t("a"), hard_break.create(), t("b")])),
    ],
    ["text that looks like a tight list item", docType.create(null, paragraph.create(null, t("-item and 3.x and +1")))],
    ["text that looks like a highlight", docType.create(null, paragraph.create(null, t("a ==b== c")))],
    ["an empty unlabelled code block", docType.create(null, code_block.create())],
    [
      "an empty code block at the end, after a rule",
      docType.create(null, [hr.create(), code_block.create({ params: "js" })]),
    ],
    [
      "a code block of blank lines",
      docType.create(null, [paragraph.create(null, t("a")), code_block.create(null, t("  \n\n\t"))]),
    ],
    [
      "a code block of blank lines in a list",
      docType.create(
        null,
        bullet_list.create(
          null,
          list_item.create(null, [paragraph.create(null, t("a")), code_block.create(null, t(" \n "))]),
        ),
      ),
    ],
    [
      "front matter with an empty body",
      docType.create(null, [yaml_frontmatter.create({ rawYaml: "" }), paragraph.create(null, t("a"))]),
    ],
    [
      "front matter with an empty body between delimiters of plus signs",
      docType.create(null, [
        yaml_frontmatter.create({ rawYaml: "", delimiter: "+++" }),
        paragraph.create(null, t("a")),
      ]),
    ],
    [
      "an empty code block at the end, after a list",
      docType.create(null, [
        bullet_list.create(null, list_item.create(null, paragraph.create(null, t("a")))),
        code_block.create(),
      ]),
    ],
    [
      "bold after a letter next to punctuation outside the joiner set",
      docType.create(null, paragraph.create(null, [t("a"), t("«b»", ["strong"]), t("c")])),
    ],
    [
      "text that looks like HTML, typed as text",
      docType.create(null, paragraph.create(null, t("<b>not html</b> <!-- nor this -->"))),
    ],
    [
      "HTML source edited inline",
      docType.create(null, paragraph.create(null, [t("a "), t('<span class="x">', ["html_inline"]), t("b")])),
    ],
    [
      "bold that overlaps a link",
      docType.create(null, paragraph.create(null, [t("A", ["strong"]), link("B", ["strong"]), link("C")])),
    ],
    [
      "a code block with a hidden label inside a list item",
      docType.create(
        null,
        bullet_list.create(
          null,
          list_item.create(null, [
            paragraph.create(null, t("item")),
            code_block.create({ params: "js", showLang: false }, t("x")),
          ]),
        ),
      ),
    ],
  ])("%s", (_name, doc) => {
    expect(reread(doc).toString()).toBe(doc.toString());
    expect(reread(doc).eq(doc)).toBe(true);
  });

  test("typed text is escaped, HTML source is not, and a link is never cut by the bold around it", () => {
    const para = (...content: Node[]) =>
      writeNormalised(docType.create(null, paragraph.create(null, content)), {}, context).markdown;
    expect(para(t("<b>x</b>"))).toBe("\\<b>x\\</b>\n");
    expect(para(t("<b>", ["html_inline"]), t("x"), t("</b>", ["html_inline"]))).toBe("<b>x</b>\n");
    expect(para(t("A", ["strong"]), link("B", ["strong"]), link("C"))).toBe("**A**[**B**C](u)\n");
  });

  test("the editor's empty paragraph after a closing rule is not written", () => {
    expect(writeNormalised(docType.create(null, [hr.create(), paragraph.create()]), {}, context).markdown).toBe(
      "***\n",
    );
  });

  test("an empty task item keeps its box", () => {
    const doc = docType.create(
      null,
      bullet_list.create(null, list_item.create({ checked: false }, paragraph.create())),
    );
    expect(writeNormalised(doc, {}, context).markdown).toBe("* [ ] \u200B\n");
  });

  test("a hard break at the end of a paragraph is not written as a backslash", () => {
    const doc = docType.create(null, paragraph.create(null, [t("end"), hard_break.create()]));
    expect(writeNormalised(doc, {}, context).markdown).toBe("end<br>\n");
  });

  test("a character reference after a backslash or for a blank stays as written", () => {
    const doc = docType.create(null, paragraph.create(null, [t("x"), t(" a", ["em"])]));
    const out = writeNormalised(doc, { optimization: { trimSpaces: false } }, context).markdown;
    expect(out).toBe("&#x78;*&#x20;a*\n");
    expect(parseMarkdownSync(out, { context }).doc.eq(doc)).toBe(true);
  });
});

describe("slugs", () => {
  test.each([
    ["Hello World", "hello-world"],
    ["  A -- b!  ", "a-b"],
    ["中文 标题", "中文-标题"],
    ["!!!", "section"],
  ])("%j", (text, slug) => expect(slugify(text)).toBe(slug));
});

export { Fragment };
