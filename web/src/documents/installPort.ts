// Puts the document library's operations behind the shell's documents port.
// Operations other modules installed stay in place.
import { documentsPort } from "../ports/documents";
import { documentStore, flushDraftMirror } from "./library";

export function installDocumentsPort(): () => void {
  return documentsPort.install({
    ...documentsPort(),
    displayNameOf: (doc) =>
      documentStore.displayName({ filePath: doc.filePath ?? undefined, tentativeName: doc.tentativeName ?? undefined }),
    flushDraftMirror,
  });
}
