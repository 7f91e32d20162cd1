// The UI library's component style rules made ahead, as one sheet the built
// page links first in its head. At run time the library would build each
// component's rules from its style functions, parse them and insert them as
// style elements inside the render that first shows the component (about
// 230 KB of rules in the frame's first commit); its style cache finds every
// rule set this sheet holds listed in the sheet's own cache-path rule and
// neither builds nor inserts it again.
//
// The rules are the ones the library builds in the page: the same library
// code, the same prefix and hash (they depend on the library's version, not
// on the theme: the theme's values are custom properties, which the library
// still writes at run time per theme). A component this sheet misses, or a
// different prefix, is built at run time as before.
//
// The components are those the page's sources import from the library (and
// their parts: Input.TextArea, Typography.Text, their popup panels, ...),
// each rendered once on the server renderer with the library's style cache.
// Usage: node scripts/ui-styles.mjs (prints {sheets, cachePathRule} as JSON;
// the build's plugin in vite.config.ts runs it).
import { readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";

// The library's class prefix for a production build ("css-dev-only-..." otherwise).
process.env.NODE_ENV = "production";

const web = join(import.meta.dirname, "..");
const React = (await import("react")).default;
const { renderToString } = await import("react-dom/server");
const antd = await import("antd");
const { createCache, extractStyle, StyleProvider } = await import("@ant-design/cssinjs");

/** Names the page imports from "antd", in the order of first use over its sources (sorted paths). */
export function importedNames(dir) {
  const names = [];
  const walk = (d) => {
    for (const entry of readdirSync(d, { withFileTypes: true }).sort((a, b) => a.name.localeCompare(b.name))) {
      const path = join(d, entry.name);
      if (entry.isDirectory()) walk(path);
      else if (/\.tsx?$/.test(entry.name) && !/\.test\.tsx?$/.test(entry.name)) {
        const text = readFileSync(path, "utf8");
        for (const m of text.matchAll(/import\s*(type\s+)?\{([^}]*)\}\s*from\s*"antd"/g)) {
          if (m[1]) continue;
          for (const part of m[2].split(",")) {
            const name = part.trim().split(/\s+as\s+/)[0];
            if (name && !name.startsWith("type ") && !names.includes(name)) names.push(name);
          }
        }
      }
    }
  };
  walk(dir);
  return names;
}

// The frame's components first, in the order a start shows them, so the
// sheet's rules come in the order the library inserts them in the page.
const FIRST = ["Button", "Tooltip", "Dropdown", "Menu", "Layout", "Spin", "Typography", "Flex", "Divider", "Badge"];

const h = React.createElement;
const isComponent = (v) =>
  typeof v === "function"
    ? /^[A-Z]/.test(v.displayName || v.name || "X")
    : !!v && typeof v === "object" && "$$typeof" in v && !React.isValidElement(v);
const PANEL = "_InternalPanelDoNotUseOrYouWillBeFired";

/**
 * Every component that shows a name's rules: itself, its parts
 * (Input.TextArea, Typography.Text, ...) and its popup's panel (message,
 * notification, Select, ...), the popup-holding components held open.
 */
function componentsOf(name) {
  const value = antd[name];
  if (!value || (typeof value !== "object" && typeof value !== "function")) return [];
  const parts = Object.entries(value)
    .filter(([key, part]) => (key === PANEL || /^[A-Z]/.test(key)) && isComponent(part))
    .map(([, part]) => part);
  return isComponent(value) ? [value, ...parts] : parts;
}

/**
 * Renders a component with the rules' cache: with a child first, without one
 * where it takes none (inputs). A part that needs its parent's context
 * (Menu.Item) renders neither way; its parent's rules hold its own.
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
 * The sheets: the rules of every component in `names`, each component's
 * whole in one sheet, packed into sheets of about `sheetSize` characters
 * (each is parsed in a task of its own), and the library's cache-path rule
 * naming every rule set of them, which goes in only once all have loaded.
 */
export function uiStyles(names, sheetSize = 160_000) {
  const cache = createCache();
  const order = [...FIRST.filter((n) => names.includes(n)), ...names.filter((n) => !FIRST.includes(n))];
  const sheets = [""];
  const paths = [];
  for (const name of order) {
    for (const C of componentsOf(name)) renderWith(cache, C);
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
  process.stdout.write(JSON.stringify(uiStyles(importedNames(join(web, "src")))));
}
