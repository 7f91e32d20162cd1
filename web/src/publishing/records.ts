import { scopedLog } from "../base/logger";
const log = scopedLog("wechat");
// What publishing remembers in page storage: which draft each document was
// last published to (per AppID), and which images were already uploaded
// (per AppID and content hash). Unreadable records read as empty; each keeps
// only its most recent entries.

export interface RecordStorage {
  getItemSync(key: string): string | null;
  setItemSync(key: string, text: string): void;
}

export const DRAFT_LINKS_KEY = "ravlomd-wechat-draft-links";
export const UPLOAD_CACHE_KEY = "ravlomd-wechat-media-cache";
const MAX_LINKS = 200;
const MAX_UPLOADS = 300;

export interface DraftLink {
  draftId: string;
  at: number;
}

export interface UploadEntry {
  contentUrl?: string;
  mediaId?: string;
  at: number;
}

function readMap<T>(storage: RecordStorage, key: string): Record<string, T> {
  try {
    const parsed = JSON.parse(storage.getItemSync(key) ?? "{}");
    return parsed && typeof parsed === "object" && !Array.isArray(parsed) ? (parsed as Record<string, T>) : {};
  } catch {
    return {};
  }
}

function writeMap<T extends { at: number }>(
  storage: RecordStorage,
  key: string,
  map: Record<string, T>,
  keep: number,
): void {
  const entries = Object.entries(map);
  const kept = entries.length > keep ? entries.sort((a, b) => (b[1].at ?? 0) - (a[1].at ?? 0)).slice(0, keep) : entries;
  try {
    storage.setItemSync(key, JSON.stringify(Object.fromEntries(kept)));
  } catch (e) {
    log.warn("发布记录写入失败:", e);
  }
}

const linkKey = (appid: string, docId: string) => `wechat:${appid}:${docId}`;

export function createDraftLinks(storage: RecordStorage) {
  return {
    get(appid: string, docId: string): DraftLink | null {
      const link = readMap<DraftLink>(storage, DRAFT_LINKS_KEY)[linkKey(appid, docId)];
      return link && typeof link.draftId === "string" && link.draftId ? link : null;
    },
    set(appid: string, docId: string, draftId: string, at: number): void {
      const map = readMap<DraftLink>(storage, DRAFT_LINKS_KEY);
      map[linkKey(appid, docId)] = { draftId, at };
      writeMap(storage, DRAFT_LINKS_KEY, map, MAX_LINKS);
    },
    forget(appid: string, docId: string): void {
      const map = readMap<DraftLink>(storage, DRAFT_LINKS_KEY);
      delete map[linkKey(appid, docId)];
      writeMap(storage, DRAFT_LINKS_KEY, map, MAX_LINKS);
    },
  };
}

/** The upload cache of one run: read once, changed in memory, saved when asked. */
export function openUploadCache(storage: RecordStorage, appid: string) {
  const map = readMap<UploadEntry>(storage, UPLOAD_CACHE_KEY);
  const key = (sha256: string) => `${appid}:${sha256}`;
  return {
    get(sha256: string): UploadEntry | undefined {
      return map[key(sha256)];
    },
    put(sha256: string, entry: UploadEntry): void {
      map[key(sha256)] = entry;
    },
    save(): void {
      writeMap(storage, UPLOAD_CACHE_KEY, map, MAX_UPLOADS);
    },
  };
}

export type UploadCache = ReturnType<typeof openUploadCache>;
