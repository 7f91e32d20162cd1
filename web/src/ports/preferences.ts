// What the shell uses of preferences, themes and extension data. Until the
// preference module installs itself the record holds its defaults in memory.
import { createElement, Fragment, useEffect, type ComponentType, type ReactNode } from "react";
import { theme as antdTheme, type ThemeConfig } from "antd";
import { createObservable, type Observable } from "../base/observable";
import { createPort, notInstalled } from "./port";

export interface WritingAidRecord {
  typewriterFollow: boolean;
  focusMode: boolean;
  dimStrength: number;
  focusStrength: number;
  focusColor: string;
  featherPx: number;
  typewriterAnchor: number;
  [key: string]: unknown;
}

export const WRITING_AID_DEFAULTS: Readonly<WritingAidRecord> = Object.freeze({
  typewriterFollow: false,
  focusMode: false,
  dimStrength: 75,
  focusStrength: 0,
  focusColor: "#2bae85",
  featherPx: 0,
  typewriterAnchor: 38,
});

export interface PreferenceRecord {
  closeAction?: "minimizeToTray" | "quit";
  desktopSaveMode?: string;
  zenMode: {
    leftSider: string;
    topBar: string;
    toolbar: string;
    rightSider: string;
    tabBar: string;
    fullscreen: boolean;
  };
  writingAid: WritingAidRecord;
  [key: string]: unknown;
}

export interface UiThemeValue {
  currentTemplateId: string;
  setTemplate(id: string): void;
  themeConfig: ThemeConfig;
  isDark: boolean;
  toggleTheme(): void;
}

export interface ExtensionFeature {
  id: string;
  surfaces?: unknown;
  runtime?: (api: unknown) => { start(): void | Promise<void> };
  runtimeMode?: "onDemand" | string;
}

export interface ThemeFloatButtonsProps {
  visible: boolean;
  onClose(): void;
  onCustomize(): void;
  showCustomize: boolean;
}

export interface PreferencesPort {
  pageStorageReady(): Promise<void>;
  startStateSync(): Promise<void>;
  loadPreferences(): Promise<void>;
  getPreference<K extends keyof PreferenceRecord>(key: K): PreferenceRecord[K];
  setPreference<K extends keyof PreferenceRecord>(key: K, value: PreferenceRecord[K]): void;
  updatePreferencesDebounced(changes: Partial<PreferenceRecord>): void;
  subscribePreferences(listener: (record: PreferenceRecord) => void): () => void;
  watchPreferences(listener: (record: PreferenceRecord) => void): () => void;
  toggleWritingAidFlag(flag: "typewriterFollow" | "focusMode"): boolean;
  UiThemeProvider: ComponentType<{ children?: ReactNode }>;
  useUiTheme(): UiThemeValue;
  ThemeTokenBridge: ComponentType;
  uiThemeConfigStore: Observable<ThemeConfig>;
  listFeatures(): ExtensionFeature[];
  extensionApi(featureId: string): unknown;
  loadSettingsPanel(): Promise<{ SettingsPanel: ComponentType }>;
  /** The content-theme state of the editor route; the frame mounts it around that route. */
  ThemeProvider: ComponentType<{ settingsKey?: string; enableHistory?: boolean; children?: ReactNode }>;
  /** The three style elements of the document view and the two template hooks, used by the document page. */
  ContentStyleInjector: ComponentType<{ container?: string }>;
  ThemeColorVariables: ComponentType;
  PageBackgroundInjector: ComponentType;
  useContentTemplateBootstrap(): void;
  useContentTemplateSync(): void;
  /** The content-theme panel of the right side bar, loaded on first use. */
  loadThemeSider(): Promise<{ ThemeSider: ComponentType }>;
  ThemeFloatButtons: ComponentType<ThemeFloatButtonsProps>;
  openThemeCustomizer(): void;
  openThemeDesigner(): void;
  /** The current main view: "editor" or a feature view id. */
  MainViewStore: Observable<string>;
  /** Shows `editor` for the view "editor", else the registered view, else an empty placeholder. */
  MainViewHost: ComponentType<{ view: string; editor: ReactNode }> | null;
  /** The drawers of the extension surfaces. */
  DrawerHost: ComponentType | null;
  /** The widgets extensions registered for a slot ("statusBar"). */
  SlotWidgets: ComponentType<{ slot: string }> | null;
}

const memoryRecord = createObservable<PreferenceRecord>({
  zenMode: {
    leftSider: "hide",
    topBar: "hide",
    toolbar: "follow",
    rightSider: "hide",
    tabBar: "hide",
    fullscreen: false,
  },
  writingAid: { ...WRITING_AID_DEFAULTS },
});

const defaultThemeConfig: ThemeConfig = { algorithm: antdTheme.defaultAlgorithm, token: {}, components: {} };
const uiThemeConfigStore = createObservable<ThemeConfig>(defaultThemeConfig);

const TOKEN_PROPERTIES: ReadonlyArray<[string, string]> = [
  ["colorBgLayout", "--color-bg-layout"],
  ["colorBgContainer", "--color-bg-container"],
  ["colorBgElevated", "--color-bg-elevated"],
  ["colorText", "--color-text"],
  ["colorTextSecondary", "--color-text-secondary"],
  ["colorTextDisabled", "--color-text-disabled"],
  ["colorTextTertiary", "--color-text-tertiary"],
  ["colorBorder", "--color-border"],
  ["colorBorderSecondary", "--color-border-secondary"],
  ["colorFill", "--color-fill"],
  ["colorFillSecondary", "--color-fill-secondary"],
  ["colorFillTertiary", "--color-fill-tertiary"],
  ["colorFillQuaternary", "--color-fill-quaternary"],
  ["colorFillContent", "--color-fill-content"],
  ["controlItemBgHover", "--color-control-item-bg-hover"],
  ["colorPrimary", "--color-primary"],
  ["colorPrimaryBg", "--color-primary-bg"],
  ["colorPrimaryBorder", "--color-primary-border"],
  ["colorError", "--color-error"],
  ["colorSuccess", "--color-success"],
  ["colorWarning", "--color-warning"],
  ["boxShadow", "--box-shadow"],
  ["boxShadowSecondary", "--box-shadow-secondary"],
  ["borderRadius", "--border-radius"],
  ["borderRadiusLG", "--border-radius-lg"],
  ["borderRadiusSM", "--border-radius-sm"],
  ["colorTextQuaternary", "--color-text-quaternary"],
  ["colorTextLightSolid", "--color-text-light-solid"],
  ["colorPrimaryHover", "--color-primary-hover"],
  ["colorPrimaryText", "--color-primary-text"],
  ["colorSuccessBg", "--color-success-bg"],
  ["colorWarningBg", "--color-warning-bg"],
  ["colorWarningBorder", "--color-warning-border"],
  ["colorErrorBg", "--color-error-bg"],
];

/** Writes the UI library's design tokens to custom properties of the root element. */
function DefaultThemeTokenBridge(): null {
  const { token } = antdTheme.useToken();
  useEffect(() => {
    const root = document.documentElement.style;
    const values = token as unknown as Record<string, unknown>;
    for (const [name, property] of TOKEN_PROPERTIES) {
      const value = values[name];
      if (typeof value === "number") root.setProperty(property, `${value}px`);
      else if (typeof value === "string") root.setProperty(property, value);
    }
  }, [token]);
  return null;
}

export const preferencesPort = createPort<PreferencesPort>("preferences", {
  pageStorageReady: async () => undefined,
  startStateSync: async () => undefined,
  loadPreferences: async () => undefined,
  getPreference: (key) => memoryRecord.get()[key],
  setPreference: (key, value) => memoryRecord.set((r) => ({ ...r, [key]: value })),
  updatePreferencesDebounced: (changes) => memoryRecord.set((r) => ({ ...r, ...changes })),
  subscribePreferences: (listener) => {
    listener(memoryRecord.get());
    return memoryRecord.subscribe(() => listener(memoryRecord.get()));
  },
  watchPreferences: (listener) => memoryRecord.subscribe(() => listener(memoryRecord.get())),
  toggleWritingAidFlag: (flag) => {
    const next = !memoryRecord.get().writingAid[flag];
    memoryRecord.set((r) => ({ ...r, writingAid: { ...r.writingAid, [flag]: next } }));
    return next;
  },
  UiThemeProvider: ({ children }) => createElement(Fragment, null, children),
  useUiTheme: () => ({
    currentTemplateId: "default",
    setTemplate: () => undefined,
    themeConfig: uiThemeConfigStore.get(),
    isDark: false,
    toggleTheme: () => undefined,
  }),
  ThemeTokenBridge: DefaultThemeTokenBridge,
  uiThemeConfigStore,
  listFeatures: () => [],
  extensionApi: () => ({}),
  loadSettingsPanel: () => Promise.reject(notInstalled("preferences", "SettingsPanel")),
  ThemeProvider: ({ children }) => createElement(Fragment, null, children),
  ContentStyleInjector: () => null,
  ThemeColorVariables: () => null,
  PageBackgroundInjector: () => null,
  useContentTemplateBootstrap: () => undefined,
  useContentTemplateSync: () => undefined,
  loadThemeSider: () => Promise.reject(notInstalled("preferences", "ThemeSider")),
  ThemeFloatButtons: () => null,
  openThemeCustomizer: () => undefined,
  openThemeDesigner: () => undefined,
  MainViewStore: createObservable("editor"),
  MainViewHost: null,
  DrawerHost: null,
  SlotWidgets: null,
});
