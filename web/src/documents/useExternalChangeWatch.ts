// Watches the active document's file while this window shows it: stopped
// when the document has no file, paused while the page is hidden, resumed
// with an immediate check when it is shown again.
import { useEffect, useRef } from "react";
import { isNativeShell } from "../bridge/host";
import { DiskWatcher, type DiskAlertReason } from "./diskWatcher";
import { diskBaselines, fileRepository } from "./wiring";

let watcher: DiskWatcher | null = null;
let reportTo: ((id: string, reason: DiskAlertReason) => void) | null = null;

function windowWatcher(): DiskWatcher {
  if (!watcher) {
    watcher = new DiskWatcher({
      baselines: diskBaselines,
      readDiskMeta: fileRepository.readDiskMeta,
      readDiskSnapshot: fileRepository.readDiskSnapshot,
      probeExists: fileRepository.probeExists,
      onDiskAlert: (id, reason) => reportTo?.(id, reason),
    });
  }
  return watcher;
}

export function useExternalChangeWatch(
  activeId: string | null,
  activePath: string | null,
  report: (id: string, reason: DiskAlertReason) => void,
): void {
  const reportRef = useRef(report);
  reportRef.current = report;

  useEffect(() => {
    if (!isNativeShell() || activeId === null || !activePath) return;
    const w = windowWatcher();
    reportTo = (id, reason) => reportRef.current(id, reason);
    if (typeof document !== "undefined" && document.visibilityState === "hidden") w.pause();
    w.watch(activeId, activePath);
    const onVisibility = () => (document.visibilityState === "hidden" ? w.pause() : w.resume());
    document.addEventListener("visibilitychange", onVisibility);
    return () => {
      document.removeEventListener("visibilitychange", onVisibility);
      w.stop();
    };
  }, [activeId, activePath]);
}
