// The folder of the document the editor shows (null for a document without
// a file); set by the editor when it shows a document or gives it a file,
// read by image storage and by the image views when they resolve sources.

let folder: string | null = null;
const listeners = new Set<(folder: string | null) => void>();

export function setCurrentDocumentFolder(next: string | null): void {
  if (next === folder) return;
  folder = next;
  for (const listener of [...listeners]) listener(folder);
}

export function currentDocumentFolder(): string | null {
  return folder;
}

export function onDocumentFolderChange(listener: (folder: string | null) => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}
