// The user's settings: one record in page storage, an in-memory copy in every
// window. A write is saved, told to this window's listeners and announced to
// the other windows, which read the record again.
import { isNativeShell } from "../bridge/host";
import { announceStateChange, onStateChanged } from "../state/stateSync";
import { pageStorage, type PageStorage } from "./pageStorage";
import { WRITING_AID_DEFAULTS as PORT_WRITING_AID_DEFAULTS } from "../ports/preferences";
import { scopedLog } from "../base/logger";
const log = scopedLog("preferences");

export type ZenVisibility = "follow" | "show" | "hide";

export interface ImageCompressionPreferences {
  enabled: boolean;
  quality: number;
  outputFormat: "original" | "webp";
  maxDimension: number;
  keepExif: boolean;
}

export interface WritingAidPreferences {
  typewriterFollow: boolean;
  focusMode: boolean;
  dimStrength: number;
  focusStrength: number;
  focusColor: string;
  featherPx: number;
  typewriterAnchor: number;
}

export interface AiPreferences {
  enabled: boolean;
  providerId: string;
  model: string;
  temperature: number;
  baseSystem: string;
  outputOptions: { enforceOutputLanguage: boolean } & Record<string, unknown>;
  outputLanguage: string;
  contextWindow: number;
  actionOverrides: Record<string, unknown>;
  customProviders: unknown[];
  customActions: unknown[];
}

export interface WechatPublishPreferences {
  appid: string;
  defaultAuthor: string;
  overwriteLastDraft: boolean;
  allowExternalImages: boolean;
}

export interface ZenModePreferences {
  topBar: ZenVisibility;
  tabBar: ZenVisibility;
  toolbar: ZenVisibility;
  rightSider: ZenVisibility;
  leftSider: ZenVisibility;
  fullscreen: boolean;
}

export interface UserPreferences {
  codeHighlightTheme: string;
  clipboardCopyFormat: "markdown" | "plain";
  inputRulesEnabled: boolean;
  spellcheck: boolean;
  imageCompressionEnabled: boolean;
  imageCompression: ImageCompressionPreferences;
  keepDesktopBackups: boolean;
  desktopSaveMode: "manual" | "auto";
  workspaceTreeSort: "name" | "modified";
  workspaceSearchCaseSensitive: boolean;
  workspaceSearchRegex: boolean;
  workspaceSearchWholeWord: boolean;
  writingAid: WritingAidPreferences;
  ai: AiPreferences;
  wechatPublish: WechatPublishPreferences;
  zenMode: ZenModePreferences;
  updateTelemetry: boolean | null;
  /** Missing means "ask the user". */
  closeAction?: "minimizeToTray" | "quit";
  /** Keys this build does not know are kept and written back as they were. */
  [unknownKey: string]: unknown;
}

export type PreferencePatch = Partial<UserPreferences>;
export type PreferenceListener = (prefs: UserPreferences) => void;

export const PREFERENCES_KEY = "editor-preferences";
/** Touched after each write in a plain browser, where no native signal exists. */
export const PREFERENCES_CHANGE_KEY = "editor-preferences-change";
const DEBOUNCE_MS = 250;

const IMAGE_COMPRESSION_DEFAULTS: ImageCompressionPreferences = {
  enabled: true,
  quality: 80,
  outputFormat: "original",
  maxDimension: 1920,
  keepExif: false,
};

/** The writing aid's defaults: the one table the preferences port keeps. */
export const WRITING_AID_DEFAULTS: Readonly<WritingAidPreferences> = PORT_WRITING_AID_DEFAULTS;

export const PREFERENCE_DEFAULTS: Readonly<UserPreferences> = Object.freeze({
  codeHighlightTheme: "atom-one-dark",
  clipboardCopyFormat: "markdown",
  inputRulesEnabled: true,
  spellcheck: false,
  imageCompressionEnabled: true,
  imageCompression: IMAGE_COMPRESSION_DEFAULTS,
  keepDesktopBackups: false,
  desktopSaveMode: "manual",
  workspaceTreeSort: "name",
  workspaceSearchCaseSensitive: false,
  workspaceSearchRegex: false,
  workspaceSearchWholeWord: false,
  writingAid: WRITING_AID_DEFAULTS,
  ai: {
    enabled: false,
    providerId: "",
    model: "",
    temperature: 0.3,
    baseSystem: "",
    outputOptions: { enforceOutputLanguage: true },
    outputLanguage: "follow-ui",
    contextWindow: 2000,
    actionOverrides: {},
    customProviders: [],
    customActions: [],
  },
  wechatPublish: { appid: "", defaultAuthor: "", overwriteLastDraft: true, allowExternalImages: false },
  zenMode: {
    topBar: "hide",
    tabBar: "hide",
    toolbar: "follow",
    rightSider: "hide",
    leftSider: "hide",
    fullscreen: false,
  },
  updateTelemetry: true,
}) as UserPreferences;

const clone = <T>(value: T): T => structuredClone(value);

const isPlainObject = (v: unknown): v is Record<string, unknown> =>
  typeof v === "object" && v !== null && !Array.isArray(v);

const finite = (v: unknown): v is number => typeof v === "number" && Number.isFinite(v);

export function normalizeImageCompression(value: unknown): ImageCompressionPreferences {
  if (!isPlainObject(value)) return { ...IMAGE_COMPRESSION_DEFAULTS };
  let maxDimension = 1920;
  const m = value.maxDimension;
  if (m === 0) maxDimension = 0;
  else if (finite(m)) maxDimension = m < 0 ? 1920 : Math.min(7680, Math.max(320, Math.round(m)));
  return {
    enabled: typeof value.enabled === "boolean" ? value.enabled : true,
    quality: finite(value.quality) ? Math.min(100, Math.max(1, Math.round(value.quality))) : 80,
    outputFormat: value.outputFormat === "webp" || value.outputFormat === "original" ? value.outputFormat : "original",
    maxDimension,
    keepExif: typeof value.keepExif === "boolean" ? value.keepExif : false,
  };
}

/** The stored record laid over the defaults, nested records one level deep. */
export function mergePreferences(stored: unknown): UserPreferences {
  const out = clone(PREFERENCE_DEFAULTS) as UserPreferences;
  if (!isPlainObject(stored)) return out;
  Object.assign(out, stored);
  if ("imageCompression" in stored) {
    const fields = isPlainObject(stored.imageCompression) ? stored.imageCompression : {};
    out.imageCompression = normalizeImageCompression({ ...IMAGE_COMPRESSION_DEFAULTS, ...fields });
  } else if (typeof stored.imageCompressionEnabled === "boolean") {
    out.imageCompression = { ...IMAGE_COMPRESSION_DEFAULTS, enabled: stored.imageCompressionEnabled };
  } else {
    out.imageCompression = { ...IMAGE_COMPRESSION_DEFAULTS };
  }
  for (const key of ["ai", "writingAid", "wechatPublish", "zenMode"] as const) {
    const defaults = clone(PREFERENCE_DEFAULTS[key]) as unknown as Record<string, unknown>;
    const value = stored[key];
    (out as Record<string, unknown>)[key] = isPlainObject(value) ? { ...defaults, ...value } : defaults;
  }
  return out;
}

export interface PreferenceStoreDeps {
  storage: PageStorage;
  isNativeShell(): boolean;
  announce(): void;
  onPreferencesChanged(handler: () => void): () => void;
}

export function createPreferenceStore(deps: PreferenceStoreDeps) {
  let record: UserPreferences = clone(PREFERENCE_DEFAULTS) as UserPreferences;
  // Debounced changes not yet written: kept apart so that a reload caused by
  // another window does not lose them, and laid over the freshest stored
  // record at the moment of writing.
  let pending: PreferencePatch | null = null;
  let timer: ReturnType<typeof setTimeout> | null = null;
  let loaded: Promise<void> | null = null;
  const persisted = new Set<PreferenceListener>();
  const live = new Set<PreferenceListener>();

  const callAll = (set: Set<PreferenceListener>) => {
    for (const l of [...set]) {
      try {
        l(clone(record));
      } catch (e) {
        log.warn("监听器失败:", e);
      }
    }
  };

  const readStored = (): UserPreferences | null => {
    const text = deps.storage.getItemSyncResult(PREFERENCES_KEY);
    if (!text.ok || text.value === null) return null;
    try {
      return mergePreferences(JSON.parse(text.value));
    } catch {
      return null;
    }
  };

  const broadcast = () => {
    if (deps.isNativeShell()) {
      deps.announce();
      return;
    }
    try {
      deps.storage.setItemSync(PREFERENCES_CHANGE_KEY, String(Date.now()));
    } catch {
      // Other tabs just do not follow this change.
    }
  };

  // Writes `patch` (and whatever is pending) over the record as it is stored
  // now; an unreadable stored record falls back to this window's copy.
  const persist = (patch: PreferencePatch) => {
    const base = readStored() ?? record;
    const unsaved = { ...(pending ?? {}), ...patch };
    record = { ...base, ...unsaved } as UserPreferences;
    if (timer !== null) {
      clearTimeout(timer);
      timer = null;
    }
    try {
      deps.storage.setItemSync(PREFERENCES_KEY, JSON.stringify(record));
      pending = null;
    } catch {
      // Storage full or refused: memory and the other windows go on (they
      // re-read the older stored text); the change stays unsaved here so the
      // next write, or a reload, does not drop it.
      pending = unsaved;
    }
  };

  const reloadPreferences = () => {
    const text = deps.storage.getItemSync(PREFERENCES_KEY);
    if (text === null) return;
    const fresh = mergePreferences(JSON.parse(text));
    record = { ...fresh, ...(pending ?? {}) } as UserPreferences;
    callAll(persisted);
    callAll(live);
  };

  const updatePreferences = (patch: PreferencePatch): UserPreferences => {
    const normalized =
      "imageCompression" in patch
        ? { ...patch, imageCompression: normalizeImageCompression(patch.imageCompression) }
        : patch;
    persist(normalized);
    callAll(persisted);
    callAll(live);
    broadcast();
    return clone(record);
  };

  const updatePreferencesDebounced = (patch: PreferencePatch): void => {
    pending = { ...(pending ?? {}), ...patch };
    record = { ...record, ...patch } as UserPreferences;
    callAll(live);
    if (timer !== null) clearTimeout(timer);
    timer = setTimeout(() => {
      timer = null;
      persist({});
      callAll(persisted);
      callAll(live);
      broadcast();
    }, DEBOUNCE_MS);
  };

  const subscribeTo = (set: Set<PreferenceListener>) => (listener: PreferenceListener) => {
    set.add(listener);
    listener(clone(record));
    return () => {
      set.delete(listener);
    };
  };

  const loadPreferences = (): Promise<void> => {
    if (loaded) return loaded;
    loaded = (async () => {
      record = readStored() ?? (clone(PREFERENCE_DEFAULTS) as UserPreferences);
      const reloadQuietly = () => {
        try {
          reloadPreferences();
        } catch (e) {
          log.warn("重新读取偏好失败:", e);
        }
      };
      if (deps.isNativeShell()) {
        deps.onPreferencesChanged(reloadPreferences);
        // Each window has its own copy of page storage, brought up to date
        // after the fact: the signal can arrive before the record it
        // announces, which the storage event then brings.
        deps.storage.subscribe(PREFERENCES_KEY, reloadQuietly);
      } else {
        deps.storage.subscribe(PREFERENCES_CHANGE_KEY, reloadQuietly);
      }
    })();
    return loaded;
  };

  const writingAid = () => record.writingAid;

  return {
    loadPreferences,
    reloadPreferences,
    getPreference: <K extends keyof UserPreferences>(key: K): UserPreferences[K] => clone(record[key]),
    getPreferences: (): UserPreferences => clone(record),
    updatePreferences,
    setPreference: <K extends keyof UserPreferences>(key: K, value: UserPreferences[K]) =>
      updatePreferences({ [key]: value } as PreferencePatch),
    updatePreferencesDebounced,
    subscribePreferences: subscribeTo(persisted),
    watchPreferences: subscribeTo(live),

    toggleWritingAidFlag(key: "typewriterFollow" | "focusMode"): boolean {
      const next = !writingAid()[key];
      updatePreferences({ writingAid: { ...writingAid(), [key]: next } });
      return next;
    },
    resetWritingAidMode(mode: "focus" | "typewriter"): void {
      const d = WRITING_AID_DEFAULTS;
      const reset =
        mode === "focus"
          ? {
              dimStrength: d.dimStrength,
              focusStrength: d.focusStrength,
              focusColor: d.focusColor,
              featherPx: d.featherPx,
            }
          : { typewriterAnchor: d.typewriterAnchor };
      updatePreferences({ writingAid: { ...writingAid(), ...reset } });
    },
    setWritingAidValue<K extends keyof WritingAidPreferences>(key: K, value: WritingAidPreferences[K]): void {
      updatePreferencesDebounced({ writingAid: { ...writingAid(), [key]: value } });
    },
    setWritingAidFocusColor(color: string): void {
      updatePreferencesDebounced({ writingAid: { ...writingAid(), focusColor: color } });
    },
    getClipboardCopyFormat: (): "markdown" | "plain" => (record.clipboardCopyFormat === "plain" ? "plain" : "markdown"),
  };
}

export type PreferenceStore = ReturnType<typeof createPreferenceStore>;

const FOCUS_KEYS = ["dimStrength", "focusStrength", "focusColor", "featherPx"] as const;

/** Whether two writing-aid records have the same modes switched on. */
export function sameWritingAidModes(a: WritingAidPreferences, b: WritingAidPreferences): boolean {
  return a.typewriterFollow === b.typewriterFollow && a.focusMode === b.focusMode;
}

/** Whether every setting of the mode is at its default. */
export function isWritingAidModeAtDefaults(aid: WritingAidPreferences, mode: "focus" | "typewriter"): boolean {
  const keys = mode === "focus" ? FOCUS_KEYS : (["typewriterAnchor"] as const);
  return keys.every((k) => aid[k] === WRITING_AID_DEFAULTS[k]);
}

/** Every value except false counts as on. */
export const isUpdateTelemetryOn = (prefs: UserPreferences): boolean => prefs.updateTelemetry !== false;

const pagePreferences = createPreferenceStore({
  storage: pageStorage,
  isNativeShell,
  announce: () => announceStateChange("preferences"),
  onPreferencesChanged: (handler) => onStateChanged("preferences", handler),
});

export const loadPreferences = pagePreferences.loadPreferences;
export const reloadPreferences = pagePreferences.reloadPreferences;
export const getPreference = pagePreferences.getPreference;
export const getPreferences = pagePreferences.getPreferences;
export const updatePreferences = pagePreferences.updatePreferences;
export const setPreference = pagePreferences.setPreference;
export const updatePreferencesDebounced = pagePreferences.updatePreferencesDebounced;
export const subscribePreferences = pagePreferences.subscribePreferences;
export const watchPreferences = pagePreferences.watchPreferences;
export const toggleWritingAidFlag = pagePreferences.toggleWritingAidFlag;
export const resetWritingAidMode = pagePreferences.resetWritingAidMode;
export const setWritingAidValue = pagePreferences.setWritingAidValue;
export const setWritingAidFocusColor = pagePreferences.setWritingAidFocusColor;
export const getClipboardCopyFormat = pagePreferences.getClipboardCopyFormat;
