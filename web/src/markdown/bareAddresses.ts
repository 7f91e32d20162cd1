// Bare web and mail addresses in a text: the document keeps them as plain
// text, and whatever draws the document (the editor's view, the start's
// copy of its first screen) marks them as links at the same places.

// Web addresses stop at blanks, angle brackets, quotes and the CJK and
// full-width ranges; then mail addresses.
const BARE =
  /(?:https?:\/\/|www\.)[^\s<>"'\u3000-\u303f\uff00-\uffef\u3040-\u30ff\u3400-\u4dbf\u4e00-\u9fff]+|[\w.+-]+@[\w-]+(?:\.[\w-]+)+/gi;
const TRAILING = /[?!.,:*_~]+$/;

export interface BareAddress {
  from: number;
  to: number;
  text: string;
  href: string;
}

export function hrefOfBareAddress(text: string): string {
  if (/^www\./i.test(text)) return "http://" + text;
  if (!/^https?:\/\//i.test(text)) return "mailto:" + text;
  return text;
}

/** What every bare address holds: a text without any has none, and is passed over at a fraction of the cost. */
const MAY_HOLD = /@|www\.|https?:\/\//i;

/** The bare addresses of a text, offsets into it. */
export function bareAddressesIn(text: string): BareAddress[] {
  const out: BareAddress[] = [];
  if (!MAY_HOLD.test(text)) return out;
  for (const m of text.matchAll(BARE)) {
    const raw = m[0].replace(TRAILING, "");
    if (!raw || /^(?:https?:\/\/|www\.)$/i.test(raw)) continue;
    const from = m.index ?? 0;
    out.push({ from, to: from + raw.length, text: raw, href: hrefOfBareAddress(raw) });
  }
  return out;
}
