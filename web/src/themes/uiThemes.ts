// Interface themes: configurations of the component library (base
// algorithm, design tokens, per-component overrides) for the program's own
// chrome. Two are built in, a light and a dark one.
import { theme as antdTheme, type ThemeConfig } from "antd";
import { pageStorage } from "../preferences/pageStorage";
import { createTemplateStore } from "./templateStore";

export type UiAlgorithm = "default" | "dark" | "compact";

export interface UiTemplate {
  id: string;
  name: string;
  description: string;
  isBuiltIn: boolean;
  config: {
    algorithm?: UiAlgorithm;
    token?: Record<string, unknown>;
    components?: Record<string, Record<string, unknown>>;
  };
}

export const CURRENT_UI_TEMPLATE_KEY = "current-ui-template";
export const UI_TEMPLATES_KEY = "templates-ui";
export const LIGHT_UI_TEMPLATE_ID = "ui-cream-white";
export const DARK_UI_TEMPLATE_ID = "ui-dark-twilight";

const SHARED_TOKENS = {
  borderRadius: 8,
  borderRadiusSM: 6,
  borderRadiusLG: 12,
  borderRadiusXS: 4,
  fontSize: 14,
  fontSizeSM: 12,
  fontSizeLG: 16,
  fontSizeXL: 20,
  controlHeight: 32,
  controlHeightSM: 24,
  controlHeightLG: 40,
  controlHeightXS: 16,
};

interface Swatch {
  layout: string;
  container: string;
  elevated: string;
  text: string;
  textSecondary: string;
  border: string;
  borderSecondary: string;
  primary: string;
  hover: string;
  selected: string;
  shadow: string;
}

/** The per-component overrides both built-ins share, coloured by their swatch. */
function components(s: Swatch): Record<string, Record<string, unknown>> {
  return {
    Layout: {
      headerBg: s.container,
      headerHeight: 56,
      headerPadding: "0 24px",
      bodyBg: s.layout,
      siderBg: s.container,
    },
    Segmented: { itemSelectedBg: s.container, trackBg: s.hover, itemColor: s.textSecondary, itemSelectedColor: s.text },
    Button: { primaryShadow: "none", defaultShadow: "none", dangerShadow: "none", defaultBorderColor: s.border },
    Input: { activeShadow: `0 0 0 2px ${s.selected}`, hoverBorderColor: s.primary },
    InputNumber: { activeShadow: `0 0 0 2px ${s.selected}`, hoverBorderColor: s.primary },
    Select: { optionSelectedBg: s.selected, optionActiveBg: s.hover },
    ColorPicker: { colorBgElevated: s.elevated },
    Collapse: { headerBg: s.layout, contentBg: s.container },
    Card: { colorBgContainer: s.container, headerBg: s.container },
    Slider: { railBg: s.borderSecondary, railHoverBg: s.border, trackBg: s.primary, handleColor: s.primary },
    Switch: { handleShadow: "none" },
    Menu: { itemBg: "transparent", itemSelectedBg: s.selected, itemHoverBg: s.hover, itemSelectedColor: s.primary },
    Tabs: { inkBarColor: s.primary, itemSelectedColor: s.primary, itemHoverColor: s.text },
    Divider: { colorSplit: s.borderSecondary },
    Drawer: { colorBgElevated: s.elevated },
    Modal: { contentBg: s.elevated, headerBg: s.elevated, footerBg: s.elevated },
    Notification: { colorBgElevated: s.elevated },
    Message: { contentBg: s.elevated },
  };
}

const CREAM: Swatch = {
  layout: "#FAFAF8",
  container: "#FFFFFF",
  elevated: "#FFFFFF",
  text: "#2C2C2C",
  textSecondary: "#6B6B6B",
  border: "#E8E8E6",
  borderSecondary: "#F0EFEC",
  primary: "#5e81ac",
  hover: "#F5F3EF",
  selected: "rgba(94, 129, 172, 0.12)",
  shadow: "0 6px 16px rgba(44, 44, 44, 0.08)",
};

const TWILIGHT: Swatch = {
  layout: "#1A1D23",
  container: "#22262E",
  elevated: "#2A2F38",
  text: "#D8D8D8",
  textSecondary: "#A0A4AB",
  border: "#3A3F48",
  borderSecondary: "#30343C",
  primary: "#7B99C1",
  hover: "rgba(255, 255, 255, 0.06)",
  selected: "rgba(123, 153, 193, 0.18)",
  shadow: "0 6px 16px rgba(0, 0, 0, 0.35)",
};

const tokensOf = (s: Swatch) => ({
  ...SHARED_TOKENS,
  colorBgLayout: s.layout,
  colorBgContainer: s.container,
  colorBgElevated: s.elevated,
  colorText: s.text,
  colorTextSecondary: s.textSecondary,
  colorBorder: s.border,
  colorBorderSecondary: s.borderSecondary,
  colorPrimary: s.primary,
  controlItemBgHover: s.hover,
  boxShadowSecondary: s.shadow,
});

export const UI_BUILTIN_TEMPLATES: readonly UiTemplate[] = [
  {
    id: LIGHT_UI_TEMPLATE_ID,
    name: "theme:uiBuiltins.creamWhite.name",
    description: "theme:uiBuiltins.creamWhite.description",
    isBuiltIn: true,
    config: { algorithm: "default", token: tokensOf(CREAM), components: components(CREAM) },
  },
  {
    id: DARK_UI_TEMPLATE_ID,
    name: "theme:uiBuiltins.darkTwilight.name",
    description: "theme:uiBuiltins.darkTwilight.description",
    isBuiltIn: true,
    config: { algorithm: "dark", token: tokensOf(TWILIGHT), components: components(TWILIGHT) },
  },
];

export const uiTemplateStore = createTemplateStore<UiTemplate>({
  key: UI_TEMPLATES_KEY,
  builtins: UI_BUILTIN_TEMPLATES,
  storage: pageStorage,
});

/** The stored choice, else the light built-in (also when storage cannot be read). */
export function readCurrentUiTemplateId(): string {
  const read = pageStorage.getItemSyncResult(CURRENT_UI_TEMPLATE_KEY);
  return read.ok && read.value ? read.value : LIGHT_UI_TEMPLATE_ID;
}

/** A built-in, else a stored template with that id; an unreadable or corrupt list finds nothing. */
export function findUiTemplate(id: string): UiTemplate | undefined {
  const builtin = UI_BUILTIN_TEMPLATES.find((t) => t.id === id);
  if (builtin) return builtin;
  uiTemplateStore.invalidate();
  const result = uiTemplateStore.getAllResultSync();
  return result.status === "ok" ? result.templates.find((t) => t.id === id) : undefined;
}

const ALGORITHMS = {
  default: antdTheme.defaultAlgorithm,
  dark: antdTheme.darkAlgorithm,
  compact: antdTheme.compactAlgorithm,
};

/** The library's configuration of a template; without one only the default algorithm. */
export function uiThemeConfig(template: UiTemplate | undefined): ThemeConfig {
  if (!template) return { algorithm: antdTheme.defaultAlgorithm };
  const word = template.config.algorithm;
  return {
    algorithm: ALGORITHMS[word && word in ALGORITHMS ? word : "default"],
    token: template.config.token as ThemeConfig["token"],
    components: template.config.components as ThemeConfig["components"],
  };
}

export const isDarkTemplate = (template: UiTemplate | undefined): boolean => template?.config.algorithm === "dark";
