// Closing tabs, one request at a time per window: each document is closed
// as its save state and the save mode decide (set aside, discarded, or the
// user is asked first), resource tabs close at once, and documents that
// could not be saved keep their tabs and are named in a warning.
import { createObservable } from "../base/observable";
import type { CloseEntry, DocumentEntry, DocumentSessionApi, SaveMode, SaveView } from "../ports/documents";
import { decideTabClose } from "./saveView";
import { isResourceKey } from "./worksets";
import { scopedLog } from "../base/logger";
const log = scopedLog("tabs");

export type CloseDirtyDialogState =
  | { kind: "single"; id: string; name: string; unmaterialized: boolean }
  | {
      kind: "batch";
      /** The documents with unsaved changes the question is about. */
      ids: string[];
      names: string[];
      unmaterializedCount: number;
      /** Every tab the answer closes: documents and resources, saved or not. */
      closingCount: number;
      entries: CloseEntry[];
      closeResourceKeys: string[];
    };

export interface TabCloseDeps {
  session(): Pick<
    DocumentSessionApi,
    "closeDocument" | "closeDocuments" | "closeResourceTabs" | "workset" | "documents"
  >;
  /** The document's save view, with the editor's unsaved changes counted for the active one. */
  saveViewOf(id: string): SaveView;
  saveMode(): SaveMode;
  displayName(entry: DocumentEntry): string;
  text(key: string, vars?: Record<string, unknown>): string;
  warning(text: string, seconds: number): void;
  error(text: string): void;
}

export function createTabCloseController(deps: TabCloseDeps) {
  const dialog = createObservable<CloseDirtyDialogState | null>(null);
  let running = false;

  const busy = () => running || dialog.get() !== null;
  const entryOf = (id: string) => deps.session().documents.find((d) => d.id === id);
  const nameOf = (id: string) => {
    const entry = entryOf(id);
    return entry ? deps.displayName(entry) : id;
  };
  const decide = (id: string) =>
    decideTabClose({
      view: deps.saveViewOf(id),
      saveMode: deps.saveMode(),
      hasAuthoredName: entryOf(id)?.nameCustomized === true,
    });

  async function job(run: () => Promise<void>): Promise<void> {
    if (running) return;
    running = true;
    try {
      await run();
    } catch (e) {
      log.error("关闭标签失败:", e);
      deps.error(deps.text("documents:tabCloseFailed"));
    } finally {
      running = false;
    }
  }

  function warnUnsaved(failed: string[], names: Map<string, string>): void {
    if (failed.length === 0) return;
    const list = failed.map((id) => names.get(id) ?? id).join("、");
    deps.warning(deps.text("documents:tabCloseBatchSaveFailed", { names: list }), 8);
  }

  function closeTab(key: string): Promise<void> {
    if (busy()) return Promise.resolve();
    const session = deps.session();
    if (isResourceKey(key)) return job(() => session.closeResourceTabs([key]));
    const decision = decide(key);
    if (decision !== "ask") return job(() => session.closeDocument(key, decision));
    dialog.set({ kind: "single", id: key, name: nameOf(key), unmaterialized: !entryOf(key)?.filePath });
    return Promise.resolve();
  }

  function closeMany(keys: readonly string[]): Promise<void> {
    if (busy()) return Promise.resolve();
    const docs = keys.filter((k) => !isResourceKey(k) && entryOf(k) !== undefined);
    const resources = keys.filter(isResourceKey);
    if (docs.length + resources.length === 0) return Promise.resolve();
    if (docs.length + resources.length === 1) return closeTab(docs[0] ?? resources[0]!);
    const entries: CloseEntry[] = docs.map((id) => {
      const decision = decide(id);
      return { id, disposition: decision === "discard" ? "discard" : "aside", save: decision === "ask" };
    });
    const asking = entries.filter((e) => e.save).map((e) => e.id);
    const session = deps.session();
    if (asking.length === 0) {
      return job(async () => {
        if (entries.length > 0) await session.closeDocuments(entries);
        if (resources.length > 0) await session.closeResourceTabs(resources);
      });
    }
    dialog.set({
      kind: "batch",
      ids: asking,
      names: asking.map(nameOf),
      unmaterializedCount: asking.filter((id) => !entryOf(id)?.filePath).length,
      closingCount: entries.length + resources.length,
      entries,
      closeResourceKeys: resources,
    });
    return Promise.resolve();
  }

  const tabKeys = () => deps.session().workset.slots.map((s) => s.key);

  return {
    dialog,
    isBusy: busy,
    closeTab,
    closeMany,
    closeOthers: (key: string) => closeMany(tabKeys().filter((k) => k !== key)),
    closeToRight(key: string) {
      const keys = tabKeys();
      const at = keys.indexOf(key);
      return closeMany(at < 0 ? [] : keys.slice(at + 1));
    },
    closeSaved: () => closeMany(tabKeys().filter((k) => !isResourceKey(k) && deps.saveViewOf(k).phase === "saved")),
    closeAll: () => closeMany(tabKeys()),
    /** The user's answer to the close question. */
    answer(choice: "save" | "discard" | "cancel"): Promise<void> {
      const state = dialog.get();
      dialog.set(null);
      if (!state || choice === "cancel" || running) return Promise.resolve();
      const session = deps.session();
      if (state.kind === "single") {
        if (choice === "discard") return job(() => session.closeDocument(state.id, "discard"));
        return job(async () => {
          const { failed } = await session.closeDocuments([{ id: state.id, disposition: "aside", save: true }]);
          warnUnsaved(failed, new Map([[state.id, state.name]]));
        });
      }
      const entries =
        choice === "discard"
          ? state.entries.map((e) => (e.save ? { id: e.id, disposition: "discard" as const, save: false } : e))
          : state.entries;
      return job(async () => {
        const { failed } = await session.closeDocuments(entries);
        if (state.closeResourceKeys.length > 0) await session.closeResourceTabs(state.closeResourceKeys);
        warnUnsaved(failed, new Map(state.ids.map((id, i) => [id, state.names[i] ?? id])));
      });
    },
  };
}

export type TabCloseController = ReturnType<typeof createTabCloseController>;
