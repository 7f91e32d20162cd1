// What a theme's text may be before it is written into a style sheet. A
// theme comes from files and from other windows' storage, so each value and
// each selector must stay inside the declaration or rule the engine writes it
// into: no brace, semicolon or comment that would end it early, no unclosed
// string or bracket that would swallow what follows, no "<" that would end a
// style element once the sheet is part of exported HTML, and no script URL.

const SCRIPT_MARKERS = ["javascript:", "vbscript:", "expression("];

/** The text with CSS escapes resolved, white space and controls removed, in lower case. */
function unescapedFold(text: string): string {
  const resolved = text.replace(
    /\\([0-9a-fA-F]{1,6})[ \t\n\r\f]?|\\([\s\S])/g,
    (_m, hex: string | undefined, ch: string | undefined) => {
      if (hex) {
        const code = parseInt(hex, 16);
        return code > 0 && code <= 0x10ffff ? String.fromCodePoint(code) : "\ufffd";
      }
      return ch ?? "";
    },
  );
  return resolved.replace(/[\s\u0000-\u001f\u007f]+/g, "").toLowerCase();
}

/** Whether the text keeps to itself: balanced strings and brackets, nothing that ends a declaration or rule. */
function staysEnclosed(text: string, allowSemicolonInStrings = true): boolean {
  let quote: string | null = null;
  const closers: string[] = [];
  for (let i = 0; i < text.length; i++) {
    const c = text[i]!;
    const code = c.charCodeAt(0);
    if ((code < 0x20 && c !== "\t") || code === 0x7f || c === "<") return false;
    if (c === "\\") {
      if (i + 1 >= text.length) return false;
      i++;
      continue;
    }
    if (quote) {
      if (c === quote) quote = null;
      else if (c === ";" && !allowSemicolonInStrings) return false;
      continue;
    }
    if (c === '"' || c === "'") quote = c;
    else if (c === "(") closers.push(")");
    else if (c === "[") closers.push("]");
    else if (c === ")" || c === "]") {
      if (closers.pop() !== c) return false;
    } else if (c === "{" || c === "}" || c === ";") return false;
    else if (c === "/" && text[i + 1] === "*") return false;
  }
  return quote === null && closers.length === 0;
}

function namesScript(text: string): boolean {
  const folded = unescapedFold(text);
  return SCRIPT_MARKERS.some((marker) => folded.includes(marker));
}

/** Whether a formatted value may stand after "name: " and before ";". */
export function isSafeCssValue(text: string): boolean {
  return staysEnclosed(text) && !namesScript(text);
}

/** Whether a selector (or selector list) may stand before " {". */
export function isSafeSelector(text: string): boolean {
  return text.trim() !== "" && staysEnclosed(text, false) && !namesScript(text);
}
