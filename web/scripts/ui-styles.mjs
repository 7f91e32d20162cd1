// The UI library's component style rules made ahead, as sheets the built
// page links first in its head. At run time the library would build each
// component's rules from its style functions, parse them and insert them as
// style elements inside the render that first shows the component (about
// 230 KB of rules in the frame's first commit); its style cache finds every
// rule set the sheets hold listed in their cache-path rule and neither
// builds nor inserts it again.
//
// The rules are the ones the library builds in the page: the same library
// code, the same prefix and hash (they depend on the library's version, not
// on the theme: the theme's values are custom properties, which the library
// still writes at run time per theme). A component the sheets miss, or a
// different prefix, is built at run time as before.
//
// The components are those the frame shows at start-up (FRAME below), each
// rendered once on the server renderer with the library's style cache.
// Usage: node scripts/ui-styles.mjs (prints {sheets, cachePathRule} as JSON;
// the build's plugin in vite.config.ts runs it).

// The library's class prefix for a production build ("css-dev-only-..." otherwise).
process.env.NODE_ENV = "production";

const React = (await import("react")).default;
const { renderToString } = await import("react-dom/server");
const antd = await import("antd");
const { createCache, extractStyle, StyleProvider } = await import("@ant-design/cssinjs");

// The components the frame shows at start-up, in the order the library
// inserts their rules there. Only these: every rule a sheet holds is matched
// against the page's elements in each of its style passes (the library's
// rules of a component carry attribute selectors that every element with a
// class is tried against), so the rules of components first shown later (a
// dialog's inputs and selects) come as before, when they are first shown.
const FRAME = [
  "Button",
  "Tooltip",
  "Dropdown",
  "Menu",
  "Layout",
  "Layout.Sider",
  "Spin",
  "Typography",
  "Flex",
  "Divider",
  "Badge",
  "Popover",
  "App",
  "Tabs",
  "Modal",
];

const h = React.createElement;
/**
 * Renders a component with the rules' cache, held open where it has a
 * popup: with a child first, without one where it takes none.
 */
function renderWith(cache, C) {
  const props = { open: true, title: "t", content: "c" };
  for (const children of [h("span", null, "x"), undefined]) {
    try {
      renderToString(h(StyleProvider, { cache }, h(antd.ConfigProvider, null, h(C, props, children))));
      return;
    } catch {
      // Tried again without a child.
    }
  }
}

/** The library's rule that lists the rule sets a sheet holds, as extractStyle writes it (one at the end of each extraction). */
const CACHE_PATH_RULE = /\.data-ant-cssinjs-cache-path\{content:"([^"]*)";\}$/;

/**
 * The sheets: the rules of every component named (`Layout.Sider`: a part),
 * each component's whole in one sheet, packed into sheets of about
 * `sheetSize` characters (each is parsed in a task of its own), and the
 * library's cache-path rule naming every rule set of them, which goes in
 * only once all have loaded.
 */
export function uiStyles(names, sheetSize = 160_000) {
  const cache = createCache();
  const sheets = [""];
  const paths = [];
  for (const name of names) {
    renderWith(
      cache,
      name.split(".").reduce((at, key) => at[key], antd),
    );
    const text = extractStyle(cache, { types: ["style"], plain: true, once: true });
    const rule = text.match(CACHE_PATH_RULE);
    if (!rule || !rule[1]) continue;
    paths.push(rule[1]);
    const rules = text.slice(0, rule.index);
    if (sheets.at(-1).length > 0 && sheets.at(-1).length + rules.length > sheetSize) sheets.push("");
    sheets[sheets.length - 1] += rules;
  }
  return {
    sheets: sheets.filter((s) => s.length > 0),
    cachePathRule: `.data-ant-cssinjs-cache-path{content:"${paths.join(";")}";}`,
  };
}

if (import.meta.url === `file://${process.argv[1]}`) {
  // The server renderer warns about effects and layout it cannot run; only the rules matter here.
  console.error = () => {};
  process.stdout.write(JSON.stringify(uiStyles(FRAME)));
}
