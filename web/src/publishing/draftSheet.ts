// A draft's article HTML made safe to show: it comes from the network, so it
// is parsed inert, passed through DOMPurify (SVG animation elements and
// foreignObject forbidden with the active and embedding elements), and then
// cleaned further: only images and in-SVG references keep an address, web
// links are set aside for the system browser, style sheets survive only
// inside SVG and cannot reach the host page. The sheet is shown in a shadow
// root with a fixed style of its own.
import createDOMPurify from "dompurify";

export const SET_ASIDE_HREF = "data-wechat-href";

const FORBIDDEN_TAGS = [
  "script",
  "iframe",
  "frame",
  "frameset",
  "object",
  "embed",
  "applet",
  "form",
  "input",
  "button",
  "select",
  "textarea",
  "option",
  "optgroup",
  "datalist",
  "link",
  "meta",
  "base",
  "noscript",
  "template",
  "slot",
  "audio",
  "video",
  "source",
  "track",
  // SVG that animates attributes (an href among them) or embeds HTML.
  "animate",
  "animateMotion",
  "animateTransform",
  "animateColor",
  "set",
  "discard",
  "mpath",
  "foreignObject",
];
const FORBIDDEN_ATTRS = [
  "srcset",
  "poster",
  "ping",
  "formaction",
  "action",
  "data",
  "background",
  "longdesc",
  "usemap",
  "manifest",
];

export const SHEET_STYLE = `:host{all:initial;display:block}
.sheet{background:#fff;color:#262626;padding:16px 18px;font-size:16px;line-height:1.75;font-family:system-ui,-apple-system,"PingFang SC","Microsoft YaHei",sans-serif;word-break:break-word}
.sheet img,.sheet svg{max-width:100%;height:auto}
.sheet p{margin:0 0 1em}
.sheet a[${SET_ASIDE_HREF}]{color:#576b95;cursor:pointer}`;

const isWebAddress = (v: string) => /^https?:\/\//i.test(v.trim());
const isImageSource = (v: string) => /^(?:https?:|data:image\/|\/\/)/i.test(v.trim());

function insideSvg(el: Element): boolean {
  for (let p = el.parentElement; p; p = p.parentElement) if (p.localName === "svg") return true;
  return false;
}

/** The article's HTML as a fragment of inert, cleaned nodes. */
export function sanitizeDraftHtml(html: string, doc: Document = document): DocumentFragment {
  const purifier = createDOMPurify(doc.defaultView as Window & typeof globalThis);
  const fragment = purifier.sanitize(html, {
    RETURN_DOM_FRAGMENT: true,
    FORBID_TAGS: FORBIDDEN_TAGS,
    FORBID_ATTR: FORBIDDEN_ATTRS,
    ADD_ATTR: ["referrerpolicy"],
    ALLOW_DATA_ATTR: true,
  }) as DocumentFragment;

  for (const el of Array.from(fragment.querySelectorAll("*"))) {
    const tag = el.localName;
    if (tag === "style") {
      if (!insideSvg(el)) el.remove();
      else el.textContent = (el.textContent ?? "").replace(/:host-context\b|:host\b/g, ":not(*)");
      continue;
    }
    if (tag === "img" && !el.getAttribute("src") && el.getAttribute("data-src"))
      el.setAttribute("src", el.getAttribute("data-src")!);
    for (const attr of Array.from(el.attributes)) {
      const name = attr.name.toLowerCase();
      const value = attr.value;
      if (name.startsWith("on")) el.removeAttribute(attr.name);
      else if (name === "href" || name === "xlink:href") {
        const svgReference = insideSvg(el) && value.trim().startsWith("#");
        const imageSource = tag === "image" && isImageSource(value);
        if (tag === "a" && isWebAddress(value)) el.setAttribute(SET_ASIDE_HREF, value.trim());
        if (!svgReference && !imageSource) el.removeAttribute(attr.name);
      } else if (name === "src" && !((tag === "img" || tag === "image") && isImageSource(value))) {
        el.removeAttribute(attr.name);
      }
    }
    if (tag === "img") el.setAttribute("referrerpolicy", "no-referrer");
  }
  return fragment;
}

const BLOCKS = new Set([
  "p",
  "div",
  "section",
  "h1",
  "h2",
  "h3",
  "h4",
  "h5",
  "h6",
  "li",
  "blockquote",
  "pre",
  "table",
  "tr",
  "figure",
  "ul",
  "ol",
  "hr",
]);

/** The text of sheet content: blocks followed by a blank line, breaks as line breaks, at most one blank line in a row. */
export function sheetText(root: Node): string {
  let out = "";
  const walk = (node: Node) => {
    if (node.nodeType === 3) {
      out += node.textContent ?? "";
      return;
    }
    if (node.nodeType !== 1 && node.nodeType !== 11) return;
    const tag = node.nodeType === 1 ? (node as Element).localName : "";
    if (tag === "br") {
      out += "\n";
      return;
    }
    if (tag === "style" || tag === "svg") return;
    node.childNodes.forEach(walk);
    if (BLOCKS.has(tag)) out += "\n\n";
  };
  walk(root);
  return out
    .replace(/[ \t]+\n/g, "\n")
    .replace(/\n{3,}/g, "\n\n")
    .trim();
}

/** HTML of sheet content for the clipboard, with the set-aside web links restored. */
export function sheetHtml(root: Node): string {
  const holder = document.createElement("div");
  holder.appendChild(root.cloneNode(true));
  for (const a of Array.from(holder.querySelectorAll(`[${SET_ASIDE_HREF}]`))) {
    a.setAttribute("href", a.getAttribute(SET_ASIDE_HREF)!);
    a.removeAttribute(SET_ASIDE_HREF);
  }
  return holder.innerHTML;
}
