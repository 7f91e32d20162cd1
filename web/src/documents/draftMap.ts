// Unsaved text of this window, by document id. The map is replaced on every
// change, so observers can compare identity.
import { useSyncExternalStore } from "react";
import { scopedLog } from "../base/logger";
const log = scopedLog("draftMap");

export interface Draft {
  content: string;
  baselineHash: string | null;
}

export type DraftSnapshot = ReadonlyMap<string, Readonly<Draft>>;

export function createDraftMap() {
  let drafts: DraftSnapshot = new Map();
  const listeners = new Set<() => void>();

  const replace = (next: Map<string, Draft>) => {
    drafts = next;
    for (const l of [...listeners]) {
      try {
        l();
      } catch (e) {
        log.warn("监听器失败:", e);
      }
    }
  };

  return {
    stashDraft(id: string, content: string, baselineHash: string | null = null): void {
      const current = drafts.get(id);
      if (current && current.content === content && current.baselineHash === baselineHash) return;
      const next = new Map(drafts);
      next.set(id, { content, baselineHash });
      replace(next);
    },
    dropDraft(id: string): void {
      if (!drafts.has(id)) return;
      const next = new Map(drafts);
      next.delete(id);
      replace(next);
    },
    dropDraftIfContent(id: string, content: string): void {
      if (drafts.get(id)?.content === content) this.dropDraft(id);
    },
    getDrafts: (): DraftSnapshot => drafts,
    getDraft: (id: string): Readonly<Draft> | undefined => drafts.get(id),
    getDraftContent: (id: string): string | undefined => drafts.get(id)?.content,
    subscribeDrafts(listener: () => void): () => void {
      listeners.add(listener);
      return () => {
        listeners.delete(listener);
      };
    },
  };
}

export type DraftMap = ReturnType<typeof createDraftMap>;

/** This window's draft map. */
export const draftMap = createDraftMap();

export const stashDraft = draftMap.stashDraft;
export const dropDraft = draftMap.dropDraft;
export const dropDraftIfContent = (id: string, content: string) => draftMap.dropDraftIfContent(id, content);
export const getDrafts = draftMap.getDrafts;
export const getDraft = draftMap.getDraft;
export const getDraftContent = draftMap.getDraftContent;
export const subscribeDrafts = draftMap.subscribeDrafts;

/** The whole draft map, re-rendering on every change. */
export function useDrafts(map: DraftMap = draftMap): DraftSnapshot {
  return useSyncExternalStore(map.subscribeDrafts, map.getDrafts, map.getDrafts);
}

/** One document's draft. */
export function useDraft(id: string | null, map: DraftMap = draftMap): Readonly<Draft> | undefined {
  const drafts = useDrafts(map);
  return id === null ? undefined : drafts.get(id);
}
