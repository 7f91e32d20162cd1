// Keys that type one character: no command modifier and no composition.

export const isTextKey = (e: KeyboardEvent) =>
  !e.ctrlKey && !e.metaKey && !e.altKey && !e.isComposing && [...e.key].length === 1;
