// The ports the frame puts in place while it is mounted, and the shared
// state it starts. File access and file-scope grants are installed first
// and synchronously, before the document session starts and before the
// open-file inbox hands over any path, so a file routed to the window never
// fails for want of them. While the frame is mounted the quit flow borrows
// the window's document session.
import { useLayoutEffect } from "react";
import { installDesktopFilePort, nativeFilePort } from "../../bridge/filePort";
import { installFsGrantPort } from "../../bridge/grantPort";
import { installDocumentsPort } from "../../documents/install";
import { installEditorPort } from "../../editor/install";
import { installAiPort } from "../../ai/editorPlugin";
import { installExportPort } from "../../export/install";
import { fsScopeGrantPort, grantDirScope, grantFileScope } from "../../documents/fsScope";
import { installPreferencesPort } from "../../preferences/install";
import { documentsPort } from "../../ports/documents";
import { preferencesPort } from "../../ports/preferences";
import { quitPort } from "../../ports/quit";
import { installUpdatesPort } from "../../updates";
import { windowSession } from "./windowDocuments";
import { scopedLog } from "../../base/logger";
const log = scopedLog("preferences");

/** File access, file-scope grants and the quit flow's hold on the session, for as long as the frame is mounted. */
export function installFramePorts(): () => void {
  installDesktopFilePort(nativeFilePort);
  installFsGrantPort(fsScopeGrantPort);
  const detachQuit = quitPort().attachWindowSession(windowSession.api);
  return () => {
    detachQuit();
    installFsGrantPort(null);
    installDesktopFilePort(null);
  };
}

let pagePortsInstalled = false;

/**
 * The preference record, the document library's operations, the editor and
 * the update flow behind their ports, once per page, before the boot reads them and before
 * the frame first renders: the hooks the frame reads must be the same
 * functions at every render, and the editor must be there at the first
 * document.
 */
export function installPagePorts(): void {
  if (pagePortsInstalled) return;
  pagePortsInstalled = true;
  installPreferencesPort();
  installEditorPort();
  installAiPort();
  installDocumentsPort(windowSession);
  documentsPort.install({ ...documentsPort(), grantFileScope, grantDirScope });
  installExportPort(windowSession);
  installUpdatesPort();
}

/**
 * Installs the frame's ports in a layout effect: it runs before every passive
 * effect of the same commit, the session start and the inbox sink among them.
 */
export function useFramePorts(): void {
  useLayoutEffect(() => installFramePorts(), []);
}

let sharedState: Promise<void> | null = null;

/**
 * Reads the preference record and starts the cross-window state signal, once
 * per page (both are no-ops when the boot did them already). Never rejects.
 */
export function startSharedState(): Promise<void> {
  if (!sharedState) {
    const prefs = preferencesPort();
    sharedState = (async () => {
      await prefs.pageStorageReady();
      await prefs.loadPreferences();
      await prefs.startStateSync();
    })().catch((e) => log.warn("偏好记录或跨窗状态信号未能启动:", e));
  }
  return sharedState;
}
