// Taking documents out of the library when some of them hold unsaved text:
// the user confirms first (the text is dropped with them), and the draft
// mirror is brought up to date afterwards, so the dropped drafts do not come
// back at the next start.
import type { RemovalResult, SaveView } from "../ports/documents";

export interface RemovalDeps {
  saveViewOf(id: string): SaveView;
  nameOf(id: string): string;
  flushMirror(): Promise<boolean>;
}

export async function confirmRemoval(
  ids: readonly string[],
  handlers: { confirm(count: number, names: string): Promise<boolean>; run(ids: string[]): Promise<RemovalResult> },
  deps: RemovalDeps,
): Promise<RemovalResult> {
  const dirty = ids.filter((id) => deps.saveViewOf(id).hasVolatileContent);
  if (dirty.length > 0 && !(await handlers.confirm(dirty.length, dirty.map(deps.nameOf).join("、"))))
    return { ok: [], failed: [] };
  const result = await handlers.run([...ids]);
  await deps.flushMirror();
  return result;
}
