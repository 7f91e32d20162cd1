// A store of templates kept as one JSON array under a page-storage key, after
// a fixed list of built-ins. The parsed list is cached; invalidating drops the
// cache and raises a generation, so a read or save that started before it
// can neither fill the cache nor write over a newer list.
import type { PageStorage } from "../preferences/pageStorage";

export type TemplateStoreFailure = "corrupt" | "read-failed" | "stale";

export class TemplateStoreUnavailableError extends Error {
  readonly reason: TemplateStoreFailure;
  constructor(reason: TemplateStoreFailure) {
    super(`template store unavailable: ${reason}`);
    this.name = "TemplateStoreUnavailableError";
    this.reason = reason;
  }
}

export type TemplatesResult<T> =
  { status: "ok"; templates: T[] } | { status: "unavailable"; templates: T[]; reason: "corrupt" | "read-failed" };

export interface TemplateStore<T extends { id: string }> {
  getAllResult(): Promise<TemplatesResult<T>>;
  getAll(): Promise<T[]>;
  getById(id: string): Promise<T | undefined>;
  /** The same read without waiting, for callers that must answer at once. */
  getAllResultSync(): TemplatesResult<T>;
  save(template: T): Promise<void>;
  remove(id: string): Promise<boolean>;
  invalidate(): void;
}

type Parsed<T> = { ok: true; list: T[] } | { ok: false; reason: "corrupt" | "read-failed" };

const isPlainObject = (v: unknown): v is Record<string, unknown> =>
  typeof v === "object" && v !== null && !Array.isArray(v);

function parseList<T>(read: { ok: boolean; value: string | null }): Parsed<T> {
  if (!read.ok) return { ok: false, reason: "read-failed" };
  if (read.value === null) return { ok: true, list: [] };
  try {
    const value: unknown = JSON.parse(read.value);
    if (Array.isArray(value) && value.every((t) => isPlainObject(t) && typeof t.id === "string"))
      return { ok: true, list: value as T[] };
  } catch {
    // Falls through to "corrupt".
  }
  return { ok: false, reason: "corrupt" };
}

export function createTemplateStore<T extends { id: string }>(options: {
  key: string;
  builtins: readonly T[];
  storage: PageStorage;
}): TemplateStore<T> {
  const { key, builtins, storage } = options;
  let cache: T[] | null = null;
  let generation = 0;

  const answer = (parsed: Parsed<T>, startedAt: number): TemplatesResult<T> => {
    if (!parsed.ok) return { status: "unavailable", templates: [...builtins], reason: parsed.reason };
    if (startedAt === generation) cache = parsed.list;
    return { status: "ok", templates: [...builtins, ...parsed.list] };
  };

  /** The stored list as it is now; fails when unreadable or when an invalidation came first. */
  const readForChange = async (): Promise<T[]> => {
    const startedAt = generation;
    const parsed = parseList<T>(await storage.getItemFresh(key));
    if (startedAt !== generation) throw new TemplateStoreUnavailableError("stale");
    if (!parsed.ok) throw new TemplateStoreUnavailableError(parsed.reason);
    return parsed.list;
  };

  const write = async (list: T[]) => {
    await storage.setItem(key, JSON.stringify(list));
    cache = list;
  };

  const getAllResult = async (): Promise<TemplatesResult<T>> => {
    if (cache) return { status: "ok", templates: [...builtins, ...cache] };
    const startedAt = generation;
    return answer(parseList<T>(await storage.getItemResult(key)), startedAt);
  };

  return {
    getAllResult,
    getAll: async () => (await getAllResult()).templates,
    getById: async (id) => (await getAllResult()).templates.find((t) => t.id === id),
    getAllResultSync: () =>
      cache
        ? { status: "ok", templates: [...builtins, ...cache] }
        : answer(parseList<T>(storage.getItemSyncResult(key)), generation),
    async save(template) {
      const list = await readForChange();
      const at = list.findIndex((t) => t.id === template.id);
      const next = at >= 0 ? list.map((t, i) => (i === at ? template : t)) : [...list, template];
      await write(next);
    },
    async remove(id) {
      const list = await readForChange();
      const next = list.filter((t) => t.id !== id);
      if (next.length === list.length) return false;
      await write(next);
      return true;
    },
    invalidate() {
      cache = null;
      generation++;
    },
  };
}
