// Starts the runtimes of registered extension features, once per page.
import { logger } from "../../base/logger";
import type { ExtensionFeature } from "../../ports/preferences";

type Runtime = { start(): void | Promise<void> };

export function createShellStart(listFeatures: () => ExtensionFeature[], extensionApi: (id: string) => unknown) {
  let ran = false;
  const runtimes = new Map<string, { runtime: Runtime; started: boolean }>();
  return async function startShell(): Promise<void> {
    if (ran) return;
    ran = true;
    for (const feature of listFeatures()) {
      if (!feature.runtime || feature.runtimeMode === "onDemand" || runtimes.has(feature.id)) continue;
      try {
        runtimes.set(feature.id, { runtime: feature.runtime(extensionApi(feature.id)), started: false });
      } catch (e) {
        logger.warn("RuntimeHost", "runtime " + feature.id + " 启动失败：", e);
      }
    }
    for (const [id, entry] of runtimes) {
      if (entry.started) continue;
      entry.started = true;
      try {
        await entry.runtime.start();
      } catch (e) {
        logger.warn("RuntimeHost", "runtime " + id + " 启动失败：", e);
      }
    }
  };
}
