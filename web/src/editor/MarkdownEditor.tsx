// The document area's editor: one session, switched between documents, with
// the banners of a failed save or a blocked document and the panel shown when
// the editor cannot start. Decisions live in the controller.
import { useEffect, useRef, useState, useSyncExternalStore } from "react";
import { Button, Modal } from "antd";
import { useTranslation } from "react-i18next";
import { markMilestone } from "../base/milestones";
import { returnToPlace } from "../documents/scrollMemory";
import { revealBlock } from "./viewport";
import type { MarkdownEditorProps } from "../ports/editor";
import { showNotice } from "../ui/actions";
import { reloadPage } from "../ui/platform/reload";
import { createEditorSession, type EditorSession } from "./editorSession";
import { EditorManager } from "./editorManager";
import {
  createEditorRuntime,
  documentTitle,
  exportMarkdownAs,
  notifyEditor,
  previousVersionOf,
  sessionPreferences,
  startIntegrityScan,
  stopIntegrityScan,
} from "./wiring";
import { registerEditorOverlays } from "./overlays/editorOverlays";
import { EditorOverlays } from "./overlays/EditorOverlays";
import { isSaveShortcut } from "./saveShortcut";
import { editorCommandHooks, followSelectionState } from "./useEditorCommands";
import { setReferenceBasePathSource } from "./links/openLink";
import "./editor.css";
import { scopedLog } from "../base/logger";
const log = scopedLog("MarkdownEditor");

export type { MarkdownEditorProps };

// The overlays of the editor's plugins, mounted with every editor.
registerEditorOverlays();

export function MarkdownEditor({
  docId,
  initialContent,
  contentRevisions,
  editorRebuildToken,
  onContentChange,
}: MarkdownEditorProps) {
  const { t } = useTranslation("editor");
  const host = useRef<HTMLDivElement>(null);
  const changeRef = useRef(onContentChange);
  changeRef.current = onContentChange;
  const docIdRef = useRef(docId);
  docIdRef.current = docId;
  const [controller] = useState(() => createEditorRuntime(() => (markdown) => changeRef.current?.(markdown)));
  const [session, setSession] = useState<EditorSession | null>(null);
  const [initError, setInitError] = useState<string | null>(null);
  const [confirmDiscard, setConfirmDiscard] = useState(false);
  const state = useSyncExternalStore(controller.view.subscribe, controller.view.get, controller.view.get);

  useEffect(() => {
    const container = host.current;
    if (!container) return;
    const abort = new AbortController();
    let mounted: EditorSession | null = null;
    let detach: (() => void) | null = null;
    let stopSelection: (() => void) | null = null;
    void createEditorSession({
      container,
      signal: abort.signal,
      preferences: sessionPreferences,
      windowed: true,
      onChange: (markdown, info) => controller.onSessionChange(markdown, info),
      onParseFallback: (text) => controller.onParseFallback(text),
      onSerializeFallback: (error) => {
        log.error("内容序列化失败，本次改动未保存", error);
        notifyEditor("serialize-failed");
      },
    }).then(
      (created) => {
        if (abort.signal.aborted) {
          created.destroy();
          return;
        }
        mounted = created;
        markMilestone("boot.editorReady");
        created.protocols.events.on("error", ({ scope }) => {
          if (scope === "pluginInit" || scope === "pluginManager") notifyEditor("plugin-runtime");
          else if (scope.startsWith("input.") || scope === "setMarkdown") notifyEditor("content-degraded");
        });
        detach = controller.attach(created);
        startIntegrityScan(created, () => controller.view.get().docId ?? docIdRef.current);
        // Relative links of the shown document resolve against its file's folder.
        setReferenceBasePathSource(() => controller.persistState().filePath);
        const source = {
          view: () => created.view,
          onViewUpdate: (l: Parameters<EditorSession["onViewUpdate"]>[0]) => created.onViewUpdate(l),
        };
        EditorManager.setCommands(editorCommandHooks(source));
        stopSelection = followSelectionState(source, (s) => EditorManager.setSelectionState(s));
        setSession(created);
      },
      (error) => {
        if (abort.signal.aborted) return;
        log.error("Failed to initialize editor:", error);
        setInitError(error instanceof Error ? error.message : String(error));
      },
    );
    return () => {
      abort.abort();
      if (detach) {
        stopIntegrityScan();
        setReferenceBasePathSource(null);
      }
      stopSelection?.();
      detach?.();
      if (!detach) mounted?.destroy();
      setSession(null);
    };
  }, [controller, editorRebuildToken]);

  const revision = contentRevisions?.[docId] ?? 0;
  useEffect(() => {
    if (!session) return;
    let live = true;
    void controller.show(docId, initialContent, revision).then(() => {
      if (live && controller.view.get().docId === docId)
        returnToPlace(
          docId,
          session.view,
          (line) => session.revealSourceLine(line),
          (pos) => revealBlock(session.view, pos),
        );
    });
    return () => {
      live = false;
    };
  }, [controller, session, docId, initialContent, revision]);

  // Ctrl+S is caught on the window before any other handler.
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (!isSaveShortcut(e)) return;
      e.preventDefault();
      e.stopPropagation();
      void EditorManager.requestSave(docId);
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  }, [docId]);

  const exportOriginal = async () => {
    const original = controller.blockedState()?.original ?? controller.currentText();
    await exportMarkdownAs(`${await documentTitle(docId)}.md`, original);
  };
  const exportPrevious = async () => {
    const previous = await previousVersionOf(docId);
    if (previous === null) {
      showNotice({ level: "info", title: t("core.noPreviousVersion") });
      return;
    }
    await exportMarkdownAs(`${await documentTitle(docId)}${t("core.previousVersionSuffix")}.md`, previous);
  };

  const error = initError ?? state.initError;
  if (error) {
    return (
      <section className="editor-error-panel" role="alert" data-testid="editor-error">
        <h2>{t("core.initFailed")}</h2>
        <pre className="editor-error-panel__detail">{error}</pre>
        <Button type="primary" onClick={() => reloadPage()}>
          {t("core.reloadPage")}
        </Button>
      </section>
    );
  }

  return (
    <section
      className="markdown-editor"
      data-testid="markdown-editor"
      data-doc-id={docId}
      data-ready={String(state.ready)}
    >
      {state.failedSave && !state.blocked ? (
        <div className="editor-banner editor-banner--error" role="alert">
          <span>{t("core.autoSaveFailed")}</span>
          <Button
            size="small"
            onClick={() =>
              void documentTitle(docId).then((title) => exportMarkdownAs(`${title}.md`, controller.currentText()))
            }
          >
            {t("core.exportToBackup")}
          </Button>
        </div>
      ) : null}
      {state.blocked ? (
        <div
          className="editor-banner editor-banner--error"
          role="alert"
          data-testid="editor-blocked"
          data-kind={state.blocked.kind}
        >
          <span>{t(state.blocked.kind === "gate" ? "core.persistGateBanner" : "core.parseFallback")}</span>
          <span className="editor-banner__actions">
            <Button size="small" onClick={() => void exportOriginal()}>
              {t("core.parseFallbackExport")}
            </Button>
            <Button size="small" onClick={() => void exportPrevious()}>
              {t("core.parseFallbackDownloadPrevious")}
            </Button>
            <Button size="small" danger onClick={() => setConfirmDiscard(true)}>
              {t("core.parseFallbackDiscard")}
            </Button>
          </span>
        </div>
      ) : null}
      <Modal
        open={confirmDiscard}
        title={t("core.parseFallbackDiscardTitle")}
        okText={t("core.parseFallbackDiscardOk")}
        okButtonProps={{ danger: true }}
        cancelText={t("core.parseFallbackDiscardCancel")}
        onOk={() => {
          setConfirmDiscard(false);
          controller.discardOriginal();
        }}
        onCancel={() => setConfirmDiscard(false)}
      >
        {t("core.parseFallbackDiscardDesc")}
      </Modal>
      <div
        ref={host}
        className="editor-panel"
        data-page="ravloMDPage"
        role="textbox"
        aria-multiline="true"
        aria-label={t("core.ariaLabel")}
        data-editor-commands="true"
        aria-placeholder={t("core.placeholder")}
      />
      {session ? <EditorOverlays /> : null}
    </section>
  );
}
