// The ports this window's frame puts in place while it is mounted: native
// file access, file-scope grants, preferences with the cross-window state
// signal, the documents port over this window's session, and the editor
// with its manager; the quit flow borrows the session. The answer removes
// every one of them again.
import { installDesktopFilePort, nativeFilePort } from "../../bridge/filePort";
import { installFsGrantPort } from "../../bridge/grantPort";
import type { DocumentSession } from "../../documents/documentSession";
import { installDocumentsPort } from "../../documents/installPort";
import { installEditorPort } from "../../editor/installPort";
import { fsScopeGrantPort, grantDirScope, grantFileScope } from "../../documents/fsScope";
import { installPreferencesPort } from "../../preferences/installPort";
import { documentsPort } from "../../ports/documents";
import { preferencesPort } from "../../ports/preferences";
import { updatesPort } from "../../ports/updates";
import { quitPort } from "../../ports/quit";
import { installUpdatesPort } from "../../updates";

export function installFramePorts(session: DocumentSession): () => void {
  installDesktopFilePort(nativeFilePort);
  installFsGrantPort(fsScopeGrantPort);
  const removePreferences = installPreferencesPort();
  const removeDocuments = installDocumentsPort(session);
  const removeGrants = documentsPort.install({ ...documentsPort(), grantFileScope, grantDirScope });
  const removeEditor = installEditorPort();
  const detachQuit = quitPort().attachWindowSession(session.api);
  const removeUpdates = installUpdatesPort();

  return () => {
    removeUpdates();
    detachQuit();
    removeEditor();
    removeGrants();
    removeDocuments();
    removePreferences();
    installFsGrantPort(null);
    installDesktopFilePort(null);
  };
}

let sharedState: Promise<void> | null = null;

/**
 * Reads the preference record and starts the cross-window state signal, once
 * per page, then the update runtime (which must know whether update events
 * are allowed before it sends one). The boot ran before the preferences and
 * updates ports existed, so it could do neither; this runs right after the
 * ports are installed. Never rejects.
 */
export function startSharedState(): Promise<void> {
  if (!sharedState) {
    const prefs = preferencesPort();
    sharedState = (async () => {
      await prefs.pageStorageReady();
      await prefs.loadPreferences();
      await prefs.startStateSync();
      updatesPort().startUpdateRuntime();
    })().catch((e) => console.warn("[preferences] 偏好记录或跨窗状态信号未能启动:", e));
  }
  return sharedState;
}
