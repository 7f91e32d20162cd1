/** Addresses a rendered document may follow; anything else renders inert. */
export function safeUrl(url: unknown): string {
  const text = String(url ?? "").trim();
  if (/^(?:javascript|vbscript|data:text\/html)/i.test(text.replace(/[\s\u0000-\u001f]/g, ""))) return "#";
  return text;
}
