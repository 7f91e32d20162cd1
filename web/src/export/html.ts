// Text helpers of the exports: escaping document-derived text for HTML, and
// the small minifiers the exported pages pass their style sheets and markup
// through.

const ENTITIES: Readonly<Record<string, string>> = { "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;" };

/** The text with "&", "<", ">" and the double quote replaced by their entities. */
export function escapeHtml(text: string): string {
  return String(text).replace(/[&<>"]/g, (c) => ENTITIES[c]!);
}

/** CSS without comments (quoted strings kept whole), extra blanks or empty rules; safe inside a style element. */
export function minifyCss(css: string): string {
  let out = "";
  let quote: string | null = null;
  for (let i = 0; i < css.length; i++) {
    const c = css[i]!;
    if (quote) {
      out += c;
      if (c === "\\" && i + 1 < css.length) out += css[++i];
      else if (c === quote) quote = null;
      continue;
    }
    if (c === '"' || c === "'") {
      quote = c;
      out += c;
      continue;
    }
    if (c === "/" && css[i + 1] === "*") {
      const end = css.indexOf("*/", i + 2);
      i = end < 0 ? css.length : end + 1;
      continue;
    }
    out += c;
  }
  let text = out
    .replace(/\s+/g, " ")
    .trim()
    .replace(/\s*([{};,>])\s*/g, "$1")
    .replace(/;}/g, "}");
  for (let pass = 0; pass < 2; pass++) text = text.replace(/\}[^{}]+\{\}/g, "}");
  return text.replace(/<\//g, "<\\/");
}

const SET_ASIDE = /<(pre|code|script|style|textarea)\b[\s\S]*?<\/\1\s*>/gi;

/** Markup without the blank lines between tags; pre, code, script, style and textarea stay as they are. */
export function minifyHtml(html: string): string {
  const kept: string[] = [];
  const masked = html.replace(SET_ASIDE, (whole) => {
    kept.push(whole);
    return `\uE000${kept.length - 1}\uE001`;
  });
  const squeezed = masked
    .replace(/>[ \t]*\n[ \t]*/g, ">")
    .replace(/\n[ \t]*</g, "<")
    .trim();
  return squeezed.replace(/\uE000(\d+)\uE001/g, (_, n: string) => kept[Number(n)]!);
}
