// Selector helpers over theme CSS: splitting lists, specificity, the last
// compound of a selector, pseudo-element hosts, and walking the style rules
// of a document. Exports that inline a theme's styles use them.

export type Specificity = [a: number, b: number, c: number];

/**
 * Walks the text from `start`, skipping escapes and quoted strings, and calls
 * `visit` with each other character and the bracket depth before it; stops
 * when `visit` answers true and answers that index (the text's length when
 * it never does).
 */
function walk(text: string, start: number, visit: (c: string, i: number, depth: number) => boolean | void): number {
  let quote: string | null = null;
  let depth = 0;
  for (let i = start; i < text.length; i++) {
    const c = text[i]!;
    if (c === "\\") {
      i++;
      continue;
    }
    if (quote) {
      if (c === quote) quote = null;
      continue;
    }
    if (c === '"' || c === "'") quote = c;
    else if (visit(c, i, depth)) return i;
    if (c === "(" || c === "[") depth++;
    else if (c === ")" || c === "]") depth = Math.max(0, depth - 1);
  }
  return text.length;
}

/** Calls `onChar` for every character outside quotes, brackets and parentheses. */
function scanTopLevel(text: string, onChar: (c: string, i: number) => void): void {
  walk(text, 0, (c, i, depth) => {
    if (depth === 0 && c !== "(" && c !== "[" && c !== ")" && c !== "]") onChar(c, i);
  });
}

/** The members of a selector list: split at top-level commas, trimmed, empty ones dropped. */
export function splitSelectorList(list: string): string[] {
  const members: string[] = [];
  let start = 0;
  scanTopLevel(list, (c, i) => {
    if (c === ",") {
      members.push(list.slice(start, i));
      start = i + 1;
    }
  });
  members.push(list.slice(start));
  return members.map((m) => m.trim()).filter(Boolean);
}

export function compareSpecificity(x: Specificity, y: Specificity): number {
  for (let i = 0; i < 3; i++) if (x[i] !== y[i]) return x[i]! < y[i]! ? -1 : 1;
  return 0;
}

const ZERO: Specificity = [0, 0, 0];
const maxOf = (list: Specificity[]) => list.reduce((best, s) => (compareSpecificity(s, best) > 0 ? s : best), ZERO);
const add = (x: Specificity, y: Specificity): Specificity => [x[0] + y[0], x[1] + y[1], x[2] + y[2]];

/** The index just after the parenthesis that closes the one at `open`. */
function closingParen(text: string, open: number): number {
  const close = walk(text, open, (c, _i, depth) => c === ")" && depth === 1);
  return Math.min(close + 1, text.length);
}

/** Attribute selectors with their contents blanked, quoted strings respected. */
function blankAttributes(text: string): string {
  let out = "";
  let inBracket = false;
  let quote: string | null = null;
  for (let i = 0; i < text.length; i++) {
    const c = text[i]!;
    if (inBracket) {
      if (quote) {
        if (c === "\\") i++;
        else if (c === quote) quote = null;
      } else if (c === '"' || c === "'") quote = c;
      else if (c === "]") {
        inBracket = false;
        out += "]";
      }
      continue;
    }
    out += c;
    if (c === "[") inBracket = true;
  }
  return out;
}

function memberSpecificity(member: string): Specificity {
  let text = blankAttributes(member);
  let extra: Specificity = ZERO;
  const functional = /:(is|not|has|where)\(/i;
  for (let m = functional.exec(text); m; m = functional.exec(text)) {
    const open = m.index + m[0].length - 1;
    const end = closingParen(text, open);
    if (m[1]!.toLowerCase() !== "where") extra = add(extra, selectorSpecificity(text.slice(open + 1, end - 1)));
    text = text.slice(0, m.index) + " " + text.slice(end);
  }
  let a = 0;
  let b = 0;
  let c = 0;
  text = text.replace(/#(?:[\w-]|\\.)+/g, () => {
    a++;
    return " ";
  });
  text = text.replace(/\.(?:[\w-]|\\.)+/g, () => {
    b++;
    return " ";
  });
  text = text.replace(/\[\]/g, () => {
    b++;
    return " ";
  });
  text = text.replace(/::[\w-]+(?:\([^)]*\))?/g, () => {
    c++;
    return " ";
  });
  text = text.replace(/(?<!:):[\w-]+(?:\([^)]*\))?/g, () => {
    b++;
    return " ";
  });
  c += (text.match(/(?:^|[\s>+~])[a-zA-Z][\w-]*/g) ?? []).length;
  return add([a, b, c], extra);
}

/** The highest specificity among the members of a selector list. */
export function selectorSpecificity(list: string): Specificity {
  return maxOf(splitSelectorList(list).map(memberSpecificity));
}

const stripPseudoElements = (member: string) => member.replace(/::[\w-]+(?:\([^)]*\))?/g, "");

/** For each member, its pseudo-elements removed, the compound after its last top-level combinator. */
export function lastCompounds(list: string): string[] {
  return splitSelectorList(list).map((member) => {
    const text = stripPseudoElements(member).trim();
    let cut = 0;
    scanTopLevel(text, (c, i) => {
      if (c === " " || c === ">" || c === "+" || c === "~") cut = i + 1;
    });
    return text.slice(cut).trim();
  });
}

export interface PseudoElementHost {
  host: string;
  specificity: Specificity;
}

/** The hosts of the members that carry exactly this pseudo-element, each listed once. */
export function pseudoElementHosts(list: string, pseudoElement: string): PseudoElementHost[] {
  const wanted = pseudoElement.toLowerCase();
  const out: PseudoElementHost[] = [];
  for (const member of splitSelectorList(list)) {
    const found = member.match(/::[\w-]+/g) ?? [];
    if (found.length !== 1 || found[0]!.toLowerCase() !== wanted) continue;
    const host = member.replace(/::[\w-]+/, "").trim();
    if (!host || out.some((h) => h.host === host)) continue;
    out.push({ host, specificity: memberSpecificity(member) });
  }
  return out;
}

/** Whether the element matches; false for a selector the engine cannot parse. */
export function elementMatches(element: Element, selector: string): boolean {
  try {
    return element.matches(selector);
  } catch {
    return false;
  }
}

/** Visits every style rule of every readable sheet, descending into grouping rules. */
export function forEachStyleRule(doc: Document, visit: (rule: CSSStyleRule) => void): void {
  const walk = (rules: CSSRuleList) => {
    for (const rule of Array.from(rules)) {
      if ("selectorText" in rule) visit(rule as CSSStyleRule);
      if ("cssRules" in rule && (rule as CSSGroupingRule).cssRules) walk((rule as CSSGroupingRule).cssRules);
    }
  };
  for (const sheet of Array.from(doc.styleSheets)) {
    let rules: CSSRuleList;
    try {
      rules = sheet.cssRules;
    } catch {
      continue;
    }
    walk(rules);
  }
}
