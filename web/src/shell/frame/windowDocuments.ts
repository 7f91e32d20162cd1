// This window's document session over the editor behind the editor port,
// the outside-change question, tab closing and the drafts of an earlier run,
// wired to the page's messages, notices, action runner and preferences.
import { createObservable } from "../../base/observable";
import { showLate } from "../../base/lateMessage";
import { pageMessage } from "../../base/pageMessage";
import { recordStageTiming } from "../../diagnostics/stages";
import { documentMarks } from "../../documents/documentMarks";
import { draftMap } from "../../documents/draftMap";
import { portEditorLink } from "../../documents/editorLink";
import { documentStore, draftMirror } from "../../documents/wiring";
import { saveModeOf, saveViewFrom } from "../../documents/saveView";
import type { SessionUi } from "../../documents/sessionContext";
import { createTabCloseController } from "../../documents/tabClose";
import { createWindowDocumentSession, createWindowExternalChange } from "../../documents/windowSession";
import { currentWindowLabel } from "../../bridge/host";
import { translate } from "../../i18n";
import { getPreference } from "../../preferences/preferences";
import { editorPort } from "../../ports/editor";
import { WELCOME_GUIDE } from "../../ports/identity";
import { mediaPort } from "../../ports/media";
import { runExclusive, showNotice } from "../../ui/actions";
import { findRecoveredDrafts, type RecoveredDraft } from "./recoveredDrafts";

const DRAFT_MIRROR_NOTICE = "app:draft-mirror-failed";
const LOADING_SHOWN_AFTER_MS = 400;

const text = (key: string, vars?: Record<string, unknown>) => translate(key, vars);

const ui: SessionUi = {
  text,
  // Opening a file usually takes a few milliseconds: the message is for a slow one.
  loading: (message) => showLate(() => pageMessage.loading(message, 0), LOADING_SHOWN_AFTER_MS),
  success: (message) => void pageMessage.success(message),
  info: (message) => void pageMessage.info(message),
  warning: (message, seconds) => void pageMessage.warning(message, seconds),
  error: (message, seconds) => void pageMessage.error(message, seconds),
  mirrorFailed(retry) {
    showNotice(
      {
        level: "error",
        title: text("documents:draftMirrorFailedTitle"),
        description: text("documents:draftMirrorFailedDesc"),
        actions: [{ label: text("documents:draftMirrorRetry"), run: retry }],
      },
      DRAFT_MIRROR_NOTICE,
    );
  },
  mirrorRecovered: () => void pageMessage.success(text("documents:draftMirrorRecovered")),
  async runExclusive(label, body) {
    await runExclusive(
      {
        label,
        writesToDisk: true,
        onThrow: (e) => ({ level: "error", title: text("documents:exportFailed"), description: String(e) }),
      },
      async () => {
        const notice = await body();
        return { status: "done", ...(notice ? { notice } : {}) };
      },
    );
  },
  reportUnreachable: (id) => diskAlerts.report(id, "unreachable"),
  revealInFolder: (path) => void mediaPort().shellRevealInFolder(path),
  welcomeGuide: () => WELCOME_GUIDE.markdown,
  timing: recordStageTiming,
};

export const windowSession = createWindowDocumentSession(ui, portEditorLink);

const isShown = (id: string) => windowSession.store.get().activeDocId === id;
const editorDirty = (id: string) => isShown(id) && portEditorLink.isEditorDirty(id);

export const diskAlerts = createWindowExternalChange({
  reload: (id) => windowSession.api.reloadDocument(id),
  saveAs: (id) => windowSession.api.exportMarkdownById(id),
  editorHasUnsavedChanges: (id) => draftMap.getDraft(id) !== undefined || editorDirty(id),
  saveEditor: (id) => portEditorLink.requestSave(id),
  currentText: (id) =>
    editorPort().editorManager.getCurrentMarkdown(id) ??
    draftMap.getDraftContent(id) ??
    (isShown(id) ? windowSession.store.get().activeDocContent : null),
  warn: (message) => void pageMessage.warning(message),
});

export const saveViewOf = (id: string) =>
  saveViewFrom({
    entry: windowSession.store.get().documents.find((d) => d.id === id),
    hasDraft: draftMap.getDraft(id) !== undefined,
    status: documentMarks.saveStatus.get(id),
    editorDirty: editorDirty(id),
  });

export const tabClose = createTabCloseController({
  session: () => ({ ...windowSession.api, ...windowSession.store.get() }),
  saveViewOf,
  saveMode: () => saveModeOf(getPreference("desktopSaveMode")),
  displayName: (entry) => documentStore.displayName(entry),
  text,
  warning: (message, seconds) => void pageMessage.warning(message, seconds),
  error: (message) => void pageMessage.error(message),
});

/** Drafts an earlier run left, offered back until the user restores them. */
export const recoveredDrafts = createObservable<RecoveredDraft[]>([]);

let offered = false;

/** Once per page, after the session's start-up restore: looks for the drafts of an earlier run. */
export function offerRecoveredDrafts(): void {
  if (offered) return;
  offered = true;
  void windowSession
    .ready()
    .then(() =>
      findRecoveredDrafts({
        isMain: () => currentWindowLabel() === "main" || currentWindowLabel() === null,
        readMirrorEntries: draftMirror.readMirrorEntries,
        documents: () => windowSession.store.get().documents,
        drafts: draftMap,
        nameOf: (entry) => documentStore.displayName(entry),
      }),
    )
    .then((found) => recoveredDrafts.set(found));
}

const RESTORE_REFUSALS: Record<string, string> = {
  "missing-location": "documents:recoveredDrafts.whyMissingLocation",
  "held-elsewhere": "documents:recoveredDrafts.whyHeldElsewhere",
  unreadable: "documents:recoveredDrafts.whyUnreadable",
};

/** Shows a recovered draft's document with its draft and stops offering it, or says why it cannot. */
export async function restoreRecoveredDraft(id: string): Promise<void> {
  const outcome = await windowSession.api.switchDocument(id);
  if (outcome === "opened") {
    recoveredDrafts.set((list) => list.filter((r) => r.id !== id));
    return;
  }
  const why = RESTORE_REFUSALS[outcome];
  if (!why) return;
  const name = recoveredDrafts.get().find((r) => r.id === id)?.name ?? id;
  void pageMessage.warning(translate("documents:recoveredDrafts.restoreFailed", { name, reason: translate(why) }));
}

/** Stops offering the drafts in this page; they stay in the recovery file. */
export function dismissRecoveredDrafts(): void {
  recoveredDrafts.set([]);
}
