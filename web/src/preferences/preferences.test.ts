import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { MemoryStorage } from "./testing/memoryStorage";
import { createPageStorage } from "./pageStorage";
import {
  createPreferenceStore,
  isUpdateTelemetryOn,
  isWritingAidModeAtDefaults,
  mergePreferences,
  normalizeImageCompression,
  PREFERENCE_DEFAULTS,
  PREFERENCES_KEY,
  sameWritingAidModes,
  WRITING_AID_DEFAULTS,
} from "./preferences";

// Two windows over one storage, joined by a stand-in of the native signal
// that, like the real one, also reaches the announcing window.
function twoWindows() {
  const backing = new MemoryStorage();
  const storage = createPageStorage(() => backing);
  const handlers: Array<() => void> = [];
  const announce = vi.fn(() => handlers.forEach((h) => h()));
  const make = () =>
    createPreferenceStore({
      storage,
      isNativeShell: () => true,
      announce,
      onPreferencesChanged: (h) => {
        handlers.push(h);
        return () => undefined;
      },
    });
  return { backing, announce, a: make(), b: make() };
}

const stored = (backing: MemoryStorage) => JSON.parse(backing.getItem(PREFERENCES_KEY) ?? "null");

describe("merging a stored record", () => {
  it.each([
    [
      "no imageCompression, older flag off",
      { imageCompressionEnabled: false },
      { ...PREFERENCE_DEFAULTS.imageCompression, enabled: false },
    ],
    [
      "stored fields normalised",
      { imageCompression: { quality: 150, maxDimension: 100 } },
      { ...PREFERENCE_DEFAULTS.imageCompression, quality: 100, maxDimension: 320 },
    ],
    ["non-object imageCompression", { imageCompression: "x" }, PREFERENCE_DEFAULTS.imageCompression],
  ])("%s", (_name, input, want) => {
    expect(mergePreferences(input).imageCompression).toEqual(want);
  });

  it("lays nested records one level deep over their defaults and keeps unknown keys", () => {
    const merged = mergePreferences({
      zenMode: { toolbar: "show" },
      ai: { model: "m", outputOptions: { other: 1 } },
      writingAid: "broken",
      futureKey: [1, 2],
    });
    expect(merged.zenMode).toEqual({ ...PREFERENCE_DEFAULTS.zenMode, toolbar: "show" });
    expect(merged.ai.model).toBe("m");
    expect(merged.ai.outputOptions).toEqual({ other: 1 });
    expect(merged.writingAid).toEqual(WRITING_AID_DEFAULTS);
    expect(merged.futureKey).toEqual([1, 2]);
  });

  it.each([[null], [[1]], ["text"], [42]])("ignores a stored %j that is not a record", (input) => {
    expect(mergePreferences(input)).toEqual(PREFERENCE_DEFAULTS);
  });
});

describe("normalizeImageCompression", () => {
  it.each([
    [{ maxDimension: -5 }, "maxDimension", 1920],
    [{ maxDimension: 100 }, "maxDimension", 320],
    [{ maxDimension: 9000 }, "maxDimension", 7680],
    [{ maxDimension: 0 }, "maxDimension", 0],
    [{ maxDimension: "big" }, "maxDimension", 1920],
    [{ quality: 0 }, "quality", 1],
    [{ quality: 150 }, "quality", 100],
    [{ quality: 55.6 }, "quality", 56],
    [{ quality: Number.NaN }, "quality", 80],
    [{ outputFormat: "png" }, "outputFormat", "original"],
    [{ enabled: "yes" }, "enabled", true],
    [{ keepExif: 1 }, "keepExif", false],
  ] as const)("%j gives %s = %j", (input, key, want) => {
    expect(normalizeImageCompression(input)[key]).toBe(want);
  });
});

describe("preference writes across windows", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("a record that reaches the other window after the signal is still followed", async () => {
    // Window b's copy of storage lags behind a's; the storage event brings the change later.
    const backingA = new MemoryStorage();
    const backingB = new MemoryStorage();
    let onStorage: ((e: StorageEvent) => void) | null = null;
    const events = {
      addEventListener: (_t: "storage", l: (e: StorageEvent) => void) => (onStorage = l),
      removeEventListener: () => undefined,
    };
    const handlers: Array<() => void> = [];
    const make = (storage: ReturnType<typeof createPageStorage>) =>
      createPreferenceStore({
        storage,
        isNativeShell: () => true,
        announce: () => handlers.forEach((h) => h()),
        onPreferencesChanged: (h) => {
          handlers.push(h);
          return () => undefined;
        },
      });
    const a = make(createPageStorage(() => backingA));
    const b = make(
      createPageStorage(
        () => backingB,
        () => events,
      ),
    );
    await a.loadPreferences();
    await b.loadPreferences();
    a.setPreference("clipboardCopyFormat", "plain");
    expect(b.getPreference("clipboardCopyFormat")).toBe("markdown");
    backingB.setItem(PREFERENCES_KEY, backingA.getItem(PREFERENCES_KEY)!);
    onStorage!({ key: PREFERENCES_KEY, newValue: backingB.getItem(PREFERENCES_KEY) } as StorageEvent);
    expect(b.getPreference("clipboardCopyFormat")).toBe("plain");
  });

  it("a write in one window is followed by the other, which announces nothing itself", async () => {
    const { a, b, announce } = twoWindows();
    await a.loadPreferences();
    await b.loadPreferences();
    const seen = vi.fn();
    b.subscribePreferences(seen);
    a.setPreference("spellcheck", true);
    expect(announce).toHaveBeenCalledTimes(1);
    expect(b.getPreference("spellcheck")).toBe(true);
    expect(seen).toHaveBeenLastCalledWith(expect.objectContaining({ spellcheck: true }));
  });

  it("choosing ask removes closeAction from the stored text", async () => {
    const { a, backing } = twoWindows();
    await a.loadPreferences();
    a.setPreference("closeAction", "quit");
    expect(stored(backing).closeAction).toBe("quit");
    a.setPreference("closeAction", undefined);
    expect("closeAction" in stored(backing)).toBe(false);
  });

  it("a burst of debounced changes is written and announced once; live listeners see each", async () => {
    const { a, backing, announce } = twoWindows();
    await a.loadPreferences();
    const live = vi.fn();
    const persisted = vi.fn();
    a.watchPreferences(live);
    a.subscribePreferences(persisted);
    live.mockClear();
    persisted.mockClear();
    const setItem = vi.spyOn(backing, "setItem");
    for (let i = 1; i <= 5; i++) {
      a.setWritingAidValue("dimStrength", i);
      vi.advanceTimersByTime(100);
    }
    expect(setItem).not.toHaveBeenCalled();
    vi.advanceTimersByTime(250);
    expect(setItem).toHaveBeenCalledTimes(1);
    expect(announce).toHaveBeenCalledTimes(1);
    expect(live.mock.calls.slice(0, 5).map(([p]) => p.writingAid.dimStrength)).toEqual([1, 2, 3, 4, 5]);
    expect(persisted.mock.calls.filter(([p]) => p.writingAid.dimStrength === 5).length).toBeGreaterThan(0);
    expect(stored(backing).writingAid.dimStrength).toBe(5);
  });

  it("a pending debounced change survives another window's write and keeps that write", async () => {
    const { a, b, backing } = twoWindows();
    await a.loadPreferences();
    await b.loadPreferences();
    a.setWritingAidFocusColor("#ff0000");
    b.setPreference("desktopSaveMode", "auto"); // a reloads now, with its change pending
    expect(a.getPreference("writingAid").focusColor).toBe("#ff0000");
    vi.advanceTimersByTime(250);
    const text = stored(backing);
    expect(text.writingAid.focusColor).toBe("#ff0000");
    expect(text.desktopSaveMode).toBe("auto");
    expect(b.getPreference("writingAid").focusColor).toBe("#ff0000");
  });

  it("a refused write keeps memory and a later write still carries the change", async () => {
    const { a, backing } = twoWindows();
    await a.loadPreferences();
    backing.failWritesWith = new Error("quota");
    a.setPreference("spellcheck", true);
    expect(a.getPreference("spellcheck")).toBe(true);
    backing.failWritesWith = null;
    a.setPreference("inputRulesEnabled", false);
    expect(stored(backing)).toMatchObject({ spellcheck: true, inputRulesEnabled: false });
  });

  it("starts from the defaults on unreadable text; a malformed reload keeps the record and throws to the caller", async () => {
    const { a, backing } = twoWindows();
    backing.setItem(PREFERENCES_KEY, "{not json");
    await a.loadPreferences();
    expect(a.getPreferences()).toEqual(PREFERENCE_DEFAULTS);
    a.setPreference("spellcheck", true);
    backing.setItem(PREFERENCES_KEY, "{still not json");
    expect(() => a.reloadPreferences()).toThrow();
    expect(a.getPreference("spellcheck")).toBe(true);
  });

  it("toggles and resets writing-aid modes with immediate writes", async () => {
    const { a, backing } = twoWindows();
    await a.loadPreferences();
    expect(a.toggleWritingAidFlag("focusMode")).toBe(true);
    expect(stored(backing).writingAid.focusMode).toBe(true);
    a.setWritingAidValue("dimStrength", 10);
    a.setWritingAidFocusColor("#000000");
    a.setWritingAidValue("typewriterAnchor", 50);
    vi.advanceTimersByTime(250);
    a.resetWritingAidMode("focus");
    const aid = a.getPreference("writingAid");
    expect(isWritingAidModeAtDefaults(aid, "focus")).toBe(true);
    expect(isWritingAidModeAtDefaults(aid, "typewriter")).toBe(false);
    expect(aid.focusMode).toBe(true);
  });
});

describe("small readers", () => {
  it("compares writing-aid modes only by their two flags", () => {
    expect(sameWritingAidModes(WRITING_AID_DEFAULTS, { ...WRITING_AID_DEFAULTS, dimStrength: 1 })).toBe(true);
    expect(sameWritingAidModes(WRITING_AID_DEFAULTS, { ...WRITING_AID_DEFAULTS, typewriterFollow: true })).toBe(false);
  });

  it.each([
    [null, true],
    [true, true],
    [false, false],
  ])("updateTelemetry stored as %j counts as %j", (value, on) => {
    expect(isUpdateTelemetryOn(mergePreferences({ updateTelemetry: value }))).toBe(on);
  });
});
