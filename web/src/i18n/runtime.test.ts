import i18next from "i18next";
import { describe, expect, it, vi } from "vitest";
import { NAMESPACES, type Language } from "./languages";
import { createI18nRuntime, type Bundle } from "./runtime";

function bundle(common: Record<string, unknown>): Bundle {
  return Object.fromEntries(NAMESPACES.map((ns) => [ns, ns === "common" ? common : {}])) as Bundle;
}

const TEXTS: Record<Language, Bundle> = {
  "zh-CN": bundle({ ok: "确认", notice: { title: "通知" }, only: "只在中文" }),
  "zh-TW": bundle({ ok: "確認", notice: { title: "通知" } }),
  en: bundle({ ok: "OK", notice: { title: "Notifications" }, greet: "Hi {{name}}" }),
  ja: bundle({ ok: "確認", notice: { title: "通知" } }),
  ko: bundle({ ok: "확인", notice: { title: "알림" } }),
};

function setup(start: Language, failing: Set<Language> = new Set()) {
  const loads: Language[] = [];
  const dateLocale = { current: "none" };
  const docLang = { current: "zh-CN" };
  const runtime = createI18nRuntime<{ locale: Language }>({
    i18n: i18next.createInstance(),
    decideLanguage: () => start,
    loadBundle: async (lang) => {
      loads.push(lang);
      if (failing.has(lang)) throw new Error(`cannot load ${lang}`);
      return TEXTS[lang];
    },
    loadUiLocale: async (lang) => ({ locale: lang }),
    loadDateLocale: async (lang) => () => {
      dateLocale.current = lang;
    },
    setDocumentLang: (lang) => {
      docLang.current = lang;
    },
  });
  return { runtime, loads, dateLocale, docLang, failing };
}

describe("interface language runtime", () => {
  it("starts in the decided language with its locales and root attribute", async () => {
    const { runtime, dateLocale, docLang } = setup("en");
    expect(() => runtime.getUiLocale()).toThrow("[i18n] getAntdLocale() called before initI18n() resolved");
    await runtime.initI18n();
    expect(runtime.getLanguage()).toBe("en");
    expect(runtime.getUiLocale()).toEqual({ locale: "en" });
    expect(dateLocale.current).toBe("en");
    expect(docLang.current).toBe("en");
    expect(runtime.translate("common:ok")).toBe("OK");
    expect(runtime.translate("greet", { name: "<b>A</b>" })).toBe("Hi <b>A</b>");
  });

  it("answers a missing key as its path without the namespace", async () => {
    const { runtime } = setup("en");
    await runtime.initI18n();
    expect(runtime.translate("common:nowhere.to.be.found")).toBe("nowhere.to.be.found");
  });

  it("initI18n runs once and rejects when the first language cannot load", async () => {
    const ok = setup("ja");
    await Promise.all([ok.runtime.initI18n(), ok.runtime.initI18n()]);
    expect(ok.loads).toEqual(["ja"]);
    const broken = setup("ko", new Set(["ko"]));
    await expect(broken.runtime.initI18n()).rejects.toThrow("cannot load ko");
  });

  it("serves changes in order; the last request wins and listeners see each completed change", async () => {
    const { runtime, docLang } = setup("zh-CN");
    await runtime.initI18n();
    const seen: Language[] = [];
    runtime.subscribeLanguage(() => seen.push(runtime.getLanguage()));
    await Promise.all([runtime.changeLanguage("ja"), runtime.changeLanguage("ko")]);
    expect(seen).toEqual(["ja", "ko"]);
    expect(runtime.getLanguage()).toBe("ko");
    expect(docLang.current).toBe("ko");
    expect(runtime.translate("common:notice.title")).toBe("알림");
  });

  it("falls back to simplified Chinese for a key the language lacks, once those texts are loaded", async () => {
    const fromChinese = setup("zh-CN");
    await fromChinese.runtime.initI18n();
    await fromChinese.runtime.changeLanguage("en");
    expect(fromChinese.runtime.translate("common:only")).toBe("只在中文");
    const english = setup("en");
    await english.runtime.initI18n();
    expect(english.runtime.translate("common:only")).toBe("only");
  });

  it("choosing the current language changes nothing and calls no listener", async () => {
    const { runtime, loads } = setup("en");
    await runtime.initI18n();
    const listener = vi.fn();
    runtime.subscribeLanguage(listener);
    expect(await runtime.changeLanguage("en")).toBe(true);
    expect(listener).not.toHaveBeenCalled();
    expect(loads).toEqual(["en"]);
  });

  it("a failed switch keeps the previous language whole and can be retried", async () => {
    const { runtime, loads, dateLocale, failing } = setup("en", new Set(["ja"]));
    await runtime.initI18n();
    const listener = vi.fn();
    runtime.subscribeLanguage(listener);
    const error = vi.spyOn(console, "error").mockImplementation(() => undefined);
    expect(await runtime.changeLanguage("ja")).toBe(false);
    expect(error).toHaveBeenCalledWith(expect.stringMatching(/^\[i18n\] /), expect.any(Error));
    error.mockRestore();
    expect(runtime.getLanguage()).toBe("en");
    expect(runtime.getUiLocale()).toEqual({ locale: "en" });
    expect(dateLocale.current).toBe("en");
    expect(runtime.translate("common:ok")).toBe("OK");
    expect(listener).not.toHaveBeenCalled();

    failing.delete("ja");
    expect(await runtime.changeLanguage("ja")).toBe(true);
    expect(loads.filter((l) => l === "ja")).toHaveLength(2);
    expect(runtime.getLanguage()).toBe("ja");
    expect(listener).toHaveBeenCalledTimes(1);
  });

  it("a failed change does not block the changes queued after it", async () => {
    const { runtime } = setup("en", new Set(["zh-TW"]));
    await runtime.initI18n();
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    const [first, second] = await Promise.all([runtime.changeLanguage("zh-TW"), runtime.changeLanguage("ko")]);
    vi.mocked(console.error).mockRestore();
    expect([first, second]).toEqual([false, true]);
    expect(runtime.getLanguage()).toBe("ko");
  });

  it("a bundle loaded once is served from memory when switching back", async () => {
    const { runtime, loads } = setup("en");
    await runtime.initI18n();
    await runtime.changeLanguage("ko");
    await runtime.changeLanguage("en");
    expect(loads).toEqual(["en", "ko"]);
    expect(runtime.translate("common:ok")).toBe("OK");
  });
});
