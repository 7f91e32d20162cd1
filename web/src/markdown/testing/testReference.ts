// For the tests: the reference rendering a written Markdown text is compared
// by (micromark with its GFM extension), and the one normalisation of the
// writer that shows in it.

import { micromark } from "micromark";
import { gfm, gfmHtml } from "micromark-extension-gfm";

/** The HTML a reference GFM renderer makes of a Markdown text. */
export function referenceHtml(markdown: string): string {
  return micromark(markdown, {
    allowDangerousHtml: true,
    allowDangerousProtocol: true,
    extensions: [gfm()],
    htmlExtensions: [gfmHtml()],
  });
}

/**
 * The writer decides tight or loose per list (a list is loose when an item
 * holds more than one block), so a rendering is compared with list items'
 * paragraphs unwrapped and the line breaks next to tags inside them dropped.
 */
export function tightLists(html: string): string {
  const parts = html.split(/(<[^>]*>)/);
  let item = 0;
  let pre = 0;
  const out: string[] = [];
  parts.forEach((part, i) => {
    if (i % 2 === 1) {
      const m = /^<(\/?)([A-Za-z0-9]+)/.exec(part);
      const name = m?.[2].toLowerCase();
      const step = m?.[1] === "/" ? -1 : 1;
      if (name === "li") item += step;
      if (name === "pre") pre += step;
      if (name !== "p" || item <= 0) out.push(part);
      return;
    }
    let text = part;
    if (item > 0 && pre === 0) {
      if (i > 0) text = text.replace(/^\n+/, "");
      if (i + 1 < parts.length) text = text.replace(/\n+$/, "");
    }
    out.push(text);
  });
  return out.join("");
}
