// The page's interface-language service, wired to the real libraries.
import i18next from "i18next";
import { initReactI18next } from "react-i18next";
import dayjs from "dayjs";
import type { Locale } from "antd/es/locale";
import {
  DAYJS_LOCALES,
  detectLanguage,
  LOCALE_STORAGE_KEY,
  NAMESPACES,
  siteLanguageSegment,
  type Language,
} from "./languages";
import { createI18nRuntime, type Bundle } from "./runtime";

export * from "./languages";

const namespaceModules = import.meta.glob<{ default: Record<string, unknown> }>("./locales/*/*.ts");

async function loadBundle(lang: Language): Promise<Bundle> {
  const modules = await Promise.all(
    NAMESPACES.map((ns) => {
      const load = namespaceModules[`./locales/${lang}/${ns}.ts`];
      if (!load) return Promise.reject(new Error(`[i18n] 缺少语言资源 ${lang}/${ns}`));
      return load();
    }),
  );
  return Object.fromEntries(NAMESPACES.map((ns, i) => [ns, modules[i]!.default])) as Bundle;
}

const uiLocaleLoaders: Record<Language, () => Promise<{ default: Locale }>> = {
  "zh-CN": () => import("antd/locale/zh_CN"),
  "zh-TW": () => import("antd/locale/zh_TW"),
  en: () => import("antd/locale/en_US"),
  ja: () => import("antd/locale/ja_JP"),
  ko: () => import("antd/locale/ko_KR"),
};

const dateLocaleLoaders: Record<Language, () => Promise<unknown>> = {
  "zh-CN": () => import("dayjs/locale/zh-cn"),
  "zh-TW": () => import("dayjs/locale/zh-tw"),
  en: () => import("dayjs/locale/en"),
  ja: () => import("dayjs/locale/ja"),
  ko: () => import("dayjs/locale/ko"),
};

const runtime = createI18nRuntime<Locale>({
  i18n: i18next,
  plugins: [initReactI18next],
  decideLanguage: () =>
    detectLanguage({
      savedChoice: () => (typeof localStorage === "undefined" ? null : localStorage.getItem(LOCALE_STORAGE_KEY)),
      systemLanguage: () => (typeof navigator === "undefined" ? null : navigator.language),
    }),
  loadBundle,
  loadUiLocale: async (lang) => (await uiLocaleLoaders[lang]()).default,
  loadDateLocale: async (lang) => {
    await dateLocaleLoaders[lang]();
    return () => {
      dayjs.locale(DAYJS_LOCALES[lang]);
    };
  },
  setDocumentLang: (lang) => {
    if (typeof document !== "undefined") document.documentElement.setAttribute("lang", lang);
  },
});

export const initI18n = runtime.initI18n;
export const changeLanguage = runtime.changeLanguage;
export const getLanguage = runtime.getLanguage;
export const subscribeLanguage = runtime.subscribeLanguage;
export const getAntdLocale = runtime.getUiLocale;
export const translate = runtime.translate;

/** The maker's web site; a setting of the build. */
export const SITE_BASE_URL = "https://ravlomd.com";

export function siteHomeUrl(lang: Language = getLanguage()): string {
  const segment = siteLanguageSegment(lang);
  return segment ? `${SITE_BASE_URL}/${segment}/` : `${SITE_BASE_URL}/`;
}

export function siteUrl(path: string, lang: Language = getLanguage()): string {
  const segment = siteLanguageSegment(lang);
  if (!segment) return SITE_BASE_URL + path;
  return `${SITE_BASE_URL}${path}${path.includes("?") ? "&" : "?"}lang=${segment}`;
}

/** Stores the choice and switches; the choice is saved only once the switch succeeded. */
export async function chooseLanguage(code: Language): Promise<void> {
  if (code === getLanguage()) return;
  if (!(await changeLanguage(code))) return;
  try {
    localStorage.setItem(LOCALE_STORAGE_KEY, code);
  } catch {
    /* the switch stands; only the next start forgets it */
  }
}
