// Highlighting of one code block's text into class ranges, with the cache
// the editor's decorations are built from. The grammars load on first need;
// until they are there a block is shown uncoloured.
import { logger } from "../../base/logger";
import { DETECTION_SUBSET } from "./languages";
import type { Highlighter } from "./grammars";
import { scopedLog } from "../../base/logger";
// Its lines carry their scope in their own texts.
const rawLog = scopedLog(null);

export interface ClassRange {
  from: number;
  to: number;
  className: string;
}

export interface CacheEntry {
  html: string;
  detected: string | null;
  ranges: ClassRange[];
}

export const CACHE_LIMIT = 60;

/** A 31-bit hash of the text in base 36 (h = h × 33 + unit from 5381). */
export function textHash(text: string): string {
  let h = 5381;
  for (let i = 0; i < text.length; i++) h = (Math.imul(h, 33) + text.charCodeAt(i)) & 0x7fffffff;
  return h.toString(36);
}

export function cacheKey(language: string, text: string): string {
  return `${language}::${text.length}:${textHash(text)}`;
}

/** At most `limit` entries; when full, the oldest inserted is dropped. */
export class HighlightCache {
  private readonly entries = new Map<string, CacheEntry>();
  constructor(private readonly limit = CACHE_LIMIT) {}
  get(key: string): CacheEntry | undefined {
    return this.entries.get(key);
  }
  set(key: string, entry: CacheEntry): void {
    if (this.entries.has(key)) this.entries.delete(key);
    else if (this.entries.size >= this.limit) this.entries.delete(this.entries.keys().next().value!);
    this.entries.set(key, entry);
  }
  has(key: string): boolean {
    return this.entries.has(key);
  }
  get size(): number {
    return this.entries.size;
  }
  clear(): void {
    this.entries.clear();
  }
}

const ENTITY: Record<string, number> = { "&lt;": 1, "&gt;": 1, "&amp;": 1, "&quot;": 1, "&#x27;": 1, "&#39;": 1 };

/** Class ranges of highlight.js HTML, as text offsets from the block's start. */
export function rangesOfHtml(html: string): ClassRange[] {
  const ranges: ClassRange[] = [];
  const stack: Array<{ className: string; from: number }> = [];
  let offset = 0;
  let i = 0;
  while (i < html.length) {
    const ch = html[i];
    if (ch === "<") {
      if (html.startsWith("<!--", i)) {
        const end = html.indexOf("-->", i + 4);
        i = end < 0 ? html.length : end + 3;
        continue;
      }
      const end = html.indexOf(">", i);
      if (end < 0) break;
      const tag = html.slice(i, end + 1);
      const open = /^<span\b[^>]*?\bclass="([^"]*)"/.exec(tag);
      if (open) stack.push({ className: open[1], from: offset });
      else if (/^<span\b/.test(tag)) stack.push({ className: "", from: offset });
      else if (tag === "</span>") {
        const top = stack.pop();
        if (top && top.className && offset > top.from)
          ranges.push({ from: top.from, to: offset, className: top.className });
      }
      i = end + 1;
      continue;
    }
    if (ch === "&") {
      const semi = html.indexOf(";", i);
      const entity = semi > 0 ? html.slice(i, semi + 1) : "";
      if (ENTITY[entity]) {
        offset += 1;
        i = semi + 1;
        continue;
      }
      const numeric = /^&#(\d+);$/.exec(entity);
      if (numeric) {
        offset += String.fromCodePoint(Number(numeric[1])).length;
        i = semi + 1;
        continue;
      }
    }
    offset += 1;
    i += 1;
  }
  return ranges.sort((a, b) => a.from - b.from);
}

const warned = new Set<string>();

/** Highlights a block's text; an unknown language is detected among the subset. */
export function highlightText(
  hljs: Highlighter,
  cache: HighlightCache,
  language: string,
  text: string,
): CacheEntry | null {
  if (!text) return null;
  const key = cacheKey(language, text);
  const hit = cache.get(key);
  if (hit) return hit;
  try {
    let entry: CacheEntry;
    if (language && hljs.getLanguage(language)) {
      const result = hljs.highlight(text, { language, ignoreIllegals: true });
      entry = { html: result.value, detected: null, ranges: rangesOfHtml(result.value) };
    } else {
      if (language && !warned.has(key)) {
        warned.add(key);
        logger.warn("CodeBlock:Highlight", `语言 "${language}" 未注册，将尝试自动检测`);
      }
      const result = hljs.highlightAuto(text, [...DETECTION_SUBSET]);
      entry = { html: result.value, detected: result.language ?? null, ranges: rangesOfHtml(result.value) };
    }
    cache.set(key, entry);
    return entry;
  } catch (error) {
    rawLog.error("语法高亮失败:", {
      language: language || "auto",
      length: text.length,
      message: error instanceof Error ? error.message : String(error),
    });
    return null;
  }
}

// ---------------------------------------------------------------- grammar loading

let loaded: Highlighter | null = null;
let attempt: Promise<Highlighter | null> | null = null;
let settled = false;
const waiting = new Set<() => void>();

export function grammarsLoaded(): Highlighter | null {
  return loaded;
}

/** Starts loading the grammars (one attempt per page). */
export function loadGrammars(): Promise<Highlighter | null> {
  attempt ??= import("./grammars")
    .then(
      ({ registerGrammars }) => {
        loaded = registerGrammars();
        logger.info("CodeBlock:Init", `已按需注册 ${loaded.listLanguages().length} 种语言`);
        return loaded;
      },
      (error) => {
        rawLog.error("语言包加载失败，代码块将无高亮", error);
        return null;
      },
    )
    .finally(() => {
      settled = true;
      for (const tell of [...waiting]) tell();
      waiting.clear();
    });
  return attempt;
}

/** Calls back once the grammars are loaded (or failed to), without starting the load; at once when they already are. */
export function onGrammarsLoaded(callback: () => void): void {
  if (loaded || settled) {
    callback();
    return;
  }
  waiting.add(callback);
}
