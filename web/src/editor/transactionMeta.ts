// The meta flags a transaction carries to the editor session. They live apart
// from the session so that plugins and features that set them need not load it.

/** Marks a transaction as the editor's own write of stored text: it is no user edit. */
export const PERSISTENCE_WRITE = "persistenceWrite";
/** Makes the session write the Markdown at once instead of after the pause. */
export const FORCE_FLUSH = "forceFlush";
