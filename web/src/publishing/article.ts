// An article's fields: their limits, the cover and its crops, the article as
// WeChat takes it, and articles, draft lists and material lists as WeChat
// answers them.

export const LIMITS = {
  title: 32,
  author: 16,
  digest: 120,
  contentBytes: 1_048_576,
  sourceUrlBytes: 1_024,
  bodyImageBytes: 1_048_576,
  materialBytes: 10_485_760,
} as const;

export type CropRatio = "2.35_1" | "1_1";
export const CROP_RATIOS: ReadonlyArray<{ key: CropRatio; ratio: number }> = [
  { key: "2.35_1", ratio: 2.35 },
  { key: "1_1", ratio: 1 },
];

export interface CropRect {
  x1: number;
  y1: number;
  x2: number;
  y2: number;
}
export type CoverCrop = Partial<Record<CropRatio, CropRect>>;

export type Cover =
  | { kind: "upload"; ref: string; crop?: CoverCrop }
  | { kind: "material"; mediaId: string; url: string; crop?: CoverCrop }
  | { kind: "reuse"; mediaId: string; crop?: CoverCrop };

export interface ArticleFields {
  title: string;
  author: string;
  digest: string;
  contentSourceUrl: string;
  cover: Cover;
  needOpenComment: boolean;
  onlyFansCanComment: boolean;
}

export type LimitedField = "title" | "author" | "digest" | "contentSourceUrl";

export function emptyFields(): ArticleFields {
  return {
    title: "",
    author: "",
    digest: "",
    contentSourceUrl: "",
    cover: { kind: "upload", ref: "" },
    needOpenComment: true,
    onlyFansCanComment: false,
  };
}

export function hasCover(cover: Cover): boolean {
  return (cover.kind === "upload" ? cover.ref : cover.mediaId).trim() !== "";
}

/** The first `limit` code points of the text. */
export function cutCodePoints(text: string, limit: number): string {
  const points = Array.from(text);
  return points.length > limit ? points.slice(0, limit).join("") : text;
}

export function codePointLength(text: string): number {
  return Array.from(text).length;
}

/** The longest start of the text whose UTF-8 form fits in `bytes`, cut at a character boundary. */
export function cutUtf8(text: string, bytes: number): string {
  const encoder = new TextEncoder();
  if (encoder.encode(text).length <= bytes) return text;
  let used = 0;
  let out = "";
  for (const ch of text) {
    const size = encoder.encode(ch).length;
    if (used + size > bytes) break;
    used += size;
    out += ch;
  }
  return out;
}

/** The fields cut to their limits, and which of them were cut. */
export function limitFields(fields: ArticleFields): { fields: ArticleFields; truncated: LimitedField[] } {
  const truncated: LimitedField[] = [];
  const cut = (name: "title" | "author" | "digest") => {
    const value = cutCodePoints(fields[name], LIMITS[name]);
    if (value !== fields[name]) truncated.push(name);
    return value;
  };
  const title = cut("title");
  const author = cut("author");
  const digest = cut("digest");
  let contentSourceUrl = fields.contentSourceUrl.trim();
  if (contentSourceUrl && !/^https?:\/\//i.test(contentSourceUrl)) contentSourceUrl = "";
  const limitedUrl = cutUtf8(contentSourceUrl, LIMITS.sourceUrlBytes);
  if (limitedUrl !== contentSourceUrl) truncated.push("contentSourceUrl");
  return { fields: { ...fields, title, author, digest, contentSourceUrl: limitedUrl }, truncated };
}

/** The centred crop of the given ratio on an image of aspect `aspect` (width / height). */
export function defaultCrop(ratio: number, aspect: number): CropRect {
  const r = Math.min(1, ratio / aspect);
  const s = Math.min(1, aspect / ratio);
  const x1 = (1 - r) / 2;
  const y1 = (1 - s) / 2;
  return { x1, y1, x2: 1 - x1, y2: 1 - y1 };
}

/** Both crops, the given ones kept and the missing ones centred. */
export function completeCrop(crop: CoverCrop | undefined, aspect: number): Record<CropRatio, CropRect> {
  const out = {} as Record<CropRatio, CropRect>;
  for (const { key, ratio } of CROP_RATIOS) out[key] = crop?.[key] ?? defaultCrop(ratio, aspect);
  return out;
}

const fourDecimals = (n: number) => String(Math.round(n * 10_000) / 10_000);

/** `cover_info` as WeChat takes it, or null without a crop. */
export function coverInfoOf(crop: CoverCrop | undefined): Record<string, unknown> | null {
  if (!crop) return null;
  const list = CROP_RATIOS.filter(({ key }) => crop[key]).map(({ key }) => {
    const c = crop[key]!;
    return {
      ratio: key,
      x1: fourDecimals(c.x1),
      y1: fourDecimals(c.y1),
      x2: fourDecimals(c.x2),
      y2: fourDecimals(c.y2),
    };
  });
  return list.length ? { crop_percent_list: list } : null;
}

function fraction(value: unknown): number | null {
  const n = typeof value === "number" ? value : typeof value === "string" && value.trim() !== "" ? Number(value) : NaN;
  return Number.isFinite(n) && n >= 0 && n <= 1 ? n : null;
}

/** The crops of a `cover_info`: per ratio the first usable entry. */
export function readCoverCrop(info: unknown): CoverCrop | undefined {
  const list = (info as { crop_percent_list?: unknown } | null)?.crop_percent_list;
  if (!Array.isArray(list)) return undefined;
  const out: CoverCrop = {};
  for (const entry of list) {
    const e = entry as Record<string, unknown>;
    const key = e?.ratio;
    if ((key !== "2.35_1" && key !== "1_1") || out[key]) continue;
    const [x1, y1, x2, y2] = [fraction(e.x1), fraction(e.y1), fraction(e.x2), fraction(e.y2)];
    if (x1 === null || y1 === null || x2 === null || y2 === null || x2 <= x1 || y2 <= y1) continue;
    out[key] = { x1, y1, x2, y2 };
  }
  return Object.keys(out).length ? out : undefined;
}

/** The article as the draft routes take it. */
export function wireArticle(fields: ArticleFields, html: string, thumbMediaId: string): Record<string, unknown> {
  const article: Record<string, unknown> = {
    title: fields.title,
    author: fields.author,
    digest: fields.digest,
    content: html,
    content_source_url: fields.contentSourceUrl,
    thumb_media_id: thumbMediaId,
    need_open_comment: fields.needOpenComment ? 1 : 0,
    only_fans_can_comment: fields.onlyFansCanComment ? 1 : 0,
  };
  const info = coverInfoOf(fields.cover.crop);
  if (info) article.cover_info = info;
  return article;
}

/** An article read back from a draft. */
export interface DraftArticle {
  title: string;
  author: string;
  digest: string;
  html: string;
  articleType: string;
  sourceUrl: string;
  previewUrl: string;
  thumbMediaId: string;
  thumbUrl: string;
  imageCount: number | null;
  coverCrop?: CoverCrop;
  openComment: boolean | null;
  fansOnlyComment: boolean | null;
}

const text = (v: unknown) => (typeof v === "string" ? v : "");
function flag(v: unknown): boolean | null {
  if (v === 0 || v === "0") return false;
  if (v === 1 || v === "1") return true;
  return null;
}

export function readDraftArticle(raw: unknown): DraftArticle {
  const a = (raw ?? {}) as Record<string, unknown>;
  const images = (a.image_info as { image_list?: unknown } | undefined)?.image_list;
  return {
    title: text(a.title),
    author: text(a.author),
    digest: text(a.digest),
    html: text(a.content),
    articleType: text(a.article_type),
    sourceUrl: text(a.content_source_url),
    previewUrl: text(a.url),
    thumbMediaId: text(a.thumb_media_id),
    thumbUrl: text(a.thumb_url),
    imageCount: Array.isArray(images) ? images.length : null,
    coverCrop: readCoverCrop(a.cover_info),
    openComment: flag(a.need_open_comment),
    fansOnlyComment: flag(a.only_fans_can_comment),
  };
}

export interface DraftListPage {
  totalCount: number;
  items: Array<{ draftId: string; updatedAt: number | null; articles: DraftArticle[] }>;
}

export function readDraftListPage(reply: Record<string, unknown>): DraftListPage {
  const items = Array.isArray(reply.item) ? reply.item : [];
  return {
    totalCount: typeof reply.total_count === "number" ? reply.total_count : items.length,
    items: items.map((raw) => {
      const item = (raw ?? {}) as Record<string, unknown>;
      const news = (item.content as { news_item?: unknown } | undefined)?.news_item;
      return {
        draftId: text(item.media_id),
        updatedAt: typeof item.update_time === "number" ? item.update_time * 1000 : null,
        articles: Array.isArray(news) ? news.map(readDraftArticle) : [],
      };
    }),
  };
}

export interface MaterialItem {
  mediaId: string;
  name: string;
  url?: string;
}
export interface MaterialListPage {
  totalCount: number;
  items: MaterialItem[];
}

export function readMaterialListPage(reply: Record<string, unknown>): MaterialListPage {
  const items = Array.isArray(reply.item) ? reply.item : [];
  return {
    totalCount: typeof reply.total_count === "number" ? reply.total_count : items.length,
    items: items.map((raw) => {
      const item = (raw ?? {}) as Record<string, unknown>;
      const url = text(item.url);
      return { mediaId: text(item.media_id), name: text(item.name), ...(url ? { url } : {}) };
    }),
  };
}
