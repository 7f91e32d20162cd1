// The editor's composition root: its controller wired to this window's
// document library, draft map, preferences, notices and window events.
import { timeStage } from "../diagnostics/stages";
import { desktopFilePort } from "../bridge/filePort";
import { documentMarks } from "../documents/documentMarks";
import { draftMap } from "../documents/draftMap";
import { dialogStartPath, diskBaselines, documentStore, fileRepository } from "../documents/wiring";
import { followHandOvers } from "../documents/handOver";
import { sessionRegistry } from "../documents/sessionRegistry";
import { translate } from "../i18n";
import { documentsPort } from "../ports/documents";
import { preferencesPort } from "../ports/preferences";
import { pageMessage } from "../base/pageMessage";
import { runExclusive, showNotice } from "../ui/actions";
import { setCurrentDocumentFolder } from "../images/documentFolder";
import { collectKeptImages } from "../images/install";
import { createEditorController, type NoticeKind, type SaveStatusValue } from "./editorController";
import { materialiseInView } from "./image/materialise";
import { EditorManager } from "./editorManager";
import { injectFrontmatterDates } from "./frontMatter/blockState";
import type { EditorSession, SessionPreferences } from "./editorSession";
import { createIntegrityScanScheduler, integrityScanReporter } from "./integrityScan";

const t = (key: string, vars?: Record<string, string | number>) => translate(key, vars as Record<string, string>);

const NOTICES: Record<NoticeKind, { key: string; level: "warning" | "error"; title: string; text: string }> = {
  "gate-unverifiable": {
    key: "editor:persist-gate",
    level: "warning",
    title: "editor:core.persistGateTitle",
    text: "editor:core.persistGateUnavailable",
  },
  "gate-rolled-back": {
    key: "editor:persist-gate",
    level: "error",
    title: "editor:core.persistGateTitle",
    text: "editor:core.persistGateRolledBack",
  },
  "gate-no-rollback": {
    key: "editor:persist-gate",
    level: "error",
    title: "editor:core.persistGateTitle",
    text: "editor:core.persistGateNoRollback",
  },
  "save-failed": { key: "editor:save-failed", level: "error", title: "editor:core.autoSaveFailed", text: "" },
  "serialize-failed": {
    key: "editor:serialize",
    level: "error",
    title: "editor:core.serializeFailedTitle",
    text: "editor:core.serializeFailed",
  },
  "plugin-runtime": {
    key: "editor:plugin-runtime",
    level: "warning",
    title: "editor:core.pluginRuntimeFailedTitle",
    text: "editor:core.pluginRuntimeFailed",
  },
  "content-degraded": {
    key: "editor:content-degraded",
    level: "warning",
    title: "editor:core.contentDegradedTitle",
    text: "editor:core.contentDegraded",
  },
};

export function notifyEditor(kind: NoticeKind): void {
  const notice = NOTICES[kind];
  showNotice(
    { level: notice.level, title: t(notice.title), description: notice.text ? t(notice.text) : null },
    notice.key,
  );
}

/** The editor's save statuses go to the window's document marks, which the tabs and the close question read. */
function setSaveStatus(id: string, status: SaveStatusValue): void {
  documentMarks.saveStatus.report(id, status);
}

export const sessionPreferences: SessionPreferences = {
  inputRulesEnabled: () => preferencesPort().getPreference("inputRulesEnabled") !== false,
  spellcheck: () => preferencesPort().getPreference("spellcheck") === true,
  subscribe: (listener) => preferencesPort().subscribePreferences(() => listener()),
};

const saveMode = () => (preferencesPort().getPreference("desktopSaveMode") === "auto" ? "auto" : "manual");

const emitWindowEvent = (name: string, detail: unknown) => {
  if (typeof window !== "undefined") window.dispatchEvent(new CustomEvent(name, { detail }));
};

/** A controller for one mounted editor; `onContentChange` is read at every call. */
export function createEditorRuntime(onContentChange: () => (markdown: string) => void) {
  return createEditorController({
    manager: EditorManager,
    store: documentStore,
    drafts: draftMap,
    baselines: diskBaselines,
    registry: sessionRegistry,
    diskGate: fileRepository.readSaveGate,
    saveMode,
    setSaveStatus,
    notify: notifyEditor,
    emit: emitWindowEvent,
    onContentChange: (markdown) => onContentChange()(markdown),
    timeStage,
    now: Date.now,
    // A save whose body changed sets the front matter's `updated` date.
    injectDates: (text, previousContent) => injectFrontmatterDates(text, { previousContent }),
    documentFolder: setCurrentDocumentFolder,
    listedPath: (id) => {
      const entry = documentsPort()
        .sessionStore.get()
        .documents.find((d) => d.id === id);
      return entry ? (entry.filePath ?? null) : undefined;
    },
    async placeKeptImages(session, folder) {
      const outcome = await materialiseInView(session.view, folder);
      if (outcome.kind === "placed" && outcome.count > 0) void collectKeptImages();
      return outcome.kind;
    },
    followHandOvers: (show) => followHandOvers(documentsPort().sessionStore, show),
  });
}

/**
 * The page's integrity scan of the stored documents. It reads the files
 * directly, not through the store's content read, which would take them as
 * the documents' known disk state.
 */
const integrityScan = createIntegrityScanScheduler({
  listDocumentIds: async () => (await documentStore.listDocuments()).map((entry) => entry.id),
  async readContent(id) {
    const path = await documentStore.getDocPath(id);
    return path ? fileRepository.readTextOrNull(path) : null;
  },
  markSuspect: (id, detail) => documentMarks.suspects.set(id, detail),
});

const reportIntegrityScan = integrityScanReporter((count) => {
  void pageMessage.warning(t("editor:core.integrityScanFound", { count }));
});

/** Starts the scan of the documents other than the shown one, checked by the mounted session. */
export function startIntegrityScan(session: EditorSession, shownId: () => string | null): void {
  integrityScan.start((text) => session.verifyPersistable(text), shownId, reportIntegrityScan);
}

export function stopIntegrityScan(): void {
  integrityScan.stop();
}

/** Saves a text under a file the user picks (the banner's exports); runs as the window's one action. */
export async function exportMarkdownAs(suggestedName: string, text: string): Promise<void> {
  const label = t("documents:exportingMarkdown");
  await runExclusive({ label, onThrow: () => ({ level: "error", title: t("documents:exportFailed") }) }, async () => {
    const path = await desktopFilePort().save({
      defaultPath: await dialogStartPath(suggestedName),
      filters: [{ name: "Markdown", extensions: ["md", "markdown"] }],
    });
    if (!path) return { status: "cancelled" };
    await fileRepository.atomicWrite(path, text);
    return { status: "done", notice: { level: "success", title: t("documents:exported", { title: suggestedName }) } };
  });
}

export async function previousVersionOf(docId: string): Promise<string | null> {
  return documentStore.getPreviousContent(docId);
}

export async function documentTitle(docId: string): Promise<string> {
  const meta = await documentStore.getDocumentMeta(docId);
  const name = meta ? documentStore.displayName(meta) : "";
  return name.trim() || t("editor:core.parseFallbackUntitled");
}
