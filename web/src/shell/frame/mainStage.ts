// What the editor area shows, decided from the document session and the
// active tab; the tab keys of resources; the window title.
import { APP_NAME } from "../../ports/identity";

export const RESOURCE_KEY_PREFIX = "resource:";

export function resourceKey(path: string): string {
  return RESOURCE_KEY_PREFIX + path;
}

/** The file path of a resource tab's key, or null for a document key. */
export function resourcePathOfKey(key: string | null | undefined): string | null {
  return typeof key === "string" && key.startsWith(RESOURCE_KEY_PREFIX) ? key.slice(RESOURCE_KEY_PREFIX.length) : null;
}

export interface ImageStageEntry {
  path: string;
  siblings: readonly string[];
  cursor: number;
}

export type MainViewStage =
  | { kind: "image"; image: ImageStageEntry }
  | { kind: "initError"; error: string }
  | { kind: "document"; docId: string; presentation: "source" | "wysiwyg" }
  | { kind: "empty"; hasDocuments: boolean }
  | { kind: "loading" };

export interface StageInputs {
  activeKey: string | null;
  activeDocId: string | null;
  /** Whether the active document's content has been loaded into the session. */
  activeContentLoaded: boolean;
  isLoaded: boolean;
  initError: string | null;
  hasDocuments: boolean;
  sourceViewDocId: string | null;
  imageEntry(path: string): ImageStageEntry | undefined;
}

export function deriveMainViewStage(input: StageInputs): MainViewStage {
  const resource = resourcePathOfKey(input.activeKey);
  if (resource !== null)
    return { kind: "image", image: input.imageEntry(resource) ?? { path: resource, siblings: [resource], cursor: 0 } };
  if (input.initError !== null) return { kind: "initError", error: input.initError };
  if (input.activeDocId !== null && input.activeContentLoaded) {
    return {
      kind: "document",
      docId: input.activeDocId,
      presentation: input.sourceViewDocId === input.activeDocId ? "source" : "wysiwyg",
    };
  }
  if (input.isLoaded) return { kind: "empty", hasDocuments: input.hasDocuments };
  return { kind: "loading" };
}

export interface StageFlags {
  source: boolean;
  image: boolean;
  tabBarAllowed: boolean;
  toolbarAllowed: boolean;
  contextMenu: boolean;
}

export function stageFlags(stage: MainViewStage): StageFlags {
  const wysiwyg = stage.kind === "document" && stage.presentation === "wysiwyg";
  return {
    source: stage.kind === "document" && stage.presentation === "source",
    image: stage.kind === "image",
    tabBarAllowed: stage.kind !== "initError",
    toolbarAllowed: wysiwyg,
    contextMenu: stage.kind !== "image",
  };
}

export type StageIdentity = { kind: "document"; docId: string } | { kind: "image"; path: string } | null;

export function stageIdentity(stage: MainViewStage): StageIdentity {
  if (stage.kind === "document") return { kind: "document", docId: stage.docId };
  if (stage.kind === "image") return { kind: "image", path: stage.image.path };
  return null;
}

/** The trimmed name, " - " and the product name; the product name alone for a blank name. */
export function windowTitle(name: string | null | undefined): string {
  const trimmed = (name ?? "").trim();
  return trimmed ? `${trimmed} - ${APP_NAME}` : APP_NAME;
}

/** The source view follows the toggle: on for the active document, off when it already shows it. */
export function toggleSourceView(current: string | null, activeDocId: string | null): string | null {
  return current === activeDocId ? null : activeDocId;
}
