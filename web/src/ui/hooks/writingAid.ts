import { useCallback, useRef, useSyncExternalStore } from "react";
import { preferencesPort, WRITING_AID_DEFAULTS, type WritingAidRecord } from "../../ports/preferences";

export const WRITING_AID_TOGGLES = [
  { key: "typewriterFollow", labelKey: "layout:menu.writingAidTypewriter", menuKey: "writing-aid-typewriterFollow" },
  { key: "focusMode", labelKey: "layout:menu.writingAidFocus", menuKey: "writing-aid-focusMode" },
] as const;

export const WRITING_AID_MENU_KEY = "writing-aid";

const GROUPS = {
  focus: ["dimStrength", "focusStrength", "focusColor", "featherPx"],
  typewriter: ["typewriterAnchor"],
} as const;

type Group = keyof typeof GROUPS;

const readAid = (): WritingAidRecord => preferencesPort().getPreference("writingAid") ?? { ...WRITING_AID_DEFAULTS };
const subscribeAid = (listener: () => void) => preferencesPort().watchPreferences(() => listener());

export function valuesAtDefault(aid: WritingAidRecord): Record<Group, boolean> {
  const at = (group: Group) => GROUPS[group].every((k) => aid[k] === WRITING_AID_DEFAULTS[k]);
  return { focus: at("focus"), typewriter: at("typewriter") };
}

type SameAid = (a: WritingAidRecord, b: WritingAidRecord) => boolean;
const sameValues: SameAid = (a, b) =>
  Object.keys({ ...a, ...b }).every((k) => a[k as keyof WritingAidRecord] === b[k as keyof WritingAidRecord]);
const sameToggles: SameAid = (a, b) => a.typewriterFollow === b.typewriterFollow && a.focusMode === b.focusMode;

/**
 * The record as the store's snapshot. Each read of the preference is a fresh
 * copy, so the last one is answered again while `same` holds: a new object
 * at every read would have the store render the reader without end.
 */
function useAidSnapshot(same: SameAid): WritingAidRecord {
  const last = useRef<WritingAidRecord | null>(null);
  const read = useCallback(() => {
    const aid = readAid();
    const prev = last.current;
    if (prev && same(prev, aid)) return prev;
    last.current = aid;
    return aid;
  }, [same]);
  return useSyncExternalStore(subscribeAid, read, read);
}

export function useWritingAidSettings() {
  const aid = useAidSnapshot(sameValues);
  const write = (next: WritingAidRecord) => preferencesPort().setPreference("writingAid", next);
  return {
    aid,
    valuesAtDefault: valuesAtDefault(aid),
    toggle: (key: "typewriterFollow" | "focusMode") => write({ ...readAid(), [key]: !readAid()[key] }),
    reset: (group: Group) => {
      const next = { ...readAid() };
      for (const k of GROUPS[group]) (next as Record<string, unknown>)[k] = WRITING_AID_DEFAULTS[k];
      write(next);
    },
    setNumber: (key: string, value: number) =>
      preferencesPort().updatePreferencesDebounced({ writingAid: { ...readAid(), [key]: value } }),
    setFocusColor: (colour: string) =>
      preferencesPort().updatePreferencesDebounced({ writingAid: { ...readAid(), focusColor: colour } }),
  };
}

/** The writing-aid record; re-renders only when one of its two toggles changes. */
export function useWritingAid(): WritingAidRecord {
  return useAidSnapshot(sameToggles);
}
