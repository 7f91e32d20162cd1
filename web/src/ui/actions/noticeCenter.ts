// The page's history of notices: the 50 newest, with an unread count.
import type { ReactNode } from "react";

export type NoticeLevel = "success" | "info" | "warning" | "error";

export interface NoticeAction {
  label: string;
  run(): unknown;
}

export interface Notice {
  level: NoticeLevel;
  title: string;
  description?: ReactNode | null;
  actions?: NoticeAction[];
}

export interface NoticeRecord extends Notice {
  id: number;
  at: number;
}

export interface NoticeSnapshot {
  records: readonly NoticeRecord[];
  unread: number;
}

export const NOTICE_HISTORY_LIMIT = 50;

export interface NoticeCenter {
  add(notice: Notice): NoticeRecord;
  getSnapshot(): NoticeSnapshot;
  subscribe(listener: () => void): () => void;
  markAllRead(): void;
  clearAll(): void;
  remove(id: number): void;
}

export function hasDescription(notice: Notice): boolean {
  return notice.description !== undefined && notice.description !== null && notice.description !== "";
}

/** Errors, warnings and notices the user must act on or read stay until dismissed. */
export function isSticky(notice: Notice): boolean {
  return (
    notice.level === "error" ||
    notice.level === "warning" ||
    (notice.actions?.length ?? 0) > 0 ||
    hasDescription(notice)
  );
}

export function createNoticeCenter(now: () => number = Date.now): NoticeCenter {
  let nextId = 1;
  let records: NoticeRecord[] = [];
  let lastSeenId = 0;
  let snapshot: NoticeSnapshot = { records, unread: 0 };
  const listeners = new Set<() => void>();

  const publish = () => {
    snapshot = { records, unread: records.filter((r) => r.id > lastSeenId).length };
    for (const listener of [...listeners]) listener();
  };

  return {
    add(notice) {
      const record: NoticeRecord = {
        id: nextId++,
        at: now(),
        level: notice.level,
        title: notice.title,
        description: notice.description,
        actions: notice.actions,
      };
      records = [record, ...records].slice(0, NOTICE_HISTORY_LIMIT);
      publish();
      return record;
    },
    getSnapshot: () => snapshot,
    subscribe(listener) {
      const entry = () => listener();
      listeners.add(entry);
      return () => listeners.delete(entry);
    },
    markAllRead() {
      const newest = records[0];
      if (!newest || lastSeenId === newest.id) return;
      lastSeenId = newest.id;
      publish();
    },
    clearAll() {
      if (records.length === 0) return;
      records = [];
      lastSeenId = 0;
      publish();
    },
    remove(id) {
      if (!records.some((r) => r.id === id)) return;
      records = records.filter((r) => r.id !== id);
      publish();
    },
  };
}
