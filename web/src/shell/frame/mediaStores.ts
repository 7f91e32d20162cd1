// The page's two media stores: images shown as tabs (each with the folder's
// images to step through) and the audio, video and image windows that float
// above the frame or wait docked in the status bar. Updates that change
// nothing keep the old state object, so views comparing by identity do not
// redraw.
import { createObservable, type Observable } from "../../base/observable";
import type { WorkspaceRoot, WorkspaceTreeNode } from "../../ports/workspace";
import type { FileKind } from "../../ports/editor";
import { folderOf } from "../../ui/paths";
import type { ImageStageEntry } from "./mainStage";

function unique(list: readonly string[]): string[] {
  return [...new Set(list)];
}

const clampIndex = (i: number, length: number) => (length === 0 ? 0 : Math.min(Math.max(i, 0), length - 1));

const sameList = (a: readonly string[], b: readonly string[]) => a.length === b.length && a.every((x, i) => x === b[i]);

export interface ImageStageState {
  byPath: ReadonlyMap<string, ImageStageEntry>;
}

export function createImageStageStore(): Observable<ImageStageState> & {
  put(path: string, siblings: readonly string[]): void;
  refresh(path: string, siblings: readonly string[]): void;
  rename(from: string, to: string): void;
  remove(paths: readonly string[]): void;
  next(path: string, step: 1 | -1): string | null;
  entry(path: string): ImageStageEntry | undefined;
} {
  const store = createObservable<ImageStageState>({ byPath: new Map() });
  const withEntry = (path: string, entry: ImageStageEntry | null) =>
    store.set((s) => {
      const byPath = new Map(s.byPath);
      if (entry) byPath.set(path, entry);
      else byPath.delete(path);
      return { byPath };
    });

  return {
    ...store,
    entry: (path) => store.get().byPath.get(path),
    put(path, siblings) {
      const list = unique(siblings);
      if (!list.includes(path)) list.push(path);
      const cursor = list.indexOf(path);
      const old = store.get().byPath.get(path);
      if (old && old.cursor === cursor && sameList(old.siblings, list)) return;
      withEntry(path, { path, siblings: list, cursor });
    },
    refresh(path, siblings) {
      const old = store.get().byPath.get(path);
      if (!old) return;
      const list = unique(siblings);
      const at = list.indexOf(path);
      const cursor = at >= 0 ? at : clampIndex(old.cursor, list.length);
      if (old.cursor === cursor && sameList(old.siblings, list)) return;
      withEntry(path, { path, siblings: list, cursor });
    },
    rename(from, to) {
      const old = store.get().byPath.get(from);
      if (from === to || !old) return;
      store.set((s) => {
        const byPath = new Map(s.byPath);
        byPath.delete(from);
        const siblings = old.siblings.map((p) => (p === from ? to : p));
        byPath.set(to, { path: to, siblings, cursor: clampIndex(old.cursor, siblings.length) });
        return { byPath };
      });
    },
    remove(paths) {
      const present = paths.filter((p) => store.get().byPath.has(p));
      if (present.length === 0) return;
      store.set((s) => {
        const byPath = new Map(s.byPath);
        for (const p of present) byPath.delete(p);
        return { byPath };
      });
    },
    next(path, step) {
      const entry = store.get().byPath.get(path);
      if (!entry || entry.siblings.length < 2) return null;
      const n = entry.siblings.length;
      const at = entry.siblings.indexOf(entry.path);
      if (at >= 0) return entry.siblings[(at + step + n) % n] ?? null;
      // The file left the folder: +1 shows the one that took its place.
      const c = clampIndex(entry.cursor, n);
      return step === 1 ? (entry.siblings[c] ?? null) : (entry.siblings[(c - 1 + n) % n] ?? null);
    },
  };
}

export type ImageStageStore = ReturnType<typeof createImageStageStore>;

function findFolder(node: WorkspaceTreeNode | null | undefined, folder: string): WorkspaceTreeNode | null {
  if (!node) return null;
  if (node.isDir && node.path === folder) return node;
  for (const child of node.children ?? []) {
    const found = child.isDir ? findFolder(child, folder) : null;
    if (found) return found;
  }
  return null;
}

/** The files of a kind in the folder of `path`, in tree order; null when no workspace root holds that folder. */
export function siblingsOfKind(
  roots: readonly WorkspaceRoot[],
  path: string,
  kind: FileKind,
  kindOf: (path: string) => FileKind | null,
): string[] | null {
  const folder = folderOf(path);
  for (const root of roots) {
    const node = findFolder(root.tree, folder);
    if (node) return (node.children ?? []).filter((c) => !c.isDir && kindOf(c.path) === kind).map((c) => c.path);
  }
  return null;
}

export interface OpenMediaEntry {
  id: string;
  path: string;
  presentation: "modal" | "docked";
  maximized: boolean;
  siblings: readonly string[];
}

export function createOpenMediaStore() {
  const store = createObservable<readonly OpenMediaEntry[]>([]);
  let counter = 0;
  const update = (fn: (list: readonly OpenMediaEntry[]) => readonly OpenMediaEntry[]) => store.set(fn);
  const dockModal = (e: OpenMediaEntry): OpenMediaEntry =>
    e.presentation === "modal" ? { ...e, presentation: "docked", maximized: false } : e;
  const changeEntry = (id: string, fn: (e: OpenMediaEntry) => OpenMediaEntry) =>
    update((list) => {
      let changed = false;
      const next = list.map((e) => {
        if (e.id !== id) return e;
        const n = fn(e);
        if (n !== e) changed = true;
        return n;
      });
      return changed ? next : list;
    });

  function setPresentation(id: string, presentation: "modal" | "docked"): void {
    const entry = store.get().find((e) => e.id === id);
    if (!entry || entry.presentation === presentation) return;
    if (presentation === "docked") {
      changeEntry(id, (e) => ({ ...e, presentation: "docked", maximized: false }));
      return;
    }
    update((list) => list.map((e) => (e.id === id ? { ...e, presentation: "modal" } : dockModal(e))));
  }

  return {
    ...store,
    /** Docks every modal window, then shows this path as the modal one, reusing its window when open. */
    open(path: string, siblings: readonly string[]): void {
      update((list) => {
        const docked = list.map(dockModal);
        const existing = docked.find((e) => e.path === path);
        if (existing)
          return docked.map((e) =>
            e === existing ? { ...e, presentation: "modal", maximized: false, siblings: [...siblings] } : e,
          );
        counter += 1;
        return [
          ...docked,
          { id: `media-${counter}`, path, presentation: "modal", maximized: false, siblings: [...siblings] },
        ];
      });
    },
    navigateTrack(id: string, step: 1 | -1): void {
      changeEntry(id, (e) => {
        const n = e.siblings.length;
        if (n < 2) return e;
        const at = e.siblings.indexOf(e.path);
        const target = at >= 0 ? e.siblings[(at + step + n) % n]! : step === 1 ? e.siblings[0]! : e.siblings[n - 1]!;
        return target === e.path ? e : { ...e, path: target };
      });
    },
    setPresentation,
    setMaximized(id: string, maximized: boolean): void {
      changeEntry(id, (e) => (e.maximized === maximized ? e : { ...e, maximized }));
    },
    close(id: string): void {
      update((list) => (list.some((e) => e.id === id) ? list.filter((e) => e.id !== id) : list));
    },
    restore(id: string): void {
      setPresentation(id, "modal");
    },
    dockAll(): void {
      update((list) => (list.some((e) => e.presentation === "modal") ? list.map(dockModal) : list));
    },
    /** Brings the last docked window back; false when one is already modal or none is docked. */
    restoreLastDocked(): boolean {
      const list = store.get();
      if (list.some((e) => e.presentation === "modal")) return false;
      const last = [...list].reverse().find((e) => e.presentation === "docked");
      if (!last) return false;
      setPresentation(last.id, "modal");
      return true;
    },
  };
}

export type OpenMediaStore = ReturnType<typeof createOpenMediaStore>;
