// Font lists without the families no installed font answers. Every family a
// font list names costs the engine a font look-up at the first layout that
// uses it, once for each size and weight, even when no installed font has it
// (about 200 ms of the frame's first layout here, where one family of the
// interface's lists is installed). A missing family falls back to the next
// one anyway, so a list without them draws the same text.

const FONT_LIST = /((?:^|[{;\s])(?:font-family|--[\w-]*font-family[\w-]*)\s*:\s*)([^;}]+)/g;
const GENERIC_FAMILY =
  /^(?:serif|sans-serif|monospace|cursive|fantasy|system-ui|emoji|math|fangsong|ui-[\w-]+|inherit|initial|unset|revert|var\(.*)$/i;

const familiesOf = (list: string) => list.split(",").map((f) => f.trim().replace(/^(["'])(.*)\1$/, "$2"));

/** The named (not generic) families of font lists. */
export function namedFamilies(lists: Iterable<string>): Set<string> {
  const named = new Set<string>();
  for (const list of lists) for (const f of familiesOf(list)) if (f && !GENERIC_FAMILY.test(f)) named.add(f);
  return named;
}

/**
 * The families that no installed font answers, found by width: a missing
 * family falls back to the generic one after it. A family the page declares
 * a font of its own for is never missing (it may not have loaded yet).
 */
export function missingFamilies(named: Iterable<string>, doc: Document): Set<string> {
  const missing = new Set<string>();
  const declared = new Set<string>();
  doc.fonts?.forEach((face) => declared.add(familiesOf(face.family)[0]!));
  const wanted = [...named].filter((f) => !declared.has(f));
  if (wanted.length === 0 || !doc.body) return missing;
  byWidth(doc, (fallsBack) => {
    for (const f of wanted) if (fallsBack(`"${f.replace(/["\\]/g, "")}"`)) missing.add(f);
  });
  return missing;
}

/**
 * Runs `measure` with a probe text laid out in the page: `fallsBack(family)`
 * answers whether text in `family` draws as in the generic family after it,
 * both a monospace and a serif one (a family no font answers).
 */
function byWidth(doc: Document, measure: (fallsBack: (family: string) => boolean) => void): void {
  const probe = doc.createElement("span");
  probe.textContent = "mmmmmmmmmmlli1WQ@#";
  probe.style.cssText = "position:absolute;visibility:hidden;font-size:72px;white-space:nowrap;left:-9999px;top:0";
  doc.body.appendChild(probe);
  try {
    const width = (family: string) => {
      probe.style.fontFamily = family;
      return probe.getBoundingClientRect().width;
    };
    const bases = ["monospace", "serif"].map((b) => [b, width(b)] as const);
    measure((family) => bases.every(([b, w]) => width(`${family}, ${b}`) === w));
  } finally {
    probe.remove();
  }
}

/** The list without the missing families; its last family always stays. */
export function withoutFamilies(list: string, missing: ReadonlySet<string>): string {
  const parts = list.split(",");
  const kept = parts.filter((p, i) => i === parts.length - 1 || !missing.has(familiesOf(p)[0]!));
  return kept.length === parts.length ? list : kept.join(",").trim();
}

/** Generic keywords that an engine may not know; one it does not know is a family name no font answers. */
const ENGINE_KEYWORD = /^(?:system-ui|ui-[\w-]+|emoji|math|fangsong)$/i;

/**
 * The generic keywords of the lists that this engine does not know, found
 * by width as missing families are: an unknown one falls back to the family
 * after it (here on WebKitGTK `ui-monospace` and `ui-sans-serif`, each a
 * look-up of its own for every size and weight the copy draws in).
 */
export function unknownKeywords(lists: Iterable<string>, doc: Document): Set<string> {
  const keywords = new Set<string>();
  for (const list of lists)
    for (const part of list.split(",")) if (ENGINE_KEYWORD.test(part.trim())) keywords.add(part.trim());
  const unknown = new Set<string>();
  if (keywords.size === 0 || !doc.body) return unknown;
  byWidth(doc, (fallsBack) => {
    for (const k of keywords) if (fallsBack(k)) unknown.add(k);
  });
  return unknown;
}

/** Style rules with their font lists (declarations and custom properties) without the missing families. */
export function withoutMissingFonts(css: string, doc: Document): string {
  const lists = Array.from(css.matchAll(FONT_LIST), (m) => m[2]!);
  const missing = new Set([...missingFamilies(namedFamilies(lists), doc), ...unknownKeywords(lists, doc)]);
  if (missing.size === 0) return css;
  return css.replace(FONT_LIST, (whole, head: string, list: string) => {
    const kept = withoutFamilies(list, missing);
    return kept === list ? whole : head + kept;
  });
}

/** Whether each family was found missing, as kept in page storage for the next start. */
export type FamilyRecord = [family: string, missing: boolean][];

/** The kept record; entries of any other shape are left out, and an unreadable record is empty. */
export function readFamilyRecord(storage: Pick<Storage, "getItem"> | null, key: string): FamilyRecord {
  try {
    const rec: unknown = JSON.parse(storage?.getItem(key) ?? "[]");
    return Array.isArray(rec)
      ? rec.filter(
          (e): e is [string, boolean] => Array.isArray(e) && typeof e[0] === "string" && typeof e[1] === "boolean",
        )
      : [];
  } catch {
    return [];
  }
}

/** Keeps the record; without page storage the next start looks the families up itself. */
export function storeFamilyRecord(storage: Pick<Storage, "setItem"> | null, key: string, rec: FamilyRecord): void {
  try {
    storage?.setItem(key, JSON.stringify(rec));
  } catch {
    /* looked up again at the next start */
  }
}
