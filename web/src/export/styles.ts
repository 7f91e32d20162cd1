// The style sheets an export carries: the content theme, its palette and
// paper as the theme runtime keeps them in the page's head, and the rules of
// the page's other sheets that the exported content needs (code
// highlighting, diagrams, the content's semantic rules). The highlighting
// theme comes from the program's own assets, never from the network.
import { CONTENT_STYLE_ID, PAGE_BACKGROUND_ID, THEME_COLOR_VARS_ID } from "../themes/contentRuntime";
import { minifyCss } from "./html";

export interface CollectedStyles {
  contentTheme: string;
  lightPalette: string;
  pageBackground: string;
  highlight: string;
  /** An outside address of the highlighting theme; always empty, the theme is the program's own. */
  highlightCdn: string;
  mermaidCss: string;
  contentSemantics: string;
}

/** The element the code blocks name their highlighting theme on (`data-theme`). */
export const HIGHLIGHT_THEME_ELEMENT_ID = "hljs-theme-link";

// The highlighting themes the settings offer, as text from the program's assets.
const HIGHLIGHT_THEMES: Readonly<Record<string, () => Promise<{ default: string }>>> = {
  github: () => import("highlight.js/styles/github.min.css?raw"),
  "github-dark": () => import("highlight.js/styles/github-dark.min.css?raw"),
  monokai: () => import("highlight.js/styles/monokai.min.css?raw"),
  "atom-one-dark": () => import("highlight.js/styles/atom-one-dark.min.css?raw"),
  "atom-one-light": () => import("highlight.js/styles/atom-one-light.min.css?raw"),
  vs: () => import("highlight.js/styles/vs.min.css?raw"),
  vs2015: () => import("highlight.js/styles/vs2015.min.css?raw"),
  "stackoverflow-light": () => import("highlight.js/styles/stackoverflow-light.min.css?raw"),
  "stackoverflow-dark": () => import("highlight.js/styles/stackoverflow-dark.min.css?raw"),
};

function styleText(doc: Document, id: string): string {
  return doc.getElementById(id)?.textContent ?? "";
}

function withoutComments(css: string): string {
  return css.replace(/\/\*[\s\S]*?\*\//g, "");
}

/** Top-level rules of a sheet's text, cut by counting braces. */
export function topLevelRules(css: string): string[] {
  const text = withoutComments(css);
  const rules: string[] = [];
  let depth = 0;
  let start = 0;
  for (let i = 0; i < text.length; i++) {
    const c = text[i];
    if (c === "{") depth++;
    else if (c === "}") {
      depth = Math.max(0, depth - 1);
      if (depth === 0) {
        const rule = text.slice(start, i + 1).trim();
        if (rule) rules.push(rule);
        start = i + 1;
      }
    }
  }
  return rules;
}

function sheetTexts(doc: Document): string[] {
  const texts: string[] = [];
  for (const el of doc.querySelectorAll("style")) texts.push(el.textContent ?? "");
  for (const sheet of Array.from(doc.styleSheets)) {
    try {
      texts.push(Array.from(sheet.cssRules, (r) => r.cssText).join("\n"));
    } catch {
      // A sheet whose rules cannot be read is skipped.
    }
  }
  return texts;
}

const count = (text: string, c: string) => text.split(c).length - 1;

/** The page's rules that contain any of the needles, each selector once. */
export function harvestRules(doc: Document, needles: readonly string[]): string {
  const seen = new Set<string>();
  const kept: string[] = [];
  for (const text of sheetTexts(doc)) {
    for (const rule of topLevelRules(text)) {
      if (!needles.some((n) => rule.includes(n))) continue;
      if (count(rule, "{") !== count(rule, "}")) continue;
      const selector = rule.slice(0, rule.indexOf("{")).replace(/\s+/g, "");
      if (seen.has(selector)) continue;
      seen.add(selector);
      kept.push(rule);
    }
  }
  return kept.join("\n");
}

/** The highlighting theme's sheet from the program's assets; "" for a theme it does not carry. */
export async function highlightThemeCss(theme: string): Promise<string> {
  const load = HIGHLIGHT_THEMES[theme];
  if (!load) return "";
  try {
    return (await load()).default;
  } catch {
    return "";
  }
}

export async function collectStyles(hasMermaid: boolean, doc: Document = document): Promise<CollectedStyles> {
  let highlight = minifyCss(harvestRules(doc, [".hljs"]));
  if (!highlight) {
    const theme = doc.getElementById(HIGHLIGHT_THEME_ELEMENT_ID)?.getAttribute("data-theme");
    if (theme) highlight = minifyCss(await highlightThemeCss(theme));
  }
  return {
    contentTheme: styleText(doc, CONTENT_STYLE_ID),
    lightPalette: styleText(doc, THEME_COLOR_VARS_ID),
    pageBackground: styleText(doc, PAGE_BACKGROUND_ID),
    highlight,
    highlightCdn: "",
    mermaidCss: hasMermaid ? minifyCss(harvestRules(doc, [".mermaid"])) : "",
    contentSemantics: minifyCss(harvestRules(doc, ["[data-align", ":where([data-editor="])),
  };
}
