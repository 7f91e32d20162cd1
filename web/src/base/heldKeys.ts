// Keys held while nothing can take them yet (the page's stored copy at
// start-up, an editor while its document comes in), to be typed in later in
// their order: characters, and the Enter and Backspace that edit them.

export type HeldKey = { text: string } | { key: "Enter" | "Backspace"; shiftKey: boolean };

const isPlainKey = (e: KeyboardEvent) => !e.ctrlKey && !e.metaKey && !e.altKey && !e.isComposing;

/** A key that types one character. */
export const isTextKey = (e: KeyboardEvent) => isPlainKey(e) && [...e.key].length === 1;

/** A key that is held beside the characters: Enter or Backspace, without command modifiers. */
export const isEditKey = (e: KeyboardEvent) => isPlainKey(e) && (e.key === "Enter" || e.key === "Backspace");

/** Adds a text or edit key to the held ones; characters in a row join one text. */
export function holdKey(held: HeldKey[], e: KeyboardEvent): void {
  if (e.key === "Enter" || e.key === "Backspace") {
    held.push({ key: e.key, shiftKey: e.shiftKey });
    return;
  }
  const last = held[held.length - 1];
  if (last && "text" in last) last.text += e.key;
  else held.push({ text: e.key });
}
