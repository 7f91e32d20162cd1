// Per-document editor session bookkeeping, so that an editor session that
// outlived its document (closed, discarded, settled for a quit) cannot write
// it: each session start gets a token, sealed documents refuse pending
// writes, and suspended documents hold their writes until released. The
// sessions kept for switching back are bounded by count and by text size;
// one holding unsaved work is never dropped.

export type SessionState = "discarded" | "suspended" | "current" | "superseded";

/** What the editor keeps of a session: at least the text it last persisted. */
export interface SessionRecord {
  lastPersistedText: string;
  /** The kept session holds work that is neither saved nor mirrored elsewhere: never dropped to make room. */
  unsaved?: boolean;
  /** The size of the document it holds, in characters (its editor state grows with it). */
  size?: number;
}

/** Sessions kept for switching back, and the characters they may hold, besides the one kept last. */
export const SESSION_CACHE_LIMITS = { count: 8, chars: 4_000_000 };

export interface CachedSession<R extends SessionRecord = SessionRecord> {
  record: R;
  parseFallback: unknown;
  revision: number;
}

export function createSessionRegistry(limits = SESSION_CACHE_LIMITS) {
  let counter = 0;
  const tokens = new Map<string, number>();
  const sealed = new Set<string>();
  const suspensions = new Map<string, Set<symbol>>();
  const cache = new Map<string, CachedSession>();

  const isSuspended = (id: string) => (suspensions.get(id)?.size ?? 0) > 0;

  /** Drops the sessions kept longest ago that hold nothing unsaved until the rest fit; the newest always stays. */
  const bound = () => {
    let count = cache.size;
    let chars = 0;
    for (const entry of cache.values()) chars += entry.record.size ?? 0;
    const newest = [...cache.keys()].pop();
    for (const [id, entry] of cache) {
      if (count <= limits.count && chars <= limits.chars) break;
      if (id === newest || entry.record.unsaved) continue;
      cache.delete(id);
      count--;
      chars -= entry.record.size ?? 0;
    }
  };

  return {
    issueSessionToken(id: string): number {
      const token = ++counter;
      tokens.set(id, token);
      sealed.delete(id);
      return token;
    },

    sessionState(id: string, token: number): SessionState {
      if (sealed.has(id) || !tokens.has(id)) return "discarded";
      if (tokens.get(id) !== token) return "superseded";
      return isSuspended(id) ? "suspended" : "current";
    },

    isSuspended,

    suspendPersistence(ids: readonly string[]): () => void {
      const held = ids.map((id) => {
        const token = Symbol(id);
        let set = suspensions.get(id);
        if (!set) {
          set = new Set();
          suspensions.set(id, set);
        }
        set.add(token);
        return [id, token] as const;
      });
      let released = false;
      return () => {
        if (released) return;
        released = true;
        for (const [id, token] of held) {
          const set = suspensions.get(id);
          set?.delete(token);
          if (set && set.size === 0) suspensions.delete(id);
        }
      };
    },

    cacheSession(id: string, record: SessionRecord, parseFallback: unknown = null, revision = 0): void {
      if (sealed.has(id) || isSuspended(id)) return;
      cache.delete(id);
      cache.set(id, { record, parseFallback, revision });
      bound();
    },

    getCachedSession: (id: string): CachedSession | undefined => cache.get(id),

    dropCachedSession(id: string): void {
      cache.delete(id);
    },

    /** The cached session when it was made for this text and revision; otherwise it is dropped. */
    takeCachedSession(id: string, text: string, revision: number): CachedSession | undefined {
      const cached = cache.get(id);
      if (!cached) return undefined;
      if (cached.revision === revision && cached.record.lastPersistedText === text) return cached;
      cache.delete(id);
      return undefined;
    },

    sealDocument(id: string): void {
      cache.delete(id);
      tokens.delete(id);
      sealed.add(id);
    },

    purgeDocument(id: string): void {
      cache.delete(id);
      tokens.delete(id);
      sealed.delete(id);
    },
  };
}

export type SessionRegistry = ReturnType<typeof createSessionRegistry>;

/** This window's registry. */
export const sessionRegistry = createSessionRegistry();
