// The page's side of file-access grants. The native side admits a file
// operation only on a path it was asked to allow; this module asks once per
// file, and once per folder and recursion flag, for as long as the page
// lives. A grant still on its way is shared by every caller that asks for the
// same key meanwhile. Failures are not kept: the next call asks again.
import { invoke } from "../bridge/host";
import type { FsGrantPort } from "../bridge/grantPort";
import { scopedLog } from "../base/logger";
// Its lines carry their scope in their own texts.
const rawLog = scopedLog(null);

const FILE_GRANT_FAILED = "[fs-scope] 授予文件作用域失败（后续读写可能被拒绝）:";
const DIR_GRANT_FAILED = "[fs-scope] 授予目录作用域失败:";

const fileGrants = new Map<string, Promise<boolean>>();
const dirGrants = new Map<string, Promise<boolean>>();

function askOnce(
  cache: Map<string, Promise<boolean>>,
  key: string,
  ask: () => Promise<unknown>,
  failure: string,
): Promise<boolean> {
  const known = cache.get(key);
  if (known) return known;
  const pending = ask().then(
    () => true,
    (error: unknown) => {
      cache.delete(key);
      rawLog.warn(failure, error);
      return false;
    },
  );
  cache.set(key, pending);
  return pending;
}

/**
 * Allows the file and the entries of its folder. A failure is logged and
 * swallowed: the caller's following read or write then fails on its own.
 */
export async function grantFileScope(path: string): Promise<void> {
  await askOnce(fileGrants, path, () => invoke("add_fs_file_scope", { path }), FILE_GRANT_FAILED);
}

/** Allows the folder (with everything below it when recursive); false when refused. */
export function grantDirScope(path: string, recursive = false): Promise<boolean> {
  const key = (recursive ? "r:" : "n:") + path;
  return askOnce(dirGrants, key, () => invoke("add_fs_dir_scope", { path, recursive }), DIR_GRANT_FAILED);
}

/** The grants as the application frame installs them into the grant port. */
export const fsScopeGrantPort: FsGrantPort = { grantFileScope, grantDirScope };
