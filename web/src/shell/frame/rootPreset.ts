// The root element's custom properties as the last frame left them (the
// frame's sizes and the interface theme's tokens), put in place for the frame
// that renders under the stored copy at a later start. The frame writes the
// same values inline as it renders (its sizes from its observers, the tokens
// from its theme); a value already in place leaves the page's styles as they
// are, where a new custom property value on the root makes the engine style
// the whole page again (20-55 ms each, here, for a frame and its copy), and
// the frame wrote four such in four tasks before its editor showed.

/**
 * The custom properties among `attrs`' inline style (the root element's
 * attributes as a stored record holds them), as name and value pairs, read
 * by the engine's own parser.
 */
export function rootCustomProperties(attrs: readonly [string, string][], doc: Document = document): [string, string][] {
  const text = attrs.find(([name]) => name === "style")?.[1];
  if (!text) return [];
  const parsed = doc.createElement("div").style;
  parsed.cssText = text;
  const out: [string, string][] = [];
  for (let i = 0; i < parsed.length; i++) {
    const name = parsed.item(i);
    if (name.startsWith("--")) out.push([name, parsed.getPropertyValue(name)]);
  }
  return out;
}

/**
 * Holds `properties` on the root in a sheet of its own at the end of the
 * head, below anything the page writes inline, and takes the sheet away in
 * the first animation frame in which `ended()` answers true (the frame the
 * copy goes in): from then on only what the frame wrote itself applies, as
 * on a start without a copy. Answers whether a sheet was put in place.
 */
export function holdRootProperties(
  properties: readonly [string, string][],
  ended: () => boolean,
  doc: Document = document,
): boolean {
  const win = doc.defaultView;
  if (properties.length === 0 || !win) return false;
  const style = doc.createElement("style");
  doc.head.appendChild(style);
  const sheet = style.sheet;
  if (!sheet) {
    style.remove();
    return false;
  }
  const rule = sheet.cssRules[sheet.insertRule(":root {}")] as CSSStyleRule;
  for (const [name, value] of properties) rule.style.setProperty(name, value);
  const check = () => {
    if (ended()) style.remove();
    else win.requestAnimationFrame(check);
  };
  win.requestAnimationFrame(check);
  return true;
}
