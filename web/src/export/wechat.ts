// The WeChat build: the inline-style extraction with the document's outside
// links turned into numbered footnotes (WeChat articles may only link to
// WeChat's own articles) and in-page anchors without their address. The
// change is made on the live editor root and always undone.
import { resolveLinkTarget } from "../documents/linkTarget";
import { extractInlineHtml, type InlineResult, type UnrenderedBlock } from "./inlineHtml";

export type WechatBuildResult =
  | { ok: true; html: string; strippedAnchors: number; footnotedLinks: number; failures: UnrenderedBlock[] }
  | Extract<InlineResult, { ok: false }>;

/** The host of WeChat's articles; its links (and its subdomains') stay links. */
export const WECHAT_ARTICLE_HOST = "mp.weixin.qq.com";
const FOOTNOTE_TITLE = "引用与注解";

interface Slot {
  kind: "existing" | "new";
  anchor: Element;
  item: HTMLElement;
  sup?: HTMLElement;
  label?: string;
  url?: string;
}

function isWechatArticle(url: string): boolean {
  try {
    const host = new URL(url).hostname.toLowerCase();
    return host === WECHAT_ARTICLE_HOST || host.endsWith("." + WECHAT_ARTICLE_HOST);
  } catch {
    return false;
  }
}

function nextSignificant(node: Node): Node | null {
  let next = node.nextSibling;
  while (next && next.nodeType === Node.TEXT_NODE && (next.nodeValue ?? "") === "") next = next.nextSibling;
  return next;
}

const isFootnoteSup = (node: Node | null): node is HTMLElement =>
  node !== null && node.nodeType === Node.ELEMENT_NODE && (node as Element).matches('sup[data-editor="footnote-sup"]');

/** Outside links to numbered footnotes on the live root; answers the undo and how many footnotes it made. */
export function footnoteLinks(root: HTMLElement): { undo: () => void; created: () => number } {
  const doc = root.ownerDocument;
  const undo: Array<() => void> = [];
  const list0 = root.querySelector<HTMLElement>('[data-editor="footnote-desc"] ol.footnote-def');
  const slots: Slot[] = [];
  if (list0) {
    for (const sup of Array.from(root.querySelectorAll<HTMLElement>('sup[data-editor="footnote-sup"]'))) {
      const id = sup.getAttribute("data-id");
      const item = id ? Array.from(list0.children).find((li) => li.getAttribute("data-id") === id) : undefined;
      if (item && /\[\d+\]/.test(sup.textContent ?? ""))
        slots.push({ kind: "existing", anchor: sup, item: item as HTMLElement, sup });
    }
  }
  for (const link of Array.from(root.querySelectorAll<HTMLAnchorElement>("a[href]"))) {
    const href = link.getAttribute("href") ?? "";
    const target = resolveLinkTarget(href);
    if (target.kind === "anchor" || target.kind === "empty" || target.kind === "blocked" || target.kind === "internal")
      continue;
    const url = target.kind === "remote" ? target.url : href;
    if (isWechatArticle(url)) continue;
    const label = (link.textContent ?? "").trim() || link.querySelector("img")?.getAttribute("alt") || url;
    const span = doc.createElement("span");
    for (const attr of Array.from(link.attributes)) if (attr.name !== "href") span.setAttribute(attr.name, attr.value);
    span.append(...Array.from(link.childNodes));
    link.replaceWith(span);
    undo.push(() => {
      link.append(...Array.from(span.childNodes));
      span.replaceWith(link);
    });
    if (isFootnoteSup(nextSignificant(span))) continue;
    slots.push({ kind: "new", anchor: span, item: doc.createElement("li"), label, url });
  }
  slots.sort((a, b) =>
    a.anchor === b.anchor ? 0 : a.anchor.compareDocumentPosition(b.anchor) & Node.DOCUMENT_POSITION_FOLLOWING ? -1 : 1,
  );
  let list = list0;
  if (slots.length && !list) {
    const section = doc.createElement("section");
    section.setAttribute("data-editor", "footnote-desc");
    const header = doc.createElement("section");
    header.className = "footnote-header";
    header.textContent = FOOTNOTE_TITLE;
    list = doc.createElement("ol");
    list.className = "footnote-def";
    section.append(header, list);
    root.appendChild(section);
    undo.push(() => section.remove());
  }
  const order = list ? Array.from(list.children) : [];
  let created = 0;
  slots.forEach((slot, i) => {
    const n = i + 1;
    const id = `ext-${n}`;
    if (slot.kind === "existing") {
      const sup = slot.sup!;
      const text = sup.innerHTML;
      const supId = sup.getAttribute("data-id");
      const itemId = slot.item.getAttribute("data-id");
      const textNode =
        Array.from(sup.querySelectorAll("*"))
          .concat(sup)
          .find((el) => /\[\d+\]/.test(el.textContent ?? "") && !el.children.length) ?? sup;
      textNode.textContent = `[${n}]`;
      sup.setAttribute("data-id", id);
      slot.item.setAttribute("data-id", id);
      undo.push(() => {
        sup.innerHTML = text;
        if (supId === null) sup.removeAttribute("data-id");
        else sup.setAttribute("data-id", supId);
        if (itemId === null) slot.item.removeAttribute("data-id");
        else slot.item.setAttribute("data-id", itemId);
      });
    } else {
      created++;
      const sup = doc.createElement("sup");
      sup.setAttribute("data-editor", "footnote-sup");
      sup.setAttribute("data-id", id);
      sup.setAttribute("contenteditable", "false");
      const mark = doc.createElement("span");
      mark.setAttribute("style", "cursor: pointer; user-select: none;");
      mark.textContent = `[${n}]`;
      sup.appendChild(mark);
      slot.anchor.after(sup);
      slot.item.setAttribute("data-id", id);
      const content = doc.createElement("span");
      content.className = "footnote-content";
      content.textContent = `${slot.label}: ${slot.url}`;
      slot.item.appendChild(content);
      undo.push(() => {
        sup.remove();
        slot.item.remove();
      });
    }
    list!.appendChild(slot.item);
  });
  if (list && order.length) {
    const earlier = list;
    undo.push(() => earlier.append(...order));
  }
  return {
    undo: () => {
      for (const step of undo.reverse()) step();
    },
    created: () => created,
  };
}

/** The WeChat-ready HTML of the open document. */
export async function buildWechatHtml(): Promise<WechatBuildResult> {
  let created = 0;
  const result = await extractInlineHtml((root) => {
    const change = footnoteLinks(root);
    created = change.created();
    return change.undo;
  });
  if (!result.ok) return result;
  const doc = new DOMParser().parseFromString(`<!doctype html><body>${result.html}</body>`, "text/html");
  let stripped = 0;
  for (const a of Array.from(doc.querySelectorAll("a[href]"))) {
    if (resolveLinkTarget(a.getAttribute("href") ?? "").kind !== "anchor") continue;
    a.removeAttribute("href");
    stripped++;
  }
  return {
    ok: true,
    html: doc.body.innerHTML,
    strippedAnchors: stripped,
    footnotedLinks: created,
    failures: result.failures,
  };
}
