// Handing local files to the system and granting workspace media to the
// asset scheme: the page's side of `reveal_in_folder`, `open_local_path` and
// `add_asset_file_scope`. None of these throws: a failure is logged, answered
// as false and, for what the user asked for, shown as a warning notice.
import type { WorkspaceLease } from "../ports/workspace";
import { scopedLog } from "../base/logger";
// Its lines carry their scope in their own texts.
const rawLog = scopedLog(null);

/**
 * Suffixes the native side refuses to hand to the system, in its order: the
 * Windows table, then what Linux desktops would start.
 */
export const EXECUTABLE_SUFFIXES = [
  ".exe",
  ".com",
  ".bat",
  ".cmd",
  ".msi",
  ".msp",
  ".msix",
  ".scr",
  ".cpl",
  ".dll",
  ".drv",
  ".hta",
  ".lnk",
  ".url",
  ".wsh",
  ".ws",
  ".wsf",
  ".vbs",
  ".vbe",
  ".js",
  ".jse",
  ".ps1",
  ".psm1",
  ".msh",
  ".appref-ms",
  ".mmc",
  ".desktop",
  ".sh",
  ".run",
  ".appimage",
] as const;

const GRANT_FAILED = "[fs-scope] 授予素材文件作用域失败（后续预览可能被拒绝）:";

/** False for a path the system would run rather than show; views hide their open action for it. */
export function canOpenWithSystem(path: string): boolean {
  const lower = path.toLowerCase();
  return !EXECUTABLE_SUFFIXES.some((suffix) => lower.endsWith(suffix));
}

export interface SystemHandoverDeps {
  /** The bare wrappers: true on success, false (with a console warning) on failure. */
  reveal(path: string): Promise<boolean>;
  open(path: string): Promise<boolean>;
  invoke(cmd: string, args: Record<string, unknown>): Promise<unknown>;
  /** Posts a warning notice (the reveal notices share one key, so a new one replaces the last). */
  notice(notice: { level: "warning"; title: string }): void;
  translate(key: string, values: Record<string, unknown>): string;
}

export interface SystemHandover {
  revealInFolder(path: string): Promise<boolean>;
  openWithSystem(path: string): Promise<boolean>;
  /** Grants one workspace file to the asset scheme, once per path and lease. */
  grantAssetFileScope(path: string, lease: WorkspaceLease): Promise<boolean>;
}

export function createSystemHandover(deps: SystemHandoverDeps): SystemHandover {
  // Kept for the page's lifetime: a new lease generation makes new keys.
  const granted = new Set<string>();

  const handOver = (run: (path: string) => Promise<boolean>, failedKey: string) => async (path: string) => {
    const done = await run(path);
    if (!done) deps.notice({ level: "warning", title: deps.translate(failedKey, { path }) });
    return done;
  };

  return {
    revealInFolder: handOver(deps.reveal, "shell:workspace.revealFailed"),
    openWithSystem: handOver(deps.open, "shell:workspace.openWithSystemFailed"),
    async grantAssetFileScope(path, lease) {
      const key = `${lease.configId}:${lease.generation}:${path}`;
      if (granted.has(key)) return true;
      try {
        await deps.invoke("add_asset_file_scope", { path, lease });
      } catch (e) {
        rawLog.warn(GRANT_FAILED, e);
        return false;
      }
      granted.add(key);
      return true;
    },
  };
}
