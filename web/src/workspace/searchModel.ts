// The search panel's results as it shows them: grouped by root in root order
// (one group for the open documents), then by file in the order of the hits,
// with a key per hit for keyboard navigation.
import { findRootOf, folderOf, pathKey, relativeToRoot } from "../ui/paths";
import type { SearchHit, SearchResult } from "./types";

export const SEARCH_DEBOUNCE_MS = 300;

export interface FileGroup {
  key: string;
  path: string;
  name: string;
  folder: string;
  capped: boolean;
  hits: Array<{ key: string; hit: SearchHit }>;
}

export interface ResultGroup {
  key: string;
  label: string;
  files: FileGroup[];
}

/** `pathKey:line:index within the file`. */
export const hitKey = (hit: SearchHit, index: number) => `${pathKey(hit.path)}:${hit.line}:${index}`;

export function groupSearchResult(
  result: SearchResult,
  roots: ReadonlyArray<{ path: string; name: string }> | null,
  openFilesLabel: string,
): ResultGroup[] {
  const capped = new Set(result.cappedFiles.map(pathKey));
  const groups: ResultGroup[] = roots
    ? roots.map((r) => ({ key: r.path, label: r.name, files: [] }))
    : [{ key: "", label: openFilesLabel, files: [] }];
  const files = new Map<string, FileGroup>();
  for (const hit of result.hits) {
    const key = pathKey(hit.path);
    let fileGroup = files.get(key);
    if (!fileGroup) {
      const rootPath = roots
        ? (roots.find((r) => pathKey(r.path) === pathKey(hit.root))?.path ??
          findRootOf(
            hit.path,
            roots.map((r) => r.path),
          ))
        : null;
      const group = rootPath === null ? groups[0] : groups.find((g) => g.key === rootPath);
      if (!group) continue;
      const folder = rootPath === null ? folderOf(hit.path) : (relativeToRoot(folderOf(hit.path), rootPath) ?? "");
      fileGroup = { key, path: hit.path, name: hit.name, folder, capped: capped.has(key), hits: [] };
      files.set(key, fileGroup);
      group.files.push(fileGroup);
    }
    fileGroup.hits.push({ key: hitKey(hit, fileGroup.hits.length), hit });
  }
  return groups.filter((g) => g.files.length > 0);
}

/** The keys of the hits whose files are unfolded, in screen order. */
export function visibleHitKeys(groups: readonly ResultGroup[], folded: ReadonlySet<string>): string[] {
  return groups.flatMap((g) => g.files.filter((f) => !folded.has(f.key)).flatMap((f) => f.hits.map((h) => h.key)));
}

/** The next active hit one step down or up, wrapping at both ends. */
export function stepActiveHit(keys: readonly string[], current: string | null, step: 1 | -1): string | null {
  if (keys.length === 0) return null;
  const at = current === null ? -1 : keys.indexOf(current);
  if (at < 0) return step === 1 ? keys[0]! : keys[keys.length - 1]!;
  return keys[(at + step + keys.length) % keys.length]!;
}
