// The records the native workspace commands take and answer.
import type { WorkspaceLease } from "../ports/workspace";

export type { WorkspaceLease };

export type SortKey = "name" | "modified";

export interface TreeNode {
  path: string;
  name: string;
  isDir: boolean;
  size: number;
  mtime: number;
  isMarkdown: boolean;
  children: TreeNode[];
}

export interface ScanResult {
  roots: TreeNode[];
  truncated: boolean;
  unreadable: string[];
}

export interface ConfigFolder {
  path: string;
  name?: string | null;
}

export interface ResolvedWorkspaceConfig {
  configPath: string;
  id: string;
  folders: ConfigFolder[];
  settings?: unknown;
}

export interface ConfigWithLease {
  config: ResolvedWorkspaceConfig;
  lease: WorkspaceLease;
}

export interface WatchStartResult {
  ok: boolean;
  error: string | null;
  gen: number;
}

export interface SearchOpts {
  caseSensitive: boolean;
  regex: boolean;
  wholeWord: boolean;
}

export interface SearchHit {
  path: string;
  root: string;
  name: string;
  line: number;
  snippet: string;
  matchStart: number;
  matchLen: number;
}

export interface SearchResult {
  hits: SearchHit[];
  truncated: boolean;
  cappedFiles: string[];
  unreadable: string[];
  goneScopes: string[];
}

export interface TextFileInput {
  path: string;
  name: string;
  content: string;
}

export interface ReplaceOutcome {
  path: string;
  text: string;
  count: number;
}

/** What reading one target of a replace and replacing in it found. */
export type FileReplaced =
  | { kind: "missing" }
  /** The replace gave no answer for it. */
  | { kind: "unanswered" }
  | { kind: "unchanged" }
  | { kind: "changed"; expected: string; next: string; count: number };

export interface MoveResult {
  path: string;
  sourceStatus: "removed" | "intact" | "uncertain";
  compensationId: string;
}

export interface ImportItem {
  from: string;
  name: string;
}

export interface ImportResult {
  written: string[];
  failed: Array<{ from: string; name: string; message: string }>;
}
