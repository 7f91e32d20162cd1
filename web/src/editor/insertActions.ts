// The block and inline inserts that the toolbar, the context menu and the
// slash menu offer. Inserts of rich content register here when their
// feature is installed (image dialog, formulas, diagrams); a menu shows an
// insert only while it has an action.
import { createObservable } from "../base/observable";
import type { EditorView } from "prosemirror-view";

export type InsertActionId = "image" | "displayMath" | "inlineMath" | "mermaid";

type InsertAction = (view: EditorView) => boolean;

const actions = createObservable<ReadonlyMap<InsertActionId, InsertAction>>(new Map());

/** Installs the action of an insert; answers its removal. */
export function registerInsertAction(id: InsertActionId, run: InsertAction): () => void {
  actions.set((map) => new Map(map).set(id, run));
  return () =>
    actions.set((map) => {
      if (map.get(id) !== run) return map;
      const next = new Map(map);
      next.delete(id);
      return next;
    });
}

export function insertActionFor(id: InsertActionId): InsertAction | null {
  return actions.get().get(id) ?? null;
}

export const insertActions = actions;
