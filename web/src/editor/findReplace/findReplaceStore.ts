// The find panel's view of the search: listeners hear of a change only when
// one of the shown fields changed, or when the panel is asked to take focus.
export interface FindPanelState {
  open: boolean;
  query: string;
  caseSensitive: boolean;
  wholeWord: boolean;
  replaceMode: boolean;
  matchCount: number;
  currentIndex: number;
  focusToken: number;
}

const SHOWN: Array<keyof FindPanelState> = [
  "open",
  "query",
  "caseSensitive",
  "wholeWord",
  "replaceMode",
  "matchCount",
  "currentIndex",
];

function createFindReplaceStore() {
  let state: FindPanelState = {
    open: false,
    query: "",
    caseSensitive: false,
    wholeWord: false,
    replaceMode: false,
    matchCount: 0,
    currentIndex: -1,
    focusToken: 0,
  };
  const listeners = new Set<() => void>();
  const tell = () => {
    for (const listener of [...listeners]) listener();
  };
  return {
    get: () => state,
    subscribe(listener: () => void): () => void {
      const entry = () => listener();
      listeners.add(entry);
      return () => void listeners.delete(entry);
    },
    /** Takes the plugin's state. */
    mirror(s: {
      open: boolean;
      query: string;
      caseSensitive: boolean;
      wholeWord: boolean;
      replaceMode: boolean;
      matches: readonly unknown[];
      currentIndex: number;
    }): void {
      const next: FindPanelState = {
        open: s.open,
        query: s.query,
        caseSensitive: s.caseSensitive,
        wholeWord: s.wholeWord,
        replaceMode: s.replaceMode,
        matchCount: s.matches.length,
        currentIndex: s.currentIndex,
        focusToken: state.focusToken,
      };
      if (SHOWN.every((k) => next[k] === state[k])) return;
      state = next;
      tell();
    },
    requestFocus(): void {
      state = { ...state, focusToken: state.focusToken + 1 };
      tell();
    },
  };
}

export const findReplaceStore = createFindReplaceStore();
