// The ports this window's frame puts in place while it is mounted: native
// file access, file-scope grants, preferences with the cross-window state
// signal, the documents port over this window's session, and the editor. The answer
// removes every one of them again.
import { installDesktopFilePort, nativeFilePort } from "../../bridge/filePort";
import { installFsGrantPort } from "../../bridge/grantPort";
import { installDocumentsPort } from "../../documents/installPort";
import { installEditorPort } from "../../editor/installPort";
import { fsScopeGrantPort, grantDirScope, grantFileScope } from "../../documents/fsScope";
import { installPreferencesPort } from "../../preferences/installPort";
import { documentsPort, type DocumentSessionState } from "../../ports/documents";
import type { Observable } from "../../base/observable";
import { preferencesPort } from "../../ports/preferences";
import type { PlainSession } from "./plainSession";

/** The session as other modules see it: they read the active document, only the session changes it. */
function readOnlySessionStore(session: Pick<PlainSession, "state">): Observable<DocumentSessionState> {
  return {
    get: () => session.state.get(),
    set: () => console.warn("[sessionRuntime] 文档会话只能由本窗口的会话修改，已忽略外部写入"),
    subscribe: (listener) => session.state.subscribe(listener),
  };
}

export function installFramePorts(session: Pick<PlainSession, "state" | "openFileByPath">): () => void {
  installDesktopFilePort(nativeFilePort);
  installFsGrantPort(fsScopeGrantPort);
  const removePreferences = installPreferencesPort();
  const removeDocuments = installDocumentsPort();
  const removeEditor = installEditorPort();
  const removeSession = documentsPort.install({
    ...documentsPort(),
    sessionStore: readOnlySessionStore(session),
    openFileByPath: session.openFileByPath,
    grantFileScope,
    grantDirScope,
  });

  return () => {
    removeSession();
    removeEditor();
    removeDocuments();
    removePreferences();
    installFsGrantPort(null);
    installDesktopFilePort(null);
  };
}

let sharedState: Promise<void> | null = null;

/**
 * Reads the preference record and starts the cross-window state signal, once
 * per page. The boot ran before the preferences port existed, so it could do
 * neither; this runs right after the ports are installed. Never rejects.
 */
export function startSharedState(): Promise<void> {
  if (!sharedState) {
    const prefs = preferencesPort();
    sharedState = (async () => {
      await prefs.pageStorageReady();
      await prefs.loadPreferences();
      await prefs.startStateSync();
    })().catch((e) => console.warn("[preferences] 偏好记录或跨窗状态信号未能启动:", e));
  }
  return sharedState;
}
