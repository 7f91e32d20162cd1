// The recently opened workspaces (newest first, at most 12) and the last
// active one, kept in two data collections shared by every window. Storage
// failures are never the user's problem: the lists simply stay as they are.
import { createObservable } from "../base/observable";
import { createSerialQueue } from "./serialQueue";

export interface RecentWorkspace {
  id: string;
  path: string;
  workspaceId: string;
  name: string;
  lastOpened: number;
}

/** One data collection: items with an `id`, stored under it. */
export interface RecordCollection {
  list(): Promise<unknown[]>;
  put(id: string, item: Record<string, unknown>): Promise<void>;
  remove(id: string): Promise<void>;
}

export const RECENTS_LIMIT = 12;
export const RECENTS_COLLECTION = "workspace-recents";
export const ACTIVE_COLLECTION = "workspace-active";
const LAST_ACTIVE_ID = "last-active";

function isRecent(value: unknown): value is RecentWorkspace {
  const v = value as Partial<RecentWorkspace> | null;
  return !!v && typeof v.path === "string" && typeof v.workspaceId === "string" && typeof v.lastOpened === "number";
}

const newestFirst = (a: RecentWorkspace, b: RecentWorkspace) => b.lastOpened - a.lastOpened;

export function createRecentWorkspaces(deps: { recents: RecordCollection; active: RecordCollection; now(): number }) {
  const list = createObservable<readonly RecentWorkspace[]>([]);
  const recentsQueue = createSerialQueue();
  const activeQueue = createSerialQueue();
  let loading: Promise<void> | null = null;
  // Raised by every write of the last active record, at the moment it is asked for.
  let activeWriteEpoch = 0;

  function loadRecentWorkspaces(): Promise<void> {
    if (!loading) {
      loading = deps.recents
        .list()
        .then((items) => {
          const records = items
            .filter(isRecent)
            .map((r) => ({ ...r, id: r.path, name: typeof r.name === "string" ? r.name : "" }))
            .sort(newestFirst)
            .slice(0, RECENTS_LIMIT);
          list.set(records);
        })
        .catch(() => undefined);
    }
    return loading;
  }

  function addRecentWorkspace(record: Omit<RecentWorkspace, "id" | "lastOpened">): Promise<void> {
    return recentsQueue(async () => {
      await loadRecentWorkspaces();
      const fresh: RecentWorkspace = { ...record, id: record.path, lastOpened: deps.now() };
      const next = [fresh, ...list.get().filter((r) => r.workspaceId !== fresh.workspaceId && r.path !== fresh.path)]
        .sort(newestFirst)
        .slice(0, RECENTS_LIMIT);
      list.set(next);
      try {
        const kept = new Set(next.map((r) => r.path));
        for (const stored of await deps.recents.list()) {
          const id = (stored as { id?: unknown } | null)?.id;
          if (typeof id === "string" && !kept.has(id)) await deps.recents.remove(id);
        }
        for (const r of next) await deps.recents.put(r.path, { ...r, id: r.path });
      } catch {
        // The list on screen is right; the stored one catches up next time.
      }
    });
  }

  function removeRecentWorkspace(path: string): Promise<void> {
    return recentsQueue(async () => {
      await loadRecentWorkspaces();
      list.set(list.get().filter((r) => r.path !== path));
      await deps.recents.remove(path).catch(() => undefined);
    });
  }

  function writeActive(task: () => Promise<void>): Promise<void> {
    activeWriteEpoch += 1;
    return activeQueue(() => task().catch(() => undefined));
  }

  return {
    loadRecentWorkspaces,
    getRecentWorkspaces: () => list.get(),
    subscribeRecentWorkspaces: list.subscribe,
    addRecentWorkspace,
    removeRecentWorkspace,
    rememberActiveWorkspace: (path: string) =>
      path === ""
        ? Promise.resolve()
        : writeActive(() => deps.active.put(LAST_ACTIVE_ID, { id: LAST_ACTIVE_ID, path })),
    forgetActiveWorkspace: () => writeActive(() => deps.active.remove(LAST_ACTIVE_ID)),
    /** The last active description path; a write that starts while this read is pending wins over it. */
    readLastActiveWorkspace: () =>
      activeQueue(async (): Promise<string | null> => {
        const epoch = activeWriteEpoch;
        let path: string | null = null;
        try {
          const item = (await deps.active.list()).find((i) => (i as { id?: unknown } | null)?.id === LAST_ACTIVE_ID);
          const p = (item as { path?: unknown } | undefined)?.path;
          path = typeof p === "string" && p !== "" ? p : null;
        } catch {
          path = null;
        }
        return activeWriteEpoch !== epoch ? null : path;
      }),
  };
}

export type RecentWorkspaces = ReturnType<typeof createRecentWorkspaces>;
