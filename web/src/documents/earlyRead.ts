// A file's text read before the page has loaded (a first start's file, read
// for the start's copy of the frame), handed to the first read of the same
// path instead of reading the file again.

const early = new Map<string, Promise<string>>();

export function keepEarlyRead(path: string, text: Promise<string>): void {
  // A failed read is not kept: the page reads the file itself and reports it.
  text.catch(() => early.delete(path));
  early.set(path, text);
}

/** Whether a text read early for `path` is waiting to be taken. */
export const hasEarlyRead = (path: string): boolean => early.has(path);

/** The text read early for `path`, once; null when there is none. */
export function takeEarlyRead(path: string): Promise<string> | null {
  const text = early.get(path) ?? null;
  early.delete(path);
  return text;
}
