// The five interface languages and how the window picks one.

export const SUPPORTED_LANGUAGES = ["zh-CN", "zh-TW", "en", "ja", "ko"] as const;
export type Language = (typeof SUPPORTED_LANGUAGES)[number];

export const DEFAULT_LANGUAGE: Language = "zh-CN";
export const FALLBACK_LANGUAGE: Language = "zh-CN";

export const LANGUAGE_NATIVE_NAMES: Readonly<Record<Language, string>> = Object.freeze({
  "zh-CN": "简体中文",
  "zh-TW": "繁體中文",
  en: "English",
  ja: "日本語",
  ko: "한국어",
});

export const NAMESPACES = ["common", "layout", "editor", "documents", "theme", "custom-theme", "shell"] as const;
export type Namespace = (typeof NAMESPACES)[number];

/** The saved choice, written only by the language switcher. */
export const LOCALE_STORAGE_KEY = "app-locale";

export const DAYJS_LOCALES: Readonly<Record<Language, string>> = {
  "zh-CN": "zh-cn",
  "zh-TW": "zh-tw",
  en: "en",
  ja: "ja",
  ko: "ko",
};

export function isSupportedLanguage(value: unknown): value is Language {
  return typeof value === "string" && (SUPPORTED_LANGUAGES as readonly string[]).includes(value);
}

export function mapSystemLanguage(tag: string | null | undefined): Language {
  const t = (tag ?? "").toLowerCase();
  if (t.startsWith("zh")) {
    return t.startsWith("zh-tw") || t.startsWith("zh-hk") || t.startsWith("zh-mo") || t.includes("hant")
      ? "zh-TW"
      : "zh-CN";
  }
  if (t.startsWith("ja")) return "ja";
  if (t.startsWith("ko")) return "ko";
  return "en";
}

export interface LanguageSources {
  savedChoice(): string | null;
  systemLanguage(): string | null | undefined;
}

export function detectLanguage(sources: LanguageSources): Language {
  let saved: string | null = null;
  try {
    saved = sources.savedChoice();
  } catch {
    saved = null;
  }
  if (isSupportedLanguage(saved)) return saved;
  const system = sources.systemLanguage();
  if (system) return mapSystemLanguage(system);
  return DEFAULT_LANGUAGE;
}

/** The language segment of the maker's web site; none for simplified Chinese. */
export function siteLanguageSegment(lang: Language): string | null {
  return lang === "zh-CN" ? null : lang.toLowerCase();
}
