// Per-document editor session bookkeeping, so that an editor session that
// outlived its document (closed, discarded, settled for a quit) cannot write
// it: each session start gets a token, sealed documents refuse pending
// writes, and suspended documents hold their writes until released.

export type SessionState = "discarded" | "suspended" | "current" | "superseded";

/** What the editor keeps of a session: at least the text it last persisted. */
export interface SessionRecord {
  lastPersistedText: string;
}

export interface CachedSession<R extends SessionRecord = SessionRecord> {
  record: R;
  parseFallback: unknown;
  revision: number;
}

export function createSessionRegistry() {
  let counter = 0;
  const tokens = new Map<string, number>();
  const sealed = new Set<string>();
  const suspensions = new Map<string, Set<symbol>>();
  const cache = new Map<string, CachedSession>();

  const isSuspended = (id: string) => (suspensions.get(id)?.size ?? 0) > 0;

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
      cache.set(id, { record, parseFallback, revision });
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
