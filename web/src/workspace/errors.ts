// Workspace errors as the page sees them. Native workspace commands fail with
// a text "[code]message"; the page raises its own failures in the same form.
// What the user is shown is the translation of "workspace.error.<code>" in
// the shell namespace when there is one, else the text after the brackets.

/** Answers the text of a message key, or null when the key has no text. */
export type TextLookup = (key: string) => string | null;

/** The failures the page raises itself, in the native text form. */
export const PAGE_ERROR = {
  noActiveWorkspace: "[noActiveWorkspace]no active workspace",
  actionStale: "[staleWorkspace]workspace projection changed before the action completed",
  rewriteStale: "[staleWorkspace]workspace projection changed before the rewrite ran",
  replaceStale: "[staleWorkspace]workspace projection changed before the replace ran",
  noLongerActive: "[staleWorkspace]workspace is no longer active",
  moveFailed: "[operationFailed]workspace entry could not be moved",
  indexClaimsTarget: "[targetExists]document index already claims the destination path",
  indexRolledBack: "[indexRolledBack]workspace relocation was fully restored after an index write failure",
  indexRecoveryFailed:
    "[indexRecoveryFailed]workspace relocation could not be fully restored after an index write failure",
  dropUnsupported: "[dropUnsupported]",
} as const;

/** An Error whose message is a workspace error text; `cause` keeps what led to it. */
export function workspaceError(text: string, cause?: unknown): Error {
  return cause === undefined ? new Error(text) : new Error(text, { cause });
}

/** The text of a failure: a thrown text, an Error's message, an object's `message`. */
export function errorText(error: unknown): string {
  if (typeof error === "string") return error;
  if (error instanceof Error) return error.message;
  if (error && typeof error === "object" && typeof (error as { message?: unknown }).message === "string") {
    return (error as { message: string }).message;
  }
  return String(error);
}

const CODED = /^\[([A-Za-z]+)\]([\s\S]*)$/;

/** The bracketed code of a workspace error text, or null. */
export function workspaceErrorCode(error: unknown): string | null {
  return CODED.exec(errorText(error))?.[1] ?? null;
}

export function isStaleWorkspaceError(error: unknown): boolean {
  return workspaceErrorCode(error) === "staleWorkspace";
}

/** The text to show for a failure. */
export function formatWorkspaceError(error: unknown, lookup: TextLookup): string {
  const text = errorText(error);
  const match = CODED.exec(text);
  if (!match) return text;
  return lookup(`shell:workspace.error.${match[1]}`) ?? match[2]!;
}
