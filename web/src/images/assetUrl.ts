// The asset-scheme address of a granted workspace file; a retry adds
// `ravloRetry` = the attempt, so that the web view makes a new request.
import { convertFileSrc } from "../media";
import type { WorkspaceLease } from "../ports/workspace";
import { workspacePort } from "../ports/workspace";

export function assetUrl(path: string, attempt = 0): string {
  const url = convertFileSrc(path);
  return attempt > 0 ? `${url}?ravloRetry=${attempt}` : url;
}

/** The open workspace's lease; fails when none is open. */
export function currentWorkspaceLease(): WorkspaceLease {
  const lease = workspacePort().WorkspaceStore.get().lease;
  if (!lease) throw new Error("[noActiveWorkspace]no active workspace");
  return lease;
}
