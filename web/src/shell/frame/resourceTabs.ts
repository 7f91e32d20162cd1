// Images opened as tabs and media opened in windows: what the frame does when
// the workspace panel, the tab strip or the image viewer asks. Each opening
// takes an activation number and drops its effect when a newer one started
// meanwhile, so a quick series of clicks ends on the last.
import type { Observable } from "../../base/observable";
import type { DocumentSessionApi, Workset } from "../../ports/documents";
import type { FileKind } from "../../ports/editor";
import type { WorkspaceRoot } from "../../ports/workspace";
import { resourceKey, resourcePathOfKey } from "./mainStage";
import { siblingsOfKind, type ImageStageStore, type OpenMediaStore } from "./mediaStores";

export interface ResourceDeps {
  session: Pick<DocumentSessionApi, "leaveDocumentView" | "closeResourceTabs" | "workset">;
  images: ImageStageStore;
  media: OpenMediaStore;
  setWorkset(next: (current: Workset) => Workset): void;
  openTab(workset: Workset, key: string, preview: boolean): Workset;
  replaceTabKey(workset: Workset, from: string, to: string): Workset;
  activation(): { isCurrent(): boolean };
  roots(): readonly WorkspaceRoot[];
  kindOf(path: string): FileKind | null;
  mainView: Observable<string>;
  rename(path: string, name: string): Promise<{ status: "empty" | "unchanged" | "failed" | "renamed"; path: string }>;
  warnRenameEmpty(): void;
}

export function createResourceActions(deps: () => ResourceDeps) {
  const imageSiblings = (path: string) => {
    const d = deps();
    return siblingsOfKind(d.roots(), path, "image", d.kindOf);
  };
  const showEditor = () => {
    const view = deps().mainView;
    if (view.get() !== "editor") view.set("editor");
  };
  const activate = (key: string) =>
    deps().setWorkset((ws) =>
      ws.slots.some((s) => s.key === key)
        ? ws.activeKey === key
          ? ws
          : { ...ws, activeKey: key }
        : deps().openTab(ws, key, false),
    );

  async function openImage(
    path: string,
    siblings: readonly string[],
    options: { preview?: boolean } = {},
  ): Promise<void> {
    const d = deps();
    const seq = d.activation();
    await d.session.leaveDocumentView();
    if (!seq.isCurrent()) return;
    d.media.dockAll();
    d.images.put(path, siblings);
    d.setWorkset((ws) => deps().openTab(ws, resourceKey(path), options.preview === true));
    showEditor();
  }

  async function openResourceTab(path: string): Promise<void> {
    const d = deps();
    const seq = d.activation();
    await d.session.leaveDocumentView();
    if (!seq.isCurrent()) return;
    const siblings = imageSiblings(path);
    if (siblings) d.images.put(path, siblings);
    activate(resourceKey(path));
  }

  function navigateImage(step: 1 | -1): void {
    const d = deps();
    const currentKey = d.session.workset.activeKey;
    const current = resourcePathOfKey(currentKey);
    if (current === null || currentKey === null) return;
    d.activation();
    const known = imageSiblings(current);
    if (known) d.images.refresh(current, known);
    const target = d.images.next(current, step);
    if (!target || target === current) return;
    const targetKey = resourceKey(target);
    const ws = d.session.workset;
    if (ws.slots.some((s) => s.key === targetKey)) {
      void openResourceTab(target);
      return;
    }
    d.images.put(target, imageSiblings(target) ?? d.images.entry(current)?.siblings ?? [target]);
    if (ws.slots.find((s) => s.key === currentKey)?.preview) {
      d.images.remove([current]);
      d.setWorkset((w) => deps().replaceTabKey(w, currentKey, targetKey));
    } else {
      d.setWorkset((w) => deps().openTab(w, targetKey, true));
    }
    showEditor();
  }

  async function closeResources(paths: readonly string[]): Promise<void> {
    const d = deps();
    d.images.remove(paths);
    await d.session.closeResourceTabs(paths.map(resourceKey));
  }

  async function renameResource(path: string, name: string): Promise<boolean> {
    const d = deps();
    const answer = await d.rename(path, name);
    switch (answer.status) {
      case "empty":
        d.warnRenameEmpty();
        return false;
      case "renamed":
        d.images.rename(path, answer.path);
        d.setWorkset((ws) => deps().replaceTabKey(ws, resourceKey(path), resourceKey(answer.path)));
        return true;
      case "unchanged":
        return true;
      default:
        return false;
    }
  }

  function openMedia(path: string): void {
    const d = deps();
    const kind = d.kindOf(path);
    const siblings =
      kind === "audio" || kind === "video" ? (siblingsOfKind(d.roots(), path, kind, d.kindOf) ?? []) : [];
    d.media.open(path, siblings);
  }

  /** Every resource tab gets its image entry once the workspace knows its folder. */
  function syncResourceTabs(workset: Workset): void {
    const d = deps();
    for (const slot of workset.slots) {
      const path = resourcePathOfKey(slot.key);
      if (path === null || d.images.entry(path)) continue;
      const siblings = imageSiblings(path);
      if (siblings) d.images.put(path, siblings);
    }
  }

  return { openImage, openResourceTab, navigateImage, closeResources, renameResource, openMedia, syncResourceTabs };
}

export type ResourceActions = ReturnType<typeof createResourceActions>;
