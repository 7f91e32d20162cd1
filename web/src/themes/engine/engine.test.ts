import { describe, expect, it } from "vitest";
import {
  buildGradient,
  checkSchema,
  ELEMENT_SELECTORS,
  generateThemeCss,
  isSafeCssValue,
  isSafeSelector,
  lastCompounds,
  pseudoElementHosts,
  SCHEMA_BY_KEY,
  selectorSpecificity,
  splitSelectorList,
  styleDeclarations,
  THEME_ELEMENTS,
  THEME_PROPERTY_SCHEMA,
  toCssImageValue,
  type StyleRecord,
  type StyleTree,
} from ".";

const root = (style: StyleRecord, extra: Partial<StyleTree[string]> = {}) => ({
  type: "root" as const,
  selector: "",
  label: "",
  style,
  ...extra,
});

describe("property schema", () => {
  it("has 176 rows, 15 of them groups holding 60 more", () => {
    const groups = THEME_PROPERTY_SCHEMA.filter((r) => r.control === "group");
    expect(THEME_PROPERTY_SCHEMA).toHaveLength(176);
    expect(groups).toHaveLength(15);
    expect(groups.reduce((n, g) => n + (g.children?.length ?? 0), 0)).toBe(60);
    expect(SCHEMA_BY_KEY.size).toBe(236);
  });

  it("refuses a folded-side row whose CSS name is not a border side's part", () => {
    expect(() =>
      checkSchema([
        {
          key: "borderTopWidth",
          cssName: "border-width-top",
          category: "border",
          control: "text",
          cssRoute: "folded-side",
        },
      ]),
    ).toThrow("folded-side 行的 cssName 必须是 border-<边>-<width|style|color>：borderTopWidth → border-width-top");
  });

  it("selects 40 roots; the elements without their own selector produce none", () => {
    expect(Object.keys(ELEMENT_SELECTORS)).toHaveLength(40);
    expect(THEME_ELEMENTS).toHaveLength(24);
    expect(ELEMENT_SELECTORS["alert-note"]).toBe('[data-editor="quote"][data-alert-type="note"]');
    expect(ELEMENT_SELECTORS.page).toBe("{container}");
    expect(generateThemeCss({ heading: root({ color: "red" }) })).toBe("");
  });
});

describe("declarations of one node", () => {
  it.each<[string, StyleRecord, string]>([
    ["box shadow from its group", { shadowX: "2px" }, "box-shadow: 2px 0px;"],
    [
      "inset box shadow with a colour",
      { shadowX: "2px", shadowInset: true, shadowColor: "red" },
      "box-shadow: inset 2px 0px red;",
    ],
    ["spread without blur writes both", { shadowX: 1, shadowSpread: 3 }, "box-shadow: 1px 0px 0px 3px;"],
    [
      "text shadow with blur",
      { textShadowX: "3px", textShadowY: "3px", textShadowBlur: "2px", textShadowColor: "#ccc" },
      "text-shadow: 3px 3px 2px #ccc;",
    ],
    [
      "folded side falls back to the general width",
      { borderTopColor: "red", borderWidth: "2px" },
      "border-width: 2px;\nborder-top: 2px red;",
    ],
    [
      "units: numbers get px unless unitless",
      { fontSize: 16, lineHeight: 1.6, margin: 0 },
      "margin: 0;\nfont-size: 16px;\nline-height: 1.6;",
    ],
    ["transform group with degrees", { rotate: 15 }, "transform: rotate(15deg);"],
    ["scale counts a missing factor as 1", { scaleX: 2 }, "transform: scale(2, 1);"],
    ["filter functions in their order", { saturate: 100, sepia: "20", blur: 2 }, "filter: blur(2px) sepia(20%);"],
    [
      "shorthands come first, in schema order",
      { color: "red", padding: "1px", border: "none" },
      "padding: 1px;\nborder: none;\ncolor: red;",
    ],
    ["generated content is quoted", { content: "★" }, 'content: "★";'],
    ["content keywords and functions stay bare", { content: "none" }, "content: none;"],
    ["content function", { content: "counter(item)" }, "content: counter(item);"],
    ["content quotes inside are escaped", { content: 'a"b' }, 'content: "a\\"b";'],
    ["unknown keys and helpers are dropped", { bogus: "1", markerSize: 8, backgroundGradientType: "linear" }, ""],
    [
      "radial gradient 'to right' draws a circle",
      {
        backgroundGradientType: "radial",
        backgroundGradientDirection: "to right",
        backgroundGradientColors: "red, blue",
      },
      "background-image: radial-gradient(circle, red, blue);",
    ],
    [
      "border gradient",
      { borderGradientType: "linear", borderGradientColors: "red, blue" },
      "border-image: linear-gradient(to bottom, red, blue) 1;",
    ],
  ])("%s", (_name, style, expected) => {
    expect(styleDeclarations(style)).toBe(expected);
  });
});

describe("CSS of small trees", () => {
  it("joins children and pseudo-elements under the parent, blocks separated by one empty line", () => {
    const tree: StyleTree = {
      quote: root(
        { paddingLeft: 13 },
        {
          children: { "p, :hover": { type: "child", selector: "p, :hover", label: "", style: { color: "red" } } },
          pseudo: { "::before": { type: "pseudo", selector: "::before", label: "", style: { content: "”" } } },
        },
      ),
    };
    expect(generateThemeCss(tree)).toBe(
      [
        '[data-editor="quote"] {\n  padding-left: 13px;\n}',
        '[data-editor="quote"] p, [data-editor="quote"]:hover {\n  color: red;\n}',
        '[data-editor="quote"]::before {\n  content: "”";\n}',
      ].join("\n\n"),
    );
  });

  it("emits roots in the tree's order with the page selector replaced", () => {
    const tree: StyleTree = {
      h2: root({ color: "blue" }),
      page: root(
        { fontSize: 16 },
        { children: { "> *": { type: "child", selector: "> *", label: "", style: { marginTop: 0 } } } },
      ),
    };
    expect(generateThemeCss(tree, { page: ".doc" })).toBe(
      '[data-editor="h2"] {\n  color: blue;\n}\n\n.doc {\n  font-size: 16px;\n}\n\n.doc > * {\n  margin-top: 0;\n}',
    );
  });

  it("an imported value or selector never leaves its declaration or rule", () => {
    const tree = {
      ...JSON.parse('{"__proto__": {"type": "root", "selector": "", "label": "", "style": {"color": "red"}}}'),
      paragraph: root(
        {
          color: "red} body{display:none",
          fontSize: "12px; background: red",
          backgroundColor: "green",
          backgroundImage: 'x") } * { color: red',
          listStyleImage: "url(javascript:alert(1))",
          maskImage: "url('JaVa\\73 cript:alert(1)')",
          textShadow: "1px 1px /* swallow",
          fontFamily: "</style><script>alert(1)</script>",
        },
        { children: { "p } body { color: red": { type: "child", selector: "x", label: "", style: { color: "red" } } } },
      ),
    } as StyleTree;
    const css = generateThemeCss(tree);
    expect(css).toBe(
      '[data-editor="paragraph"] {\n  background-color: green;\n  background-image: url("x\\") } * { color: red");\n}',
    );
  });
});

describe("value formatting", () => {
  it("SVG markup becomes a sized data URL; url() and functions stay", () => {
    expect(toCssImageValue('<svg viewBox="0 0 8 8" width="2"><circle r="1"/></svg>', "12")).toBe(
      'url("data:image/svg+xml,' +
        encodeURIComponent(
          '<svg width="12" height="12" xmlns="http://www.w3.org/2000/svg" viewBox="0 0 8 8"><circle r="1"/></svg>',
        ).replace(/%20/g, " ") +
        '")',
    );
    expect(toCssImageValue("url(a.png)")).toBe("url(a.png)");
    expect(toCssImageValue("linear-gradient(red, blue)")).toBe("linear-gradient(red, blue)");
    expect(toCssImageValue("none")).toBe("none");
    expect(toCssImageValue("https://example.com/a.png")).toBe('url("https://example.com/a.png")');
  });

  it("re-sizes an SVG data URL with a stray percent sign", () => {
    const value = toCssImageValue("data:image/svg+xml,<svg width='1'><text>5%</text></svg>", "10");
    expect(decodeURIComponent(value.slice(5, -2))).toBe(
      'data:image/svg+xml,<svg width="10" height="10" xmlns="http://www.w3.org/2000/svg"><text>5%</text></svg>',
    );
  });

  it.each<[string, string, string | null]>([
    ["", "", null],
    ["linear", "", "linear-gradient(to bottom, red, blue)"],
    ["radial", "45deg", "radial-gradient(circle, red, blue)"],
    ["radial", "ellipse at top", "radial-gradient(ellipse at top, red, blue)"],
    ["none", "to right", null],
  ])("gradient %s %s", (type, direction, expected) => {
    expect(buildGradient(type, direction, "red, blue")).toBe(expected);
  });
});

describe("safety of values and selectors", () => {
  it.each<[string, boolean]>([
    ["1px solid var(--c-alpha-5)", true],
    ['url("data:image/png;base64,AAAA")', true],
    ['"\\201C"', true],
    ["red}", false],
    ["red;color:blue", false],
    ["calc(1px", false],
    ['"open', false],
    ["a /* b", false],
    ["url(javascript:alert(1))", false],
    ["url(\\6a avascript:x)", false],
    ["expression(alert(1))", false],
    ["a\nb", false],
  ])("value %j safe: %s", (value, safe) => {
    expect(isSafeCssValue(value)).toBe(safe);
  });

  it("selectors may not hold semicolons even in strings, nor be empty", () => {
    expect(isSafeSelector('[data-yaml-key="title"]')).toBe(true);
    expect(isSafeSelector('[a=";"]')).toBe(false);
    expect(isSafeSelector("  ")).toBe(false);
  });
});

describe("selector helpers", () => {
  it("splits at top-level commas only", () => {
    expect(splitSelectorList(' a, :is(b, c) , [x=","] ,, ')).toEqual(["a", ":is(b, c)", '[x=","]']);
  });

  it.each<[string, [number, number, number]]>([
    ["#a .b c", [1, 1, 1]],
    ['td[data-x="a.b #c"]:hover::before', [0, 2, 2]],
    [":where(#a) p", [0, 0, 1]],
    [":not(#a, .b) li", [1, 0, 1]],
    ["a, #b", [1, 0, 0]],
  ])("specificity of %s", (selector, expected) => {
    expect(selectorSpecificity(selector)).toEqual(expected);
  });

  it("finds last compounds and pseudo-element hosts", () => {
    expect(lastCompounds("div > p.x::before, ul li + li")).toEqual(["p.x", "li"]);
    expect(pseudoElementHosts("h4::after, h5::after, h4::after, p::before::after, ::after", "::after")).toEqual([
      { host: "h4", specificity: [0, 0, 2] },
      { host: "h5", specificity: [0, 0, 2] },
    ]);
  });
});
