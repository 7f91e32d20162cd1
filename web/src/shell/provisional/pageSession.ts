// This window's document session and outside-change question, wired to the
// page's document library, leases, messages, native dialogs and the editor.
import { desktopFilePort } from "../../bridge/filePort";
import { currentWindowLabel } from "../../bridge/host";
import { createDiskAlertStore } from "../../documents/diskAlertStore";
import {
  acceptDiskAsKnown,
  diskBaselines,
  documentStore,
  draftMirror,
  fileRepository,
} from "../../documents/library";
import { draftMap } from "../../documents/draftMap";
import { claimDocLease, releaseDocLease } from "../../leases";
import { translate } from "../../i18n";
import { showNotice } from "../actions";
import { pageMessage } from "../../base/pageMessage";
import { EditorManager } from "../../editor/editorManager";
import { createPlainSession } from "./plainSession";

const DRAFT_MIRROR_NOTICE = "app:draft-mirror-failed";
const MARKDOWN_FILTERS = [{ name: "Markdown", extensions: ["md", "markdown"] }];

const text = (key: string, vars?: Record<string, string>) => translate(key, vars);

export const plainSession = createPlainSession({
  store: documentStore,
  repository: fileRepository,
  baselines: diskBaselines,
  drafts: draftMap,
  mirror: draftMirror,
  leases: { claim: claimDocLease, release: releaseDocLease },
  windowLabel: currentWindowLabel,
  pickSavePath: (suggested) => desktopFilePort().save({ defaultPath: suggested, filters: MARKDOWN_FILTERS }),
  reportConflict: (docId, reason) => diskAlerts.report(docId, reason),
  leaveEditor: () => EditorManager.flushBeforeLeave("aside"),
  editorText: (id) => EditorManager.getCurrentMarkdown(id),
  notices: {
    loading(message) {
      const hide = pageMessage.loading(message, 0);
      return () => hide();
    },
    success: (message) => void pageMessage.success(message),
    warning: (message) => void pageMessage.warning(message),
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
  },
  text,
});

export const diskAlerts = createDiskAlertStore({
  baselines: diskBaselines,
  getDocPath: (id) => documentStore.getDocPath(id),
  acceptDiskAsKnown,
  setDocumentContent: (id, content) => documentStore.setDocumentContent(id, content),
  actions: {
    reload: (id) => plainSession.reload(id),
    saveAs: (id) => plainSession.saveAs(id),
    editorHasUnsavedChanges: (id) => plainSession.hasUnsavedText(id),
    saveEditor: (id) => EditorManager.requestSave(id),
    currentText: (id) => plainSession.currentText(id),
    warn: (message) => void pageMessage.warning(message),
  },
  saveFailedText: () => text("editor:core.saveFailedShort"),
});

/** Connects the session to the editor: new file locations, and texts the editor wrote. Answers the removal. */
export function connectEditor(): () => void {
  EditorManager.setEnsureLocationHandler(async (id) => (id === undefined ? false : plainSession.ensureLocation(id)));
  const onUpdated = (e: Event) => {
    const detail = (e as CustomEvent<{ docId?: unknown; content?: unknown }>).detail;
    if (detail && typeof detail.docId === "string" && typeof detail.content === "string") plainSession.notePersisted(detail.docId, detail.content);
  };
  window.addEventListener("rvmd-doc-updated", onUpdated);
  return () => {
    EditorManager.setEnsureLocationHandler(null);
    window.removeEventListener("rvmd-doc-updated", onUpdated);
  };
}
