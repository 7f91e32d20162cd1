// The drafts of an earlier run that the window "main" offers back: the
// mirror's entries and the window's own drafts, for documents the library
// still lists. Other windows start with nothing to offer.
import type { DocumentIndexEntry } from "../../documents/documentIndex";
import type { DraftMap } from "../../documents/draftMap";
import type { MirrorEntry } from "../../documents/draftMirror";
import { scopedLog } from "../../base/logger";
const log = scopedLog("sessionRuntime");

export interface RecoveredDraft {
  id: string;
  name: string;
  content: string;
}

export interface RecoveredDraftsDeps {
  isMain(): boolean;
  readMirrorEntries(): Promise<MirrorEntry[]>;
  documents(): readonly DocumentIndexEntry[];
  drafts: Pick<DraftMap, "getDrafts">;
  nameOf(entry: DocumentIndexEntry): string;
}

export async function findRecoveredDrafts(deps: RecoveredDraftsDeps): Promise<RecoveredDraft[]> {
  if (!deps.isMain()) return [];
  let entries: MirrorEntry[] = [];
  try {
    entries = await deps.readMirrorEntries();
  } catch (e) {
    log.warn("读取草稿镜像失败:", e);
  }
  const docs = new Map(deps.documents().map((d) => [d.id, d]));
  const seen = new Set<string>();
  const found: RecoveredDraft[] = [];
  const offer = (id: string, content: string) => {
    const entry = docs.get(id);
    if (!entry || seen.has(id)) return;
    seen.add(id);
    found.push({ id, name: deps.nameOf(entry), content });
  };
  for (const e of entries) offer(e.id, e.content);
  for (const [id, d] of deps.drafts.getDrafts()) offer(id, d.content);
  return found;
}
