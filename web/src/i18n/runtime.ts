// The window's interface language: which one it shows, its loaded texts, and
// the date and UI-library locales that follow a change.
import type { i18n as I18nInstance, TOptions } from "i18next";
import { FALLBACK_LANGUAGE, NAMESPACES, type Language, type Namespace } from "./languages";
import { scopedLog } from "../base/logger";
const log = scopedLog("i18n");

export type Bundle = Record<Namespace, Record<string, unknown>>;

export interface I18nDeps<Locale> {
  i18n: I18nInstance;
  /** Plugins such as the react binding, applied before init. */
  plugins?: Parameters<I18nInstance["use"]>[0][];
  decideLanguage(): Language;
  loadBundle(lang: Language): Promise<Bundle>;
  loadUiLocale(lang: Language): Promise<Locale>;
  /** Loads the date library's locale and answers a function that makes it the global one. */
  loadDateLocale(lang: Language): Promise<() => void>;
  setDocumentLang(lang: Language): void;
}

export interface I18nRuntime<Locale> {
  initI18n(): Promise<void>;
  /** Answers true when the window now shows `code`, false when loading it failed. */
  changeLanguage(code: Language): Promise<boolean>;
  getLanguage(): Language;
  subscribeLanguage(listener: () => void): () => void;
  getUiLocale(): Locale;
  translate(key: string, options?: TOptions): string;
}

export function createI18nRuntime<Locale>(deps: I18nDeps<Locale>): I18nRuntime<Locale> {
  let current: Language = FALLBACK_LANGUAGE;
  let uiLocale: Locale | undefined;
  let initPromise: Promise<void> | null = null;
  let queueTail: Promise<unknown> = Promise.resolve();
  const bundles = new Map<Language, Bundle>();
  const listeners = new Set<() => void>();

  async function bundleOf(lang: Language): Promise<Bundle> {
    const cached = bundles.get(lang);
    if (cached) return cached;
    const bundle = await deps.loadBundle(lang);
    bundles.set(lang, bundle);
    return bundle;
  }

  async function loadAll(lang: Language) {
    return Promise.all([bundleOf(lang), deps.loadUiLocale(lang), deps.loadDateLocale(lang)]);
  }

  function initI18n(): Promise<void> {
    if (!initPromise) {
      initPromise = (async () => {
        const lang = deps.decideLanguage();
        current = lang;
        const [bundle, locale, applyDate] = await loadAll(lang);
        uiLocale = locale;
        applyDate();
        deps.setDocumentLang(lang);
        let instance = deps.i18n;
        for (const plugin of deps.plugins ?? []) instance = instance.use(plugin);
        await instance.init({
          lng: lang,
          fallbackLng: FALLBACK_LANGUAGE,
          ns: [...NAMESPACES],
          defaultNS: "common",
          resources: { [lang]: bundle },
          interpolation: { escapeValue: false },
          returnNull: false,
        });
      })();
    }
    return initPromise;
  }

  async function runChange(code: Language): Promise<boolean> {
    if (code === current) return true;
    const previous = current;
    current = code;
    try {
      const [bundle, locale, applyDate] = await loadAll(code);
      for (const ns of NAMESPACES) deps.i18n.addResourceBundle(code, ns, bundle[ns] ?? {}, true, true);
      uiLocale = locale;
      applyDate();
      await deps.i18n.changeLanguage(code);
    } catch (e) {
      // Keep the window whole in the language it had: switching the texts
      // alone would leave the dates and the UI library in another language.
      // Nothing of the failed language is cached, so choosing it again retries.
      log.error("切换语种时加载资源失败，已保留原语种：", e);
      bundles.delete(code);
      current = previous;
      return false;
    }
    deps.setDocumentLang(code);
    for (const listener of [...listeners]) listener();
    return true;
  }

  function changeLanguage(code: Language): Promise<boolean> {
    const run = queueTail.then(
      () => runChange(code),
      () => runChange(code),
    );
    queueTail = run.catch(() => undefined);
    return run;
  }

  return {
    initI18n,
    changeLanguage,
    getLanguage: () => current,
    subscribeLanguage(listener) {
      const entry = () => listener();
      listeners.add(entry);
      return () => listeners.delete(entry);
    },
    getUiLocale() {
      if (uiLocale === undefined) throw new Error("[i18n] getAntdLocale() called before initI18n() resolved");
      return uiLocale;
    },
    translate: (key, options) =>
      deps.i18n.isInitialized ? (deps.i18n.t(key, options) as string) : key.replace(/^[^:]*:/, ""),
  };
}
